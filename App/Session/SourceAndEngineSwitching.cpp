// The session store's source and recognition-option switching.
#include <exception>

#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"

namespace lumenvale {

void LiveTranscriptStore::Internals::selectSource(const AudioSource& source) {
    sequence_.check();
    if (source == store_.selectedSource.get()) return;
    const bool wasListening = store_.isListening.get();
    store_.selectedSource.set(source);
    if (!wasListening) return;
    // A new source needs a new capture: the session is saved, and the new one starts when the stop has finished.
    control_.restartAfterStop(LiveSessionControlTrigger::sourceSwitch());
}

void LiveTranscriptStore::Internals::selectRecognitionOption(const std::string& optionID) {
    sequence_.check();
    auto& setting = environment_.settings.selectedRecognitionOptionID;
    if (optionID == setting.get()) return;
    setting = optionID;
    const auto option = ModelCatalog::recognitionOption(optionID);
    core_->logEvent("⇄", "切换引擎 → " + (option ? option->title : optionID));
    if (!store_.isListening.get()) return;

    const bool wasDiagnosticsRunning = diagnostics_.bridge().coordinator().isRunning();
    // The captions so far go into the open run before they are emptied.
    if (wasDiagnosticsRunning) diagnostics_.finishSnapshot(persistence_.recordings().currentFilePath());
    clearCaptionsForEngineSwap();
    track(runEngineSwap(wasDiagnosticsRunning));
}

void LiveTranscriptStore::Internals::clearCaptionsForEngineSwap() {
    core_->setSoftCaptionSegments({});
    core_->setLiveLeadingSentences({});
    recognition_->resetLiveHistoryText();
    core_->resetFreezeState();
    // The screen starts afresh; the session's record keeps what was committed before the swap (its translations
    // and word timings with it), hidden like cleared text.
    recognition_->hideCommittedSegments();
    store_.statusMessage.set(localized("正在切换识别模型…"));
    CaptionSegment partial;
    partial.state = CaptionSegmentState::partial;
    partial.startedAt = environment_.clock.wallNow();
    core_->setCurrentPartial(std::move(partial));
    core_->setRevision(0);
    recognition_->resyncVisibleSourceText();
    // The old rows must leave the screen now, not with the new recogniser's first words.
    refreshCaptionDisplay("engine.swap.start");
}

Task<void> LiveTranscriptStore::Internals::runEngineSwap(bool wasDiagnosticsRunning) {
    std::string failure;
    try {
        co_await recognition_->pipeline().swapEngine();
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = localized("未知错误");
    }
    if (isCancelled()) co_return;
    if (!failure.empty()) {
        recognition_->showError(failure);
        co_return;
    }
    // A run opened after the session stopped would stay open with nothing to close it.
    if (wasDiagnosticsRunning && store_.isListening.get()) startDiagnostics(store_.selectedSource.get());
    if (store_.isListening.get()) store_.statusMessage.set(std::string());
    refreshCaptionDisplay("engine.swap.done");
}

}  // namespace lumenvale
