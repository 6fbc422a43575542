#pragma once
#include <QTimer>
#include <QWidget>

namespace lumenvale {

// The history window's layer while an audio export runs: the whole window dimmed with white at 20 %, taking every
// click, and in its centre the 160 × 160 notice with a turning indicator and "导出中…". GUI thread only.
class HistoryExportNotice final : public QWidget {
public:
    explicit HistoryExportNotice(QWidget* parent = nullptr);

    // The window's corner radius: the layer dims the window's shape, not the transparent corners around it.
    void setCornerRadius(double radius);
    // The notice's square in the layer's coordinates.
    QRect noticeRect() const;
    static constexpr int noticeSide = 160;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer turn_;
    int angle_ = 0;
    double cornerRadius_ = 0;
};

}  // namespace lumenvale
