#pragma once
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace lumenvale {

class PushButton;

// The history window's layer while an audio export runs: the whole window dimmed with white at 20 %, taking every
// click, and in its centre the notice with a turning indicator, "导出中…", how far it has got and the time left,
// and the button that cancels it (a long recording takes minutes). GUI thread only.
class HistoryExportNotice final : public QWidget {
public:
    explicit HistoryExportNotice(std::function<void()> cancel, QWidget* parent = nullptr);

    // "37% · 剩余约 3 分钟"; the cancel button is disabled once `cancelling`.
    void setProgress(const QString& line, bool cancelling);
    const QString& progressLine() const { return progress_; }
    PushButton* cancelButton() const { return cancel_; }

    // The window's corner radius: the layer dims the window's shape, not the transparent corners around it.
    void setCornerRadius(double radius);
    // The notice's square in the layer's coordinates.
    QRect noticeRect() const;
    static constexpr int noticeWidth = 220;
    static constexpr int noticeHeight = 196;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTimer turn_;
    int angle_ = 0;
    double cornerRadius_ = 0;
    QString progress_;
    PushButton* cancel_ = nullptr;
};

}  // namespace lumenvale
