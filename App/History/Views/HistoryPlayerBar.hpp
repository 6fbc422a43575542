#pragma once
#include <QAbstractButton>
#include <QWidget>
#include <optional>
#include <vector>

#include "Core/Runtime/Events/Subscription.hpp"

class QLabel;

namespace lumenvale {

class AudioPlayer;
class AudioProgressBar;
class Executor;

// The 56-high strip at the foot of the detail pane: play/pause, the elapsed time, the progress bar, the total time
// and the rate. Every control waits for a loaded file. GUI thread only.
class HistoryPlayerBar final : public QWidget {
public:
    HistoryPlayerBar(AudioPlayer& audio, Executor& mainExecutor, QWidget* parent = nullptr);
    ~HistoryPlayerBar() override;

    AudioProgressBar& progressBar() const { return *progress_; }
    QAbstractButton& playButton() const { return *play_; }
    QAbstractButton& rateButton() const { return *rate_; }
    QString elapsedText() const;
    QString totalText() const;
    // For the recording being made: its running length, shown as the total while the loaded audio is shorter.
    void setLiveLength(std::optional<double> seconds);

    // The rate button's text and fill: accent on a soft accent above 1.0.
    static QColor rateForeground(float rate, bool hovered);
    static QColor rateBackground(float rate, bool hovered, bool loaded);

    static constexpr int barHeight = 56;
    // Below this width the strip tightens (margins, gaps, the times as wide as their digits) so that the progress
    // bar keeps room to be dragged.
    static constexpr int roomyWidth = 360;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void fitToWidth();

    AudioPlayer& audio_;
    QAbstractButton* play_ = nullptr;
    QLabel* elapsed_ = nullptr;
    AudioProgressBar* progress_ = nullptr;
    QLabel* total_ = nullptr;
    QAbstractButton* rate_ = nullptr;
    std::vector<Subscription> subscriptions_;
    std::optional<double> liveLength_;
};

}  // namespace lumenvale
