/*
 * Forwards the settings panes' questions and requests to the live session store, keeping no state
 * of its own. Each getter reads the store at the time of the call, so its answer is never a cached
 * one, while the setters hand their argument straight on. observe() bundles several change sources
 * of the store into one parameterless callback, after which the pane asks the getters again.
 */
#include "App/Settings/LiveTranscriptStoreSettingsSession.hpp"

#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "App/Session/Diagnostics/LiveDiagnosticsBridge.hpp"

namespace lumenvale {

bool LiveTranscriptStoreSettingsSession::isListening() const { return store_.isListening.get(); }

bool LiveTranscriptStoreSettingsSession::isDiagnosticsRunning() const {
    return store_.diagnosticsBridge().coordinator().isRunning();
}

std::string LiveTranscriptStoreSettingsSession::translationStatusText() const {
    return store_.translationStatusText();
}

std::string LiveTranscriptStoreSettingsSession::committedTranslationQueueSummary() const {
    return store_.committedTranslationQueueSummary();
}

// Returns the list held by the store's caption core, not by the store itself.
ChunkedList<CaptionSegment> LiveTranscriptStoreSettingsSession::committedSegments() const {
    return store_.core().committedSegments.get();
}

void LiveTranscriptStoreSettingsSession::setTranslationBackend(const std::string& backend) {
    store_.setTranslationBackend(backend);
}

void LiveTranscriptStoreSettingsSession::setTranslationTarget(const std::string& target) {
    store_.setTranslationTarget(target);
}

void LiveTranscriptStoreSettingsSession::setSoftTranslationEnabled(bool enabled) {
    store_.setSoftTranslationEnabled(enabled);
}

void LiveTranscriptStoreSettingsSession::retryIncompleteTranslations() { store_.retryIncompleteTranslations(); }

// Each subscription holds its own copy of `observer`, and the announced values are dropped since
// the getters supply them. A change announced by more than one source calls `observer` more than
// once, so it should bear repeated calls. The caller must keep the returned vector: destroying it
// ends the notifications.
std::vector<Subscription> LiveTranscriptStoreSettingsSession::observe(Executor& executor,
                                                                      std::function<void()> observer) {
    // The stores announce before they store: the posted call reads the new state.
    std::vector<Subscription> subscriptions;
    subscriptions.push_back(store_.isListening.subscribe(executor, [observer](const bool&) { observer(); }));
    subscriptions.push_back(
        store_.translationStatusMessage.subscribe(executor, [observer](const std::string&) { observer(); }));
    subscriptions.push_back(store_.core().committedSegments.subscribe(
        executor, [observer](const CaptionCore::SegmentList&) { observer(); }));
    subscriptions.push_back(store_.objectWillChange().connect(executor, observer));
    return subscriptions;
}

}  // namespace lumenvale
