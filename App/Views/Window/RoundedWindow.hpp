#pragma once
#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace lumenvale {

// One radius per corner.
struct RectangleCornerRadii {
    double topLeading = 0;
    double bottomLeading = 0;
    double bottomTrailing = 0;
    double topTrailing = 0;
};

// The container every window's root view draws its backdrop with: a rounded shape in a plain colour, or the
// translucent backdrop tinted with a colour, and a hairline border inside the edge. The content fills the
// container and is not clipped.
class RoundedWindow final : public QWidget {
public:
    struct Look {
        double cornerRadius = 0;
        std::optional<RectangleCornerRadii> cornerRadii;
        bool translucent = false;
        QColor solid;
        double opacity = 1.0;
        double translucentSolidOpacity = 0.7;
        bool hideChrome = false;
    };

    explicit RoundedWindow(Look look, QWidget* content = nullptr, QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // The backdrop and border shape: `radii` when present, else `radius` on every corner.
    static QPainterPath shape(const QRectF& rect, double radius, const std::optional<RectangleCornerRadii>& radii);
    static constexpr double borderWidth = 0.5;
    static QColor borderColor() { return QColor::fromRgbF(1, 1, 1, 0.1f); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    class Border;

    Look look_;
    QPointer<QWidget> content_;
    Border* border_ = nullptr;
};

}  // namespace lumenvale
