#pragma once
#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace lumenvale {

// The window's content until the first listing of the recordings arrives: a turning arc and "正在载入录音…" in the
// middle, so that a long list still on its way never reads as no recordings at all. The arc turns only while shown.
class HistoryLoading final : public QWidget {
public:
    explicit HistoryLoading(QWidget* parent = nullptr);

    QString text() const;
    // The arc's square, in this widget's coordinates.
    QRect spinnerRect() const;

    static constexpr int spinnerSide = 22;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
    QVariantAnimation* turn_;
    double angle_ = 0;
};

}  // namespace lumenvale
