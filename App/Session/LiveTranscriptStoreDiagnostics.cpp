// The session store's diagnostics: the level setting, and finishing the open run.
#include "App/Diagnostics/RunSettingsSnapshot.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Runtime/CancellationError.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/TaskContext.hpp"

namespace lumenvale {

// Subscribes first and then delivers the current level by hand. Should the same level arrive by
// both ways, deliverDiagnosticsLevel drops the repeat.
void LiveTranscriptStore::bridgeDiagnosticsSetting() {
    diagnosticsSettingBridge_ = environment_.settings.diagnosticsLevel.publisher().subscribe(
        [this](const DiagnosticsLevel& level) { deliverDiagnosticsLevel(level); });
    // The setting announces assignments only; the level it holds now is delivered here.
    deliverDiagnosticsLevel(environment_.settings.diagnosticsLevel.get());
}

void LiveTranscriptStore::deliverDiagnosticsLevel(DiagnosticsLevel level) {
    // Only a real change starts a task: the same level delivered twice and then another one makes
    // two tasks, not three.
    if (deliveredDiagnosticsLevel_ == level) return;
    deliveredDiagnosticsLevel_ = level;
    // The right side is evaluated first, so the new task receives the handle of the change before
    // it, and only then does the member move on to the new one. This links the changes into a
    // chain.
    lastDiagnosticsLevelChange_ = track(applyDiagnosticsLevel(level, lastDiagnosticsLevelChange_));
}

// The handle is taken by value: the coroutine keeps its own while lastDiagnosticsLevelChange_ is
// replaced by later changes.
Task<void> LiveTranscriptStore::applyDiagnosticsLevel(DiagnosticsLevel level, TaskHandle<void> previousChange) {
    // Changes apply one after the other, each deciding on the state the one before left.
    if (previousChange.isValid() && !previousChange.isDone()) {
        // A cancellation ends this change too. Any other failure of the earlier change is
        // swallowed, so that it cannot block the level chosen after it.
        try {
            co_await previousChange.value();
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
        }
    }
    enum class Action { none, open, restart, close };
    // Read after the wait, since the earlier change may have opened or closed a run in the
    // meantime.
    const bool listening = isListening.get();
    const bool running = diagnosticsBridge_.coordinator().isRunning();
    const bool full = recorder().isFullDiagnosticsRunning();
    const bool wantsFull = writesSessionDiagnostics(level);

    // A level without a session run closes whatever is running. Otherwise only a listening session
    // leads to action: no run opens one, and a run of the other kind is restarted. A core run with
    // a level that wants full diagnostics gives restart; the same level between sessions gives
    // none.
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
        startDiagnostics(selectedSource.get());
        objectWillChange_.send();
        if (wantsFull) statusMessage.set(localized("会议分析数据采集中"));
        refreshCaptionDisplay(wantsFull ? "diagnostics.enabled" : "diagnostics.core.enabled");
        co_return;
    case Action::restart:
        co_await finishDiagnosticsSnapshot();
        // A run is never opened outside a listening session.
        if (isCancelled() || !isListening.get()) co_return;
        // The source is read after the wait, so the new run starts with the one selected now.
        startDiagnostics(selectedSource.get());
        objectWillChange_.send();
        if (wantsFull) statusMessage.set(localized("会议分析数据采集中"));
        refreshCaptionDisplay(wantsFull ? "diagnostics.upgraded" : "diagnostics.downgraded");
        co_return;
    case Action::close:
        co_await finishDiagnosticsSnapshot();
        if (isCancelled()) co_return;
        objectWillChange_.send();
        // Listening may have ended while the run was being finished, so the message that reception
        // continues is set only if it still does.
        if (isListening.get()) statusMessage.set(localized("会议分析数据已保存，继续接收中"));
        refreshCaptionDisplay("diagnostics.disabled");
        co_return;
    }
}

// Fetches the audio path asynchronously, then hands over to the overload below, which does the
// work without suspending. If cancelled during the fetch, it returns before finishing the run, so
// callers check for cancellation again afterwards.
Task<void> LiveTranscriptStore::finishDiagnosticsSnapshot() {
    const auto audioPath = co_await persistence_.recordings().currentAudioPath();
    if (isCancelled()) co_return;
    finishDiagnosticsSnapshot(audioPath);
}

void LiveTranscriptStore::finishDiagnosticsSnapshot(const std::optional<std::string>& audioPath) {
    const auto recordingID = persistence_.recordings().currentID();
    // Logged before the recorder finishes, so "running" tells the state at the time of the
    // request. A missing recording ID or path becomes an empty string.
    event("diagnostics.finish.request",
          {{"running", diagnosticsBridge_.coordinator().isRunning()},
           {"recordingID", recordingID ? recordingID->uuidString() : std::string()},
           {"recordingPath", audioPath.value_or(std::string())}},
          false);
    recorder().finish(*core_, recordingID, audioPath, exportTranscriptSnapshot(), mergedLivePerfStats());
    objectWillChange_.send();
}

void LiveTranscriptStore::refreshPipelineProbe() {
    // Without an open run the statistics are not even merged.
    if (diagnosticsBridge_.coordinator().isRunning()) recorder().updatePipelineMetrics(mergedLivePerfStats());
}

void LiveTranscriptStore::recordCaptionDisplaySettingChange(const std::string& setting,
                                                            const DiagnosticsFieldValue& value) {
    sequence_.check();
    // Settings announce before they store: the snapshot still holds the changed setting's previous value.
    const auto& settings = environment_.settings;
    DiagnosticsFieldMap fields = RunSettingsSnapshot::displayRecordFields(settings);
    fields["setting"] = setting;
    fields["value"] = value;
    if (auto* writer = recorder().liveCaptionWriter())
        writer->append("display.settingChanged", environment_.clock.wallNow(), std::move(fields));
    refreshPipelineProbe();
}

}  // namespace lumenvale
