/*
 * Keeps the diagnostics run in line with the chosen level and feeds it setting changes, history
 * events and performance figures. Each new level becomes a task that waits for the one before,
 * then opens, restarts or closes the run, or leaves it alone. Session state is reached through the
 * callbacks in `wiring_`, while the run itself belongs to the recorder behind the bridge.
 * Finishing has two steps: the audio path is awaited, then the run is closed with its end state
 * and the merged figures.
 */
#include "App/Session/Diagnostics/LiveSessionDiagnostics.hpp"

#include "App/Diagnostics/IdleMemorySentinel.hpp"
#include "App/Diagnostics/RunSettingsSnapshot.hpp"
#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Session/Diagnostics/LiveSessionDiagnosticsCoordinator.hpp"
#include "App/Session/Diagnostics/LiveCaptionDisplaySettingsObserver.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"

namespace lumenvale {

// The coordinator gets the settings from the `wiring_` member, not from the moved-from parameter,
// so `wiring_` must be declared before `bridge_`.
LiveSessionDiagnostics::LiveSessionDiagnostics(Wiring wiring, std::unique_ptr<SessionDiagnosticsRecorder> recorder)
    : wiring_(std::move(wiring)),
      bridge_(std::make_unique<LiveSessionDiagnosticsCoordinator>(std::move(recorder), wiring_.settings)) {}

LiveSessionDiagnostics::~LiveSessionDiagnostics() = default;

SessionDiagnosticsRecorder& LiveSessionDiagnostics::recorder() const { return bridge_.coordinator().recorder(); }

bool LiveSessionDiagnostics::isRunning() const { return bridge_.coordinator().isRunning(); }

void LiveSessionDiagnostics::follow() {
    // Subscribing comes before the read below, so no assignment can fall between the two; a level
    // heard twice is dropped by deliverLevel.
    levelSubscription_ = wiring_.settings.diagnosticsLevel.publisher().subscribe(
        [this](const DiagnosticsLevel& level) { deliverLevel(level); });
    // The setting announces assignments only; the level it holds now is delivered here.
    deliverLevel(wiring_.settings.diagnosticsLevel.get());
    displaySettingsObserver_ = std::make_unique<LiveCaptionDisplaySettingsObserver>(
        wiring_.settings, [this](const std::string& setting, const DiagnosticsFieldValue& value) {
            recordCaptionDisplaySettingChange(setting, value);
        });
}

// --- The level ---

void LiveSessionDiagnostics::deliverLevel(DiagnosticsLevel level) {
    // Assigning the same level again starts no task.
    if (deliveredLevel_ == level) return;
    deliveredLevel_ = level;
    // The new task receives the handle of the previous one before that handle is replaced, which
    // links the changes into a chain.
    lastLevelChange_ = wiring_.track(applyLevel(level, lastLevelChange_));
}

Task<void> LiveSessionDiagnostics::applyLevel(DiagnosticsLevel level, TaskHandle<void> previousChange) {
    // Changes apply one after the other, each deciding on the state the one before left.
    if (previousChange.isValid() && !previousChange.isDone()) {
        // A failed earlier change must not block this one, so its error is dropped; cancellation
        // alone is passed on and ends this change too.
        try {
            co_await previousChange.value();
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
        }
    }
    enum class Action { none, open, restart, close };
    // This state is read only after the wait above, because the previous change may have opened or
    // closed a run meanwhile.
    const bool listening = wiring_.isListening();
    const bool running = isRunning();
    const bool full = recorder().isFullDiagnosticsRunning();
    const bool wantsFull = writesSessionDiagnostics(level);

    // For example, a core run with a level that wants a full one is restarted while listening, and
    // a run that already has the wanted kind is left alone. Outside listening a run is neither
    // opened nor restarted, but a level that writes no run still closes an open one.
    Action action = Action::none;
    if (!writesCoreSessionRun(level)) {
        action = running ? Action::close : Action::none;
    } else if (listening) {
        if (!running) {
            action = Action::open;
        } else if (full != wantsFull) {
            action = Action::restart;
        }
    }

    switch (action) {
    case Action::none:
        co_return;
    case Action::open:
        openRun(wantsFull, wantsFull ? "diagnostics.enabled" : "diagnostics.core.enabled");
        co_return;
    case Action::restart:
        // The kind of an open run is not switched in place: it is finished first and another is
        // opened. Listening may end during this wait, so the earlier reading in `listening` no
        // longer decides.
        co_await finishSnapshot();
        // A run is never opened outside a listening session.
        if (isCancelled() || !wiring_.isListening()) co_return;
        openRun(wantsFull, wantsFull ? "diagnostics.upgraded" : "diagnostics.downgraded");
        co_return;
    case Action::close:
        co_await finishSnapshot();
        // finishSnapshot returns quietly when cancelled, perhaps with the run still open; without
        // this check the status would report data as saved.
        if (isCancelled()) co_return;
        wiring_.announce();
        if (wiring_.isListening()) wiring_.showStatus(localized("会议分析数据已保存，继续接收中"));
        wiring_.refreshDisplay("diagnostics.disabled");
        co_return;
    }
}

void LiveSessionDiagnostics::openRun(bool full, std::string_view reason) {
    // `full` is not passed to startRun; here it only decides whether the collecting status is
    // shown.
    wiring_.startRun();
    wiring_.announce();
    if (full) wiring_.showStatus(localized("会议分析数据采集中"));
    wiring_.refreshDisplay(reason);
}

// --- The open run ---

Task<void> LiveSessionDiagnostics::finishSnapshot() {
    // The path is the only part that has to be awaited. On cancellation during the wait the run is
    // not finished here.
    const auto audioPath = co_await wiring_.currentAudioPath();
    if (isCancelled()) co_return;
    finishSnapshot(audioPath);
}

void LiveSessionDiagnostics::finishSnapshot(const std::optional<std::string>& audioPath) {
    auto end = wiring_.runEnd();
    // Sent before the recorder finishes, so `running` shows the state the request met. A missing
    // recording ID or path is written as an empty string.
    if (wiring_.runtimeEvent)
        wiring_.runtimeEvent("diagnostics.finish.request",
                             {{"running", isRunning()},
                              {"recordingID", end.recordingID ? end.recordingID->uuidString() : std::string()},
                              {"recordingPath", audioPath.value_or(std::string())}},
                             false, std::source_location::current());
    // The figures are merged at this moment, so the run closes with the latest counters.
    recorder().finish(end.core, end.recordingID, audioPath, end.transcript, mergedLivePerfStats());
    wiring_.announce();
}

void LiveSessionDiagnostics::refreshPipelineProbe() {
    if (isRunning()) recorder().updatePipelineMetrics(mergedLivePerfStats());
}

void LiveSessionDiagnostics::recordHistoryRuntimeEvent(const std::string& name, DiagnosticsFieldMap fields) {
    if (!isRunning()) return;
    // Caption state goes in first, so the three fields set below win over entries of the same
    // name.
    wiring_.addCaptionState(fields);
    fields["liveHistoryTextCharacters"] = perf_.liveHistoryTextCharacters;
    fields["captionLayoutMode"] = std::string(toString(wiring_.settings.subtitleLayoutMode.get()));
    fields["translationBackend"] = wiring_.settings.translationBackend.get();
    // Without a writer the event is dropped, but the pipeline metrics are still updated.
    if (auto* writer = recorder().liveCaptionWriter())
        writer->append("history." + name, wiring_.clock.wallNow(), std::move(fields));
    recorder().updatePipelineMetrics(mergedLivePerfStats());
}

void LiveSessionDiagnostics::recordCaptionDisplaySettingChange(const std::string& setting,
                                                               const DiagnosticsFieldValue& value) {
    // Settings announce before they store: the snapshot still holds the changed setting's previous value.
    DiagnosticsFieldMap fields = RunSettingsSnapshot::displayRecordFields(wiring_.settings);
    fields["setting"] = setting;
    // The new value travels here, next to the previous one in the snapshot fields, so one record
    // shows both sides of the change.
    fields["value"] = value;
    if (auto* writer = recorder().liveCaptionWriter())
        writer->append("display.settingChanged", wiring_.clock.wallNow(), std::move(fields));
    refreshPipelineProbe();
}

std::map<std::string, double> LiveSessionDiagnostics::mergedLivePerfStats() const {
    // Order decides on equal keys: the live counters replace pipeline figures, and addSessionStats
    // works last on the combined map.
    auto stats = wiring_.pipelineStats();
    perf_.merge(stats);
    wiring_.addSessionStats(stats);
    return stats;
}

// --- Idle memory ---

void LiveSessionDiagnostics::startIdleMemorySentinel(const std::string& reason) {
    // The recorder forgets its last finished run at every start, so after a session without a run this is none and
    // the watch never writes into an earlier session's run.
    wiring_.idleMemorySentinel.start(recorder().lastFinishedRunDir(), reason,
                                     [this, token = wiring_.aliveToken()]() -> DiagnosticsFieldMap {
                                         // The token is tested before `this` is used, since the
                                         // watch may ask after this object is gone; it then gets
                                         // an empty map.
                                         if (!token.isAlive()) return {};
                                         return idleMemorySentinelSnapshot();
                                     });
}

DiagnosticsFieldMap LiveSessionDiagnostics::idleMemorySentinelSnapshot() const {
    // The session's own state is the base; the `windows`, `settings` and `subtitleChrome` groups
    // are set on top and replace entries with those names.
    DiagnosticsFieldMap snapshot = wiring_.idleSessionState();
    const auto& visible = wiring_.isWindowVisible;
    // Without a visibility callback each window is reported as not visible.
    const auto windowVisible = [&visible](std::string_view title) { return visible ? visible(title) : false; };
    snapshot["windows"] = DiagnosticsFieldMap{
        {"subtitleVisible", windowVisible("实时字幕")},
        {"historyVisible", windowVisible("历史记录")},
        {"settingsVisible", windowVisible("设置")},
    };
    const auto& settings = wiring_.settings;
    snapshot["settings"] = DiagnosticsFieldMap{
        {"subtitleLayoutMode", std::string(toString(settings.subtitleLayoutMode.get()))},
        {"appleAnalyzerDiagnosticsMode", std::string(toString(settings.recogniserDiagnosticsMode.get()))},
        {"sessionDiagnosticsEnabled", settings.sessionDiagnosticsEnabled.get()},
        {"recordLosslessAudio", settings.recordLosslessAudio.get()},
        {"translationBackend", settings.translationBackend.get()},
        {"translationTargetLanguage", settings.translationTargetLanguage.get()},
    };
    // An unset callback likewise reads as not presented.
    const bool chromePresented = wiring_.isSubtitleChromePresented && wiring_.isSubtitleChromePresented();
    snapshot["subtitleChrome"] = DiagnosticsFieldMap{{"isPresented", chromePresented}};
    return snapshot;
}

}  // namespace lumenvale
