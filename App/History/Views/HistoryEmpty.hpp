#pragma once
#include <QAbstractButton>
#include <functional>

namespace lumenvale {

// The window's content when there is no recording: one 132-point green square with a microphone and "开始录音".
// Pressing it runs onStart, then brings the subtitle window forward, where captioning is started.
class HistoryEmpty final : public QWidget {
public:
    HistoryEmpty(std::function<void()> onStart, std::function<void()> showSubtitleWindow, QWidget* parent = nullptr);

    QAbstractButton& button() const { return *button_; }

    static constexpr double side = 132;

private:
    QAbstractButton* button_;
};

}  // namespace lumenvale
