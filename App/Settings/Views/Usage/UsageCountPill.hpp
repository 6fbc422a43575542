#pragma once
#include <QWidget>

namespace lumenvale {

// A capsule with one short text, shown as given: 12 bold, inset 12 each side, 28 tall.
class UsageCountPill final : public QWidget {
public:
    explicit UsageCountPill(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int height = 28;
    static constexpr double inset = 12;
    static constexpr double textSize = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace lumenvale
