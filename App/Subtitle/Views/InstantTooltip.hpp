#pragma once
#include <QSizeF>
#include <QString>
#include <QWidget>

namespace lumenvale {

namespace ToolbarTooltipMetrics {
// The tooltip's size for a text: one line at 14 px semibold, plus 36 across and 16 down, rounded up.
QSizeF size(const QString& text);
}  // namespace ToolbarTooltipMetrics

// A dark capsule with a help text in white, drawn with its shadow; it never takes the pointer. The widget is larger
// than the capsule by `shadowMargin` on every side.
class InstantTooltip final : public QWidget {
public:
    explicit InstantTooltip(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    // Where the capsule's top-left corner goes, in the parent's coordinates.
    void placeCapsule(const QPointF& topLeft);
    QPointF capsuleTopLeft() const;

    static constexpr int shadowMargin = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QSizeF capsule_;
};

}  // namespace lumenvale
