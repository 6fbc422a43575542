#pragma once
#include <QWidget>

class QTimer;
class QVariantAnimation;

namespace lumenvale {

// Covers the usage pane while a period is being computed: a dimmed, frosted layer that takes the pointer, and a
// small card with a spinner and "计算中" in its centre. It fades in and out over 0.16 s.
class UsageLoadingOverlay final : public QWidget {
public:
    explicit UsageLoadingOverlay(QWidget* parent = nullptr);

    // Fades in (shown at once) or out (hidden when the fade ends).
    void setPresented(bool presented);
    bool isPresented() const { return presented_; }
    double opacity() const { return opacity_; }
    QRectF statusCardRect() const;

    static constexpr int fadeMilliseconds = 160;
    static constexpr double cardRadius = 10;
    static constexpr double cardHorizontalInset = 16;
    static constexpr double cardVerticalInset = 12;
    static constexpr double spinnerSize = 16;
    static constexpr double spinnerSpacing = 10;
    static constexpr double textSize = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QVariantAnimation* fade_;
    QTimer* spin_;
    bool presented_ = false;
    double opacity_ = 0;
    int spinStep_ = 0;
};

}  // namespace lumenvale
