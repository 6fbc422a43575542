// The façade: every call handed on to the session's parts, which the Internals hold and wire.
#include "App/Session/LiveTranscriptStore.hpp"

#include <stdexcept>

#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"

namespace lumenvale {

namespace {

// Owns the shared store in a function-local static that starts out empty. Being created on first
// use, it does not depend on the order in which other files' statics are initialized.
std::unique_ptr<LiveTranscriptStore>& sharedLiveTranscriptStoreInstance() {
    static std::unique_ptr<LiveTranscriptStore> instance;
    return instance;
}

}  // namespace

// Requires an earlier createShared and throws std::logic_error without one. The reference holds
// only until createShared runs again.
LiveTranscriptStore& LiveTranscriptStore::shared() {
    auto& instance = sharedLiveTranscriptStoreInstance();
    if (!instance) throw std::logic_error("LiveTranscriptStore::createShared has not run");
    return *instance;
}

// Returns null where shared() would throw, for callers that may run before the store exists.
LiveTranscriptStore* LiveTranscriptStore::sharedIfCreated() { return sharedLiveTranscriptStoreInstance().get(); }

LiveTranscriptStore& LiveTranscriptStore::createShared(Environment environment) {
    auto& instance = sharedLiveTranscriptStoreInstance();
    // The new store is fully built before the assignment destroys the previous one, so for a
    // moment both exist. While it is being built, sharedIfCreated still returns the old store, or
    // null the first time. References taken from the old store dangle afterwards.
    instance = std::make_unique<LiveTranscriptStore>(std::move(environment));
    return *instance;
}

// The Internals receive this store while it is still being constructed, so their constructor must
// not touch members declared after in_.
LiveTranscriptStore::LiveTranscriptStore(Environment environment)
    : in_(std::make_unique<Internals>(*this, std::move(environment))) {}

// Defined here, where Internals is a complete type, because unique_ptr needs that to delete it.
LiveTranscriptStore::~LiveTranscriptStore() = default;

// Each call goes straight to the part that owns it; the Internals meet only what spans several parts.

std::optional<double> LiveTranscriptStore::sessionStartTime() const { return in_->durationClock_.startTime(); }

void LiveTranscriptStore::setSessionDurationShown(bool shown) { in_->durationClock_.setWatched(shown); }

// The device list is kept in the store's own member and does not go to one of the parts.
void LiveTranscriptStore::setInputDevices(std::vector<AudioInputDevices::Device> devices) {
    in_->sequence_.check();
    inputDevices.set(std::move(devices));
}

void LiveTranscriptStore::startListening(const LiveSessionControlTrigger& trigger) {
    in_->sequence_.check();
    in_->control_.start(trigger);
}

void LiveTranscriptStore::stopListening(const LiveSessionControlTrigger& trigger) {
    in_->sequence_.check();
    in_->control_.stop(trigger);
}

void LiveTranscriptStore::toggleListening(const LiveSessionControlTrigger& trigger) {
    in_->sequence_.check();
    in_->control_.toggle(trigger);
}

bool LiveTranscriptStore::hasStopTask() const { return in_->control_.hasStopTask(); }

// Hands out a reference, so it must not be held beyond the store's life.
const TaskHandle<void>& LiveTranscriptStore::stopTask() const { return in_->control_.stopTask(); }

void LiveTranscriptStore::selectSource(const AudioSource& source) { in_->selectSource(source); }

void LiveTranscriptStore::selectRecognitionOption(const std::string& optionID) {
    in_->selectRecognitionOption(optionID);
}

void LiveTranscriptStore::startResidentMemorySentinel(const std::string& reason) {
    in_->sequence_.check();
    // A request made while listening is ignored without an error, because this sentinel covers
    // idle time only.
    if (isListening.get()) return;
    in_->diagnostics_.startIdleMemorySentinel(reason);
}

void LiveTranscriptStore::showError(const std::string& message) {
    in_->sequence_.check();
    in_->recognition_->showError(message);
}

void LiveTranscriptStore::clearLive() {
    in_->sequence_.check();
    in_->recognition_->clearLive();
}

// Returned by value, so the caller's list does not change with later captions.
std::vector<CaptionSegment> LiveTranscriptStore::visibleSourceSegments() const {
    return in_->recognition_->visibleSourceSegments();
}

// The fields are taken by value and moved on, so a caller passing a temporary map pays for no
// copy.
void LiveTranscriptStore::recordHistoryRuntimeEvent(const std::string& name, DiagnosticsFieldMap fields) {
    in_->sequence_.check();
    in_->diagnostics_.recordHistoryRuntimeEvent(name, std::move(fields));
}

void LiveTranscriptStore::setTranslationBackend(const std::string& backend) {
    in_->sequence_.check();
    in_->translation_->setBackend(backend);
}

void LiveTranscriptStore::setTranslationTarget(const std::string& target) {
    in_->sequence_.check();
    in_->translation_->setTarget(target);
}

// What is called soft translation here is called the preview in the translation part; it is the
// same switch.
void LiveTranscriptStore::setSoftTranslationEnabled(bool enabled) {
    in_->sequence_.check();
    in_->translation_->setPreviewEnabled(enabled);
}

void LiveTranscriptStore::retryIncompleteTranslations() {
    in_->sequence_.check();
    in_->translation_->retryIncomplete();
}

std::string LiveTranscriptStore::translationStatusText() const { return in_->translation_->statusText(); }

std::string LiveTranscriptStore::committedTranslationQueueSummary() const { return in_->translation_->queueSummary(); }

SubtitleTranslationStatusViewState LiveTranscriptStore::subtitleTranslationStatusViewState() const {
    return in_->translation_->subtitleStatus();
}

// This accessor and the two below give read-only references that callers must not keep past the
// store, which owns the Internals.
const CaptionCore& LiveTranscriptStore::core() const { return *in_->core_; }

const LiveRecordingTracker& LiveTranscriptStore::recordingTracker() const { return in_->persistence_.recordings(); }

const LiveDiagnosticsBridge& LiveTranscriptStore::diagnosticsBridge() const { return in_->diagnostics_.bridge(); }

}  // namespace lumenvale
