#pragma once
#include <QWidget>

namespace lumenvale {

// The header row of a usage card: the title taking all the room left, the trailing view at its own size, 12 apart,
// inset 24 × 13, at least 56 tall, with a hairline along its bottom edge.
class UsagePanelHeader final : public QWidget {
public:
    UsagePanelHeader(QWidget* title, QWidget* trailing, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int horizontalInset = 24;
    static constexpr int verticalInset = 13;
    static constexpr int minimumHeight = 56;
    static constexpr int spacing = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumenvale
