#pragma once
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

namespace lumenvale {

// A capsule with a coloured dot and one short state word, in one of four tones or, without a tone, an on look
// (like pass) or an off look (like neutral). 28 px high; its width follows the text.
class DiagnosticsStatusPill final : public QWidget {
public:
    enum class Tone { pass, warning, failure, neutral };

    DiagnosticsStatusPill(const QString& text, bool enabled, std::optional<Tone> tone, QWidget* parent = nullptr);

    struct Colors {
        QColor dot;
        QColor text;
        QColor fill;
        QColor border;
        friend bool operator==(const Colors&, const Colors&) = default;
    };
    static Colors colors(bool enabled, std::optional<Tone> tone);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int pillHeight = 28;
    static constexpr double dotDiameter = 8;
    static constexpr double gap = 5;
    static constexpr double horizontalPadding = 9;
    static constexpr double textSize = 13;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Colors colors_;
};

}  // namespace lumenvale
