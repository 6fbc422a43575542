// The façade: every call handed on to the Internals, which hold and wire the session's parts.
#include "App/Session/LiveTranscriptStore.hpp"

#include <stdexcept>

#include "App/Session/LiveTranscriptStoreInternals.hpp"

namespace lumenvale {

namespace {

std::unique_ptr<LiveTranscriptStore>& sharedLiveTranscriptStoreInstance() {
    static std::unique_ptr<LiveTranscriptStore> instance;
    return instance;
}

}  // namespace

LiveTranscriptStore& LiveTranscriptStore::shared() {
    auto& instance = sharedLiveTranscriptStoreInstance();
    if (!instance) throw std::logic_error("LiveTranscriptStore::createShared has not run");
    return *instance;
}

LiveTranscriptStore* LiveTranscriptStore::sharedIfCreated() { return sharedLiveTranscriptStoreInstance().get(); }

LiveTranscriptStore& LiveTranscriptStore::createShared(Environment environment) {
    auto& instance = sharedLiveTranscriptStoreInstance();
    instance = std::make_unique<LiveTranscriptStore>(std::move(environment));
    return *instance;
}

LiveTranscriptStore::LiveTranscriptStore(Environment environment)
    : in_(std::make_unique<Internals>(*this, std::move(environment))) {}

LiveTranscriptStore::~LiveTranscriptStore() = default;

std::optional<double> LiveTranscriptStore::sessionStartTime() const { return in_->sessionStartTime(); }

void LiveTranscriptStore::setSessionDurationShown(bool shown) { in_->setSessionDurationShown(shown); }

void LiveTranscriptStore::setInputDevices(std::vector<AudioInputDevices::Device> devices) {
    in_->setInputDevices(std::move(devices));
}

void LiveTranscriptStore::startListening(const LiveSessionControlTrigger& trigger) { in_->startListening(trigger); }

void LiveTranscriptStore::stopListening(const LiveSessionControlTrigger& trigger) { in_->stopListening(trigger); }

void LiveTranscriptStore::toggleListening(const LiveSessionControlTrigger& trigger) { in_->toggleListening(trigger); }

bool LiveTranscriptStore::hasStopTask() const { return in_->hasStopTask(); }

const TaskHandle<void>& LiveTranscriptStore::stopTask() const { return in_->stopTask(); }

void LiveTranscriptStore::selectSource(const AudioSource& source) { in_->selectSource(source); }

void LiveTranscriptStore::selectRecognitionOption(const std::string& optionID) {
    in_->selectRecognitionOption(optionID);
}

void LiveTranscriptStore::startResidentMemorySentinel(const std::string& reason) {
    in_->startResidentMemorySentinel(reason);
}

void LiveTranscriptStore::showError(const std::string& message) { in_->showError(message); }

void LiveTranscriptStore::clearLive() { in_->clearLive(); }

std::vector<CaptionSegment> LiveTranscriptStore::visibleSourceSegments() const { return in_->visibleSourceSegments(); }

void LiveTranscriptStore::recordHistoryRuntimeEvent(const std::string& name, DiagnosticsFieldMap fields) {
    in_->recordHistoryRuntimeEvent(name, std::move(fields));
}

void LiveTranscriptStore::setTranslationBackend(const std::string& backend) { in_->setTranslationBackend(backend); }

void LiveTranscriptStore::setTranslationTarget(const std::string& target) { in_->setTranslationTarget(target); }

void LiveTranscriptStore::setSoftTranslationEnabled(bool enabled) { in_->setSoftTranslationEnabled(enabled); }

void LiveTranscriptStore::retryIncompleteTranslations() { in_->retryIncompleteTranslations(); }

std::string LiveTranscriptStore::translationStatusText() const { return in_->translationStatusText(); }

std::string LiveTranscriptStore::committedTranslationQueueSummary() const {
    return in_->committedTranslationQueueSummary();
}

SubtitleTranslationStatusViewState LiveTranscriptStore::subtitleTranslationStatusViewState() const {
    return in_->subtitleTranslationStatusViewState();
}

const CaptionCore& LiveTranscriptStore::core() const { return in_->core(); }

const LiveRecordingTracker& LiveTranscriptStore::recordingTracker() const { return in_->recordingTracker(); }

const LiveDiagnosticsBridge& LiveTranscriptStore::diagnosticsBridge() const { return in_->diagnosticsBridge(); }

}  // namespace lumenvale
