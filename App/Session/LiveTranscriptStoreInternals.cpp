/*
 * Builds the parts of a live caption session and joins them with callbacks, so that each part
 * reads or changes the store's published state without holding the store itself. Start and stop
 * are driven by control_, which calls back through the steps from controlSteps() and reports each
 * phase change to publishTransition(), where the store's fields are set and the caption area is
 * refreshed. A failed pipeline takes the same stop road and then leaves its text in failureLine_.
 * Background work is expected to go through track(), which keeps the handles the destructor
 * cancels. Methods that call sequence_.check() must run on the main executor.
 */
#include "App/Session/LiveTranscriptStoreInternals.hpp"

#include <algorithm>

#include "App/Session/Recognition/LiveCaptionCoreFactory.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "Core/Diagnostics/LiveCaptionObservationLog.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

// Members are built in the order the class declares them, whatever the order written here. Parts
// handed over directly must therefore be declared earlier: core_ before translation_, diagnostics_
// before framePublisher_ and recognition_. The callbacks only capture this, so they may name later
// members, as the caption readers given to persistence_ do with recognition_, but they must not
// run until construction is over. The diagnostics recorder is moved out of environment_, so from
// then on it is reached through diagnostics_.
LiveTranscriptStore::Internals::Internals(LiveTranscriptStore& store, Environment environment)
    : store_(store),
      environment_(std::move(environment)),
      diagnostics_(diagnosticsWiring(), std::move(environment_.diagnosticsRecorder)),
      persistence_({environment_.settings,
                    {environment_.recordingCatalog, environment_.notifications, environment_.runtimeEvent},
                    environment_.scheduleRefinement,
                    environment_.runtimeEvent},
                   {.timers = environment_.timers,
                    .clock = environment_.clock,
                    .isListening = [this] { return store_.isListening.get(); },
                    .phase = [this] { return store_.sessionPhase.get(); },
                    .captions = [this] { return transcriptCaptions(); },
                    .snapshot = [this] { return exportTranscriptSnapshot(); },
                    .track = [this](Task<void> task) { return track(std::move(task)); },
                    .rewriteSaved =
                        [this](const LiveSessionTranscriptSnapshot& snapshot) {
                            diagnostics_.bridge().updateFinishedSnapshot(snapshot);
                        }}),
      core_(LiveCaptionCoreFactory::make(environment_.settings, environment_.timers, environment_.clock)),
      translation_(std::make_unique<LiveSessionTranslation>(
          LiveTranslationRuntime::Environment{environment_.mainExecutor, environment_.timers, environment_.clock,
                                              environment_.runtimeEvent, environment_.makeTranslator},
          LiveSessionTranslation::Wiring{
              environment_.settings, *core_,
              [this]() -> const std::string& { return store_.translationStatusMessage.get(); },
              [this](std::string text) { store_.translationStatusMessage.set(std::move(text)); },
              [this](std::string text) { store_.statusMessage.set(std::move(text)); },
              [this]() -> const std::string& { return store_.ghostTranslationText.get(); },
              [this](std::string text) { store_.ghostTranslationText.set(std::move(text)); },
              [this](std::string_view reason, const std::optional<LiveCaptionDisplayTranslationPatch>& patch) {
                  refreshCaptionDisplay(reason, patch);
              },
              [this] { persistence_.updateSavedIfStopped(); },
              [this] { return diagnostics_.recorder().translationWriter(); }})),
      framePublisher_({environment_.clock, environment_.settings, environment_.captionDisplay, diagnostics_.perf(),
                       diagnostics_.bridge(), [this] { return diagnostics_.mergedLivePerfStats(); }}),
      recognition_(makeRecognitionFeed()),
      control_({environment_.mainExecutor, environment_.timers, environment_.clock, environment_.settings,
                environment_.runtimeEvent},
               controlSteps()) {
    sequence_.check();
    // Called from the body because each member exists by now, whichever part a diagnostics
    // callback reaches.
    diagnostics_.follow();
    // The first frame exists before any session.
    refreshCaptionDisplay("store.init");
}

// Runs while control_ is being initialised, so it only packs callbacks and calls none of them.
// When each step runs is decided by the control; a step holds just what that moment means for the
// other parts.
LiveSessionControl::Steps LiveTranscriptStore::Internals::controlSteps() {
    return {
        .track = [this](Task<void> task) { return track(std::move(task)); },
        .publish = [this](const LiveSessionTransition& transition) { publishTransition(transition); },
        .publishedPhase = [this] { return store_.sessionPhase.get(); },
        .isListening = [this] { return store_.isListening.get(); },
        .forgetFailure = [this] { failureLine_.reset(); },
        .refuseStartWhileStopping =
            [this](const LiveSessionControlTrigger&) {
                // Only the status line and the caption area change here. The phase is left as the
                // stop set it, so the finalisation under way is not disturbed.
                store_.statusMessage.set(localized("正在收尾保存，请稍候…"));
                refreshCaptionDisplay("listen.start.ignoredWhileStopping");
            },
        .prepareSession = [this](const LiveSessionControlTrigger& trigger) { return prepareListeningSession(trigger); },
        .requestPermissions = [this](const AudioSource& source) { return requestStartPermissions(source); },
        .startPipeline = [this](const AudioSource& source) { return recognition_->pipeline().start(source); },
        .stopPipeline = [this] { recognition_->pipeline().stop(); },
        .drainPipeline = [this] { return recognition_->pipeline().finishDrainingAndStop(); },
        .listening = [this] { startAudioInactivityAutoStop(); },
        .startFailed = [this](const std::string& error, bool present) { return handleFailedStart(error, present); },
        // The stop request's log fields, and the visible state as the stop begins.
        .stopRequestFields =
            [this]() -> nlohmann::json {
                // Only counts and flags are logged, no caption text. Twelve committed segments,
                // one leading sentence and an empty partial give 12, 1 and hasPartial false.
                return {
                    {"committedSegments", core_->committedSegments.get().size()},
                    {"liveLeadingSentences", core_->liveLeadingSentences.get().size()},
                    {"hasPartial", !core_->currentPartial.get().sourceText.empty()},
                    {"pendingTranslations", translation_->hasPending()},
                };
            },
        .stopping =
            [this] {
                // The watchdog is disarmed first, so silence during the stop cannot count as
                // another reason to stop.
                inactivity_.disarm();
                core_->cancelPendingPartial();
                durationClock_.stop();
                // Comes after the pending partial is cancelled, so that the visible-text state is
                // worked out from the captions that remain.
                recognition_->resyncVisibleSourceText();
            },
        .hasRecording = [this] { return persistence_.recordings().hasCurrentRecording(); },
        .finalize = [this] { return finalizeStoppedSession(); },
        .lifecycle = [this](std::string_view name, LiveSessionControl::LifecyclePhase phase,
                            std::optional<double> elapsed,
                            const nlohmann::json& fields) { lifecycle(name, phase, elapsed, fields); },
    };
}

LiveTranscriptStore::Internals::~Internals() {
    // Cancelled tasks resume only to end, never touching the store again.
    for (const auto& task : tasks_) task.cancel();
}

// --- Phases ---

void LiveTranscriptStore::Internals::publishTransition(const LiveSessionTransition& transition) {
    store_.sessionPhase.set(transition.phase);
    store_.isListening.set(transition.isListening);
    // Status and level are optional: a missing value leaves what is there, while an empty string
    // is a value and clears the status line.
    if (transition.statusMessage) store_.statusMessage.set(*transition.statusMessage);
    if (transition.audioLevel) inactivity_.setLevel(*transition.audioLevel);
    // Has to stay last, so that the refreshed caption area is built from the new phase, flag and
    // status.
    refreshCaptionDisplay("session.transition." + std::string(toString(transition.phase)));
}

// --- Small operations ---

void LiveTranscriptStore::Internals::startDurationTimer() {
    sequence_.check();
    durationClock_.start([this](double elapsed) { store_.sessionDuration.set(elapsed); });
    // Zero is published at once, so the previous session's duration does not stay on show until
    // the clock's first report.
    store_.sessionDuration.set(0);
}

void LiveTranscriptStore::Internals::handlePipelineFailure(const std::string& message) {
    sequence_.check();
    // When the control does not take the failure, nothing is stopped and no text is shown.
    if (!control_.pipelineFailed(message)) return;
    recognition_->withdrawErrorLine();
    // The stop goes before the failure text because its transitions may write their own status
    // message; the text set afterwards is the one that stays.
    control_.stop(LiveSessionControlTrigger::pipelineFailure());
    presentSessionFailure(message);
}

// The failure becomes a caption line in its final state, held in failureLine_ and not among the
// core's segments. transcriptCaptions() and exportTranscriptSnapshot() do not read that field, so
// the line is shown without becoming part of the saved transcript.
void LiveTranscriptStore::Internals::presentSessionFailure(const std::string& text) {
    store_.statusMessage.set(text);
    CaptionSegment line;
    line.sourceText = text;
    line.state = CaptionSegmentState::final;
    line.startedAt = environment_.clock.wallNow();
    failureLine_ = std::move(line);
    // failureLine_ must be set by now, because the feed can ask whether a failure is shown.
    recognition_->resyncVisibleSourceText();
    refreshCaptionDisplay("session.failure");
}

// --- Persistence ---

LiveTranscriptPersistence::Captions LiveTranscriptStore::Internals::transcriptCaptions() const {
    // Reads the same four caption sources in the same order as exportTranscriptSnapshot(), so a
    // save and a snapshot taken at the same moment describe the same captions. A source added to
    // one belongs in the other too. The word events are extra here, as the snapshot is made
    // without them.
    return {core_->committedSegments.get(), core_->liveLeadingSentences.get(), core_->softCaptionSegments.get(),
            recognition_->transcriptPartial(), core_->sharedWordEvents()};
}

LiveSessionTranscriptSnapshot LiveTranscriptStore::Internals::exportTranscriptSnapshot() const {
    return LiveTranscriptPersistence::snapshotOf(core_->committedSegments.get(), core_->liveLeadingSentences.get(),
                                                 core_->softCaptionSegments.get(), recognition_->transcriptPartial());
}

// --- Helpers ---

void LiveTranscriptStore::Internals::event(std::string_view name, const nlohmann::json& fields, bool important,
                                           std::source_location site) const {
    // The callback may be empty, in which case the event is dropped.
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, important, site);
}

void LiveTranscriptStore::Internals::breadcrumb(std::string_view name, const nlohmann::json& fields,
                                                std::source_location site) {
    // The site is passed on explicitly; left to the default argument, the event would name this
    // line instead of the caller's.
    event(name, fields, false, site);
    diagnostics_.recorder().recordLifecycle(std::string(name), RunLifecycleObservation::Phase::instant, std::nullopt,
                               diagnosticsFieldMap(fields));
}

std::int64_t LiveTranscriptStore::Internals::elapsedMS(double since) const {
    return static_cast<std::int64_t>((environment_.clock.wallNow() - since) * 1000.0);
}

namespace {

// A task cancelled before its first step never begins: its owner is gone.
Task<void> unlessCancelledFirst(Task<void> task) {
    if (isCancelled()) co_return;
    co_await std::move(task);
}

}  // namespace

TaskHandle<void> LiveTranscriptStore::Internals::track(Task<void> task) {
    // Finished handles are swept only when a new task comes in, which keeps the list from growing
    // over a long run. With three handles, two of them done, one is left and the new one makes
    // two.
    std::erase_if(tasks_, [](const TaskHandle<void>& handle) { return handle.isDone(); });
    // The wrapper is what gets spawned. If the store is destroyed before the executor reaches it,
    // the destructor has cancelled the handle and the inner task, which may use this, does not
    // begin.
    auto handle = spawn(environment_.mainExecutor, unlessCancelledFirst(std::move(task)));
    tasks_.push_back(handle);
    return handle;
}

}  // namespace lumenvale
