#pragma once
#include <QWidget>
#include <optional>
#include <vector>

#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "App/Subtitle/CaptionFollowDriver.hpp"
#include "App/Subtitle/ReduceMotionPreference.hpp"
#include "App/Subtitle/SubtitleCaptionSettingsStore.hpp"
#include "App/Subtitle/SubtitleCaptionStageModel.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

class CaptionReadoutView;
class SubtitleCaptionContent;
class SubtitleCaptionEmptyView;
class SubtitleStoppingPill;

// The caption area of the subtitle window. It re-renders only when the display store publishes a frame or the
// caption settings snapshot changes, and shows the captions in their shape, an empty presentation, or a blank
// surface, with the stopping pill in the top-trailing corner while a session finishes. The renderers of the shapes
// go into `captionContent()`.
class SubtitleCaptionStage final : public QWidget {
public:
    struct Environment {
        Executor& mainExecutor;
        LiveCaptionDisplayStore& captionDisplay;
        const SubtitleCaptionSettingsStore& captionSettings;
        // What the caption lists need; without timers, notifications and a clock the stage shows no captions.
        TimerService* timers = nullptr;
        NotificationCenter* notifications = nullptr;
        const Clock* clock = nullptr;
        std::function<void()> retryIncompleteTranslations;
        CaptionFollowDriver::DiagnosticsRecorder followEventRecorder;
        const ReduceMotionPreference* reduceMotion = nullptr;
        // What a click on the idle presentation runs: listening starts as from the toolbar's pill.
        std::function<void()> startListening = {};
    };

    explicit SubtitleCaptionStage(Environment environment, QWidget* parent = nullptr);
    ~SubtitleCaptionStage() override;

    const SubtitleCaptionStageModel& model() const { return model_; }
    SubtitleCaptionStageModel::CaptionShape captionShape() const;
    std::uint64_t captionContentRevision() const;
    // Where the renderers of the chosen shape are placed; shown while the frame has output.
    QWidget* captionContent() const { return content_; }
    // The captions inside captionContent(); null without timers, notifications and a clock.
    SubtitleCaptionContent* captions() const { return captions_; }
    SubtitleCaptionEmptyView* emptyView() const { return emptyView_; }
    SubtitleStoppingPill* stoppingPill() const { return pill_; }
    // The captions as a screen reader reads them.
    CaptionReadoutView* readout() const { return readout_; }

    // The height at the stage's top that something lies over: no caption row is drawn there.
    void setTopObstruction(int height);

    static constexpr int pillTopPadding = 10;
    static constexpr int pillTrailingPadding = 16;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void layoutChildren();

    Environment environment_;
    SubtitleCaptionStageModel model_;
    QWidget* content_;
    SubtitleCaptionContent* captions_ = nullptr;
    SubtitleCaptionEmptyView* emptyView_;
    SubtitleStoppingPill* pill_;
    CaptionReadoutView* readout_;
    int topObstruction_ = 0;
    std::vector<Subscription> subscriptions_;
};

}  // namespace lumenvale
