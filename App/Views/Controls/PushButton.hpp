#pragma once
#include <QAbstractButton>
#include <functional>
#include <optional>
#include <string>

namespace lumenvale {

// The text button of the settings, diagnostics, about and history views, in four kinds. The title is shown as
// given (callers localise it) on one line; a long title shrinks to 88 % before it is elided.
class PushButton final : public QAbstractButton {
public:
    enum class Kind { normal, primary, tinted, danger };

    struct Shape {
        std::optional<std::string> leadingSystemImage;
        bool fullWidth = false;
        std::optional<double> height;
        std::optional<double> minWidth;
    };

    PushButton(const QString& title, Kind kind, Shape shape, std::function<void()> action, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool isHovered() const { return hover_; }

    struct Colors {
        QColor foreground;
        QColor background;
        QColor border;
    };
    static Colors colors(Kind kind, bool hovered);
    static double verticalPadding(const std::optional<double>& height) { return height ? 0 : 5; }
    static double frameHeight(const std::optional<double>& height) { return height.value_or(28); }
    // How a title of `textWidth` fits into `available`: the scale it is drawn at (1 down to 0.88), and whether it
    // is still too long at that scale and must be elided.
    struct TitleFit {
        double scale = 1;
        bool elided = false;
    };
    static TitleFit fitTitle(double textWidth, double available);

    static constexpr double horizontalPadding = 13;
    static constexpr double iconSpacing = 7;
    static constexpr double iconSize = 12;
    static constexpr double titleSize = 12.5;
    static constexpr double minimumTitleScale = 0.88;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    double leadingWidth() const;

    Kind kind_;
    Shape shape_;
    bool hover_ = false;
};

}  // namespace lumenvale
