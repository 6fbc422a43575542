/*
 * Runs a live caption session, carrying audio from the system or a microphone to a recorder and a
 * recogniser. Buffers from either source meet in handle(), which feeds the recorder, then the
 * backlog while a start is under way, and otherwise the recogniser in transcriber_. start() ends
 * the old session, holds audio while capture and recogniser come up, and then hands the held audio
 * on. stop() returns at once and leaves the capture's teardown to a task that the next start waits
 * for, while finishDrainingAndStop() waits for each stage. transcriberLock_ covers the recogniser
 * slot and perfLock_ the counters.
 */
#include "App/Speech/LiveSystemAudioTranscriber.hpp"

#include <source_location>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "App/Speech/SpeechAnalyzerErrorText.hpp"
#include "Core/Caption/BoundaryUnit.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

namespace lumenvale {

// Construction takes two steps because weak_from_this() yields nothing until a shared_ptr owns the
// object. The delegate and the callbacks need that weak pointer, so they are attached here and not
// in the constructor.
std::shared_ptr<LiveSystemAudioTranscriber> LiveSystemAudioTranscriber::make(
    std::shared_ptr<AudioTranscriber> transcriber, Environment environment) {
    std::shared_ptr<LiveSystemAudioTranscriber> pipeline(new LiveSystemAudioTranscriber(std::move(environment)));
    pipeline->capture_->setDelegate(pipeline->weak_from_this());
    if (transcriber) {
        pipeline->transcriber_ = transcriber;
        pipeline->attachCallbacks(*transcriber, RecogniserDiagnosticsMode::off);
    }
    pipeline->attachRecorderCallbacks();
    pipeline->prepareNextCapture();
    return pipeline;
}

// capture_ and recorder_ are built from environment_, and members initialise in the order the
// class declares them, so environment_ must stay declared ahead of both.
LiveSystemAudioTranscriber::LiveSystemAudioTranscriber(Environment environment)
    : environment_(std::move(environment)),
      capture_(std::make_unique<SystemAudioCapture>(environment_.mainExecutor, environment_.mainTimers,
                                                    environment_.makeCaptureBackend)),
      recorder_(std::make_unique<AudioSessionRecorder>(environment_.clock, environment_.recordingCatalog,
                                                       environment_.recorderEvent, environment_.recorderOptions)) {}

LiveSystemAudioTranscriber::~LiveSystemAudioTranscriber() {
    // Captures first, so no buffer reaches a recogniser or the recorder while they go.
    capture_.reset();
    micCapture_.reset();
    // The recogniser is stopped outright because a caller of currentTranscriber() may still hold
    // it, and letting go of this reference would not end it.
    if (auto transcriber = takeTranscriber()) transcriber->stop();
}

// The returned function keeps its own copy of the environment, so it can be called long after this
// returns.
LiveSystemAudioTranscriber::TranscriberFactory LiveSystemAudioTranscriber::speechAnalyzerFactory(
    SpeechAnalyzerTranscriber::Environment environment) {
    return [environment](const RecognitionOption& option) -> std::shared_ptr<AudioTranscriber> {
        return SpeechAnalyzerTranscriber::make(option.localeIdentifier, environment);
    };
}

// The source location is taken here, so it is the same for each event sent this way; the name is
// what tells them apart.
void LiveSystemAudioTranscriber::event(std::string_view name, nlohmann::json fields, bool important) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, important, std::source_location::current());
}

// Fractions are cut off and a clock that seems to run backwards gives 0: from 10.0 to 12.3456 is
// 2345.
std::int64_t LiveSystemAudioTranscriber::elapsedMS(double since, double now) {
    const double ms = (now - since) * 1000.0;
    return ms > 0 ? static_cast<std::int64_t>(ms) : 0;
}

// Empties the slot under the lock and leaves the stopping to the caller, outside it. A second
// taker gets null, so two of them cannot both stop the same recogniser.
std::shared_ptr<AudioTranscriber> LiveSystemAudioTranscriber::takeTranscriber() {
    std::lock_guard lock(transcriberLock_);
    return std::exchange(transcriber_, nullptr);
}

// The copied pointer keeps the recogniser alive for the caller even if swapEngine() or stop()
// empties or refills the slot a moment later.
std::shared_ptr<AudioTranscriber> LiveSystemAudioTranscriber::readTranscriber() const {
    std::lock_guard lock(transcriberLock_);
    return transcriber_;
}

std::shared_ptr<AudioTranscriber> LiveSystemAudioTranscriber::currentTranscriber() const { return readTranscriber(); }

// The recorder belongs to this object, so a strong pointer in its callbacks would form a cycle and
// neither would be freed. The public handlers are looked up at each call and may therefore be set
// after make().
void LiveSystemAudioTranscriber::attachRecorderCallbacks() {
    std::weak_ptr<LiveSystemAudioTranscriber> weak = weak_from_this();
    recorder_->onStarted = [weak](const RecordingMetadata& item) {
        if (auto self = weak.lock(); self && self->onRecordingStarted) self->onRecordingStarted(item);
    };
    recorder_->onFinished = [weak](const RecordingMetadata& item) {
        if (auto self = weak.lock(); self && self->onRecordingFinished) self->onRecordingFinished(item);
    };
    recorder_->onDiscarded = [weak](const RecordingMetadata& item) {
        if (auto self = weak.lock(); self && self->onRecordingDiscarded) self->onRecordingDiscarded(item);
    };
    recorder_->onError = [weak](const std::string& text) {
        if (auto self = weak.lock(); self && self->onError) self->onError(text);
    };
    // A failed write takes the failure road, which logs it and calls onFailure, while onError
    // above only passes its text on.
    recorder_->onWriteFailed = [weak](const std::string& text) {
        if (auto self = weak.lock()) self->reportFailure("recorder", text);
    };
}

void LiveSystemAudioTranscriber::attachCallbacks(AudioTranscriber& transcriber, RecogniserDiagnosticsMode mode) {
    std::weak_ptr<LiveSystemAudioTranscriber> weak = weak_from_this();
    transcriber.onEvent = [weak](ASREvent event) {
        if (auto self = weak.lock(); self && self->onASREvent) self->onASREvent(event);
    };
    transcriber.onError = [weak](std::exception_ptr error) {
        if (auto self = weak.lock(); self && self->onError) self->onError(SpeechAnalyzerErrorText::describe(error));
    };
    // Lag, held audio, reconcile decisions and diagnostics exist only on this kind of recogniser.
    // Any other gets just the two handlers above.
    auto* analyzer = dynamic_cast<SpeechAnalyzerTranscriber*>(&transcriber);
    if (!analyzer) return;
    analyzer->onLagChange = [weak](bool behind, double skippedSeconds) {
        if (auto self = weak.lock(); self && self->onRecognitionLag) self->onRecognitionLag(behind, skippedSeconds);
    };
    analyzer->onHeldAudio = [weak](bool waiting) {
        if (auto self = weak.lock(); self && self->onHeldAudioRecognising) self->onHeldAudioRecognising(waiting);
    };
    analyzer->onReconcileDecision = [weak](const RecogniserFinalReconcileDecisionRecord& record) {
        if (auto self = weak.lock(); self && self->onRecogniserFinalReconcile) self->onRecogniserFinalReconcile(record);
    };
    auto summary = [weak](const RecogniserSummaryRecord& record) {
        if (auto self = weak.lock(); self && self->onRecogniserSummaryResult) self->onRecogniserSummaryResult(record);
    };
    auto raw = [weak](const RecogniserRawResultRecord& record) {
        if (auto self = weak.lock(); self && self->onRecogniserRawResult) self->onRecogniserRawResult(record);
    };
    // Each mode sets both handlers, clearing those it does not want, so nothing from an earlier
    // attachment lingers. The full mode delivers summaries as well as raw results.
    switch (mode) {
        case RecogniserDiagnosticsMode::summary:
            analyzer->onRawResult = nullptr;
            analyzer->onSummaryResult = summary;
            break;
        case RecogniserDiagnosticsMode::fullRaw:
            analyzer->onSummaryResult = summary;
            analyzer->onRawResult = raw;
            break;
        case RecogniserDiagnosticsMode::off:
            analyzer->onSummaryResult = nullptr;
            analyzer->onRawResult = nullptr;
            break;
    }
}

// Builds a recogniser with its handlers in place, but neither starts it nor puts it in
// transcriber_; start() and swapEngine() do both in their own order.
LiveSystemAudioTranscriber::Configured LiveSystemAudioTranscriber::makeConfiguredTranscriber(const Settings& settings) {
    auto option = ModelCatalog::recognitionOption(settings.selectedRecognitionOptionID);
    // An unknown or outdated ID falls back to the first option, so the catalog must never be
    // empty.
    if (!option) option = ModelCatalog::recognitionOptions().front();
    auto transcriber = environment_.makeTranscriber(*option);
    const auto mode = settings.sessionDiagnosticsEnabled ? settings.recogniserDiagnosticsMode
                                                         : RecogniserDiagnosticsMode::off;
    // Handlers go on before the caller starts the recogniser, so an event or error raised while it
    // starts is not missed.
    attachCallbacks(*transcriber, mode);
    const auto capabilities = option->capabilities();
    nlohmann::json rate = "native";
    if (capabilities.preferredCaptureSampleRate) rate = *capabilities.preferredCaptureSampleRate;
    event("asr.engine.configured", {{"optionID", option->id},
                                    {"title", option->title},
                                    {"locale", option->localeIdentifier},
                                    {"preferredCaptureSampleRate", rate},
                                    {"punctuatesNatively", capabilities.punctuatesNatively},
                                    {"selfSegments", capabilities.selfSegments},
                                    {"boundaryUnit", std::string(toString(capabilities.boundaryUnit))},
                                    {"maxUnpunctuatedUnits", capabilities.maxUnpunctuatedUnits},
                                    {"appleDiagnosticsMode", std::string(toString(mode))}});
    return {std::move(transcriber), option->localeIdentifier, capabilities};
}

void LiveSystemAudioTranscriber::stopSystemAudioCapture() {
    // The stream stays attached and paused for the next start, when one is wanted ready.
    if (environment_.prepareSystemAudioWhileIdle && !lastSourceWasMicrophone_) {
        capture_->stopKeepingStream();
    } else {
        capture_->stopSync();
    }
}

// The microphone is moved out of its member before the wait, so whoever runs during the suspension
// finds none there and does not stop it again.
Task<void> LiveSystemAudioTranscriber::stopCaptures() {
    stopSystemAudioCapture();
    if (auto microphone = std::exchange(micCapture_, nullptr)) co_await microphone->stop();
}

Task<void> LiveSystemAudioTranscriber::awaitCaptureTeardowns() {
    // A microphone left by stop() is still being released; the next capture starts after it.
    while (!captureTeardowns_.empty()) {
        // The handle leaves the list before the wait because stop() can add to the list while this
        // is suspended; the loop then looks at the list afresh.
        auto teardown = std::move(captureTeardowns_.back());
        captureTeardowns_.pop_back();
        if (!teardown.isDone()) co_await teardown.value();
    }
    if (capture_) co_await capture_->awaitRepreparation();
}

// Brings up a session or throws the first failure after undoing what was begun. Settings are read
// once, so a change made while this is suspended does not split the session between two sets.
Task<void> LiveSystemAudioTranscriber::start(AudioSource source) {
    sequence_.check();
    const auto settings = environment_.settings();
    event("transcriber.start.request",
          {{"source", source.logName()},
           {"recordWhileCaptioning", settings.recordWhileCaptioning},
           {"recordLosslessAudio", settings.recordLosslessAudio},
           {"sessionDiagnosticsEnabled", settings.sessionDiagnosticsEnabled},
           {"appleDiagnosticsMode", std::string(toString(settings.recogniserDiagnosticsMode))}});

    co_await endPreviousSession();

    auto configured = makeConfiguredTranscriber(settings);
    auto transcriber = configured.transcriber;

    // The capture starts first, and the audio it hears is recorded and held for the recogniser while that gets
    // ready (loading a model takes seconds, many more on a busy machine): nothing said after the click is lost.
    // The recording's first sample is the recogniser's too, so the recording's start is where its audio clock
    // starts, and word times line up with the recording.
    const bool recording = settings.recordWhileCaptioning || settings.sessionDiagnosticsEnabled;
    // Taken before the capture begins, this is both the recording's start and, through
    // handOnHeldAudio(), the recogniser's.
    const double audioRequestedAt = environment_.clock.wallNow();
    // The recording is announced as soon as its file is open, not once the recogniser is ready: a stop or a
    // failure while the recogniser loads must find the recording that holds what was heard meanwhile.
    std::optional<TaskHandle<std::optional<FileError>>> recorderStart;
    // Session diagnostics ask for a recording even when recording itself is switched off.
    if (recording) {
        event("transcriber.recorder.start");
        // Spawned and not awaited here, so the file opens alongside the capture and the
        // recogniser.
        recorderStart = spawn(environment_.mainExecutor, recorder_->start(audioRequestedAt));
    }
    // Holding must begin before the capture does. transcriber_ is empty at this point, so a buffer
    // arriving without the hold would reach no recogniser.
    backlog_.hold();
    // The failure comes back as a value because co_await is not allowed in a catch block, and both
    // the recorder and undoStart() still have to be awaited.
    std::exception_ptr failure = co_await startCaptureAndEngine(source, configured);
    // The recording's outcome is awaited even after a failure, so its owner learns of it and can discard it.
    if (recorderStart) {
        auto error = co_await recorderStart->value();
        // A capture or recogniser failure takes precedence; the recorder's is reported only when
        // it is the sole one.
        if (error && !failure) failure = std::make_exception_ptr(std::runtime_error(error->message));  // a sentence
    }
    if (failure) {
        event("transcriber.start.failed",
              {{"source", source.logName()}, {"error", SpeechAnalyzerErrorText::describe(failure)}}, true);
        co_await undoStart(transcriber);
        std::rethrow_exception(failure);
    }
    handOnHeldAudio(transcriber, recording ? std::optional(audioRequestedAt) : std::nullopt);
    event("transcriber.start.ready", {{"source", source.logName()}});
}

Task<void> LiveSystemAudioTranscriber::endPreviousSession() {
    if (auto previous = takeTranscriber()) previous->stop();
    recorder_->stop();
    // A teardown queued by an earlier stop() may not have run yet. The new number tells it that
    // the system capture is no longer its to stop.
    ++captureGeneration_;
    co_await awaitCaptureTeardowns();
    co_await stopCaptures();
    // The lock is taken after the last wait, so it is never held across a suspension. Zeroing the
    // rate makes the first buffer report its rate again, and clearing the latch does the same for
    // the permission mark. The lost-audio totals are left to run on across sessions.
    std::lock_guard lock(perfLock_);
    reportedAudioSampleRate_ = 0;
    didLatchSystemAudioPermission_ = false;
    perfAudioBufferCount_ = 0;
    perfAudioBufferInfoEvents_ = 0;
    perfSystemAudioPermissionMarkEvents_ = 0;
    perfAudioLevelEvents_ = 0;
}

// Starts the capture, then the recogniser, and returns null on success. The recogniser is not
// touched if the capture fails. `configured` is a reference used across waits, so the caller must
// keep it alive until this finishes, as start() does by awaiting it directly.
Task<std::exception_ptr> LiveSystemAudioTranscriber::startCaptureAndEngine(AudioSource source,
                                                                          const Configured& configured) {
    std::exception_ptr failure;
    const double captureStartedAt = environment_.clock.monotonicNow();
    try {
        co_await startCapture(source, configured.capabilities);
        event("transcriber.capture.started",
              {{"elapsedMS", elapsedMS(captureStartedAt, environment_.clock.monotonicNow())}});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return failure;

    const double engineStartedAt = environment_.clock.monotonicNow();
    try {
        co_await configured.transcriber->start(configured.localeIdentifier);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) co_return failure;
    // By now the backlog holds what was heard while the recogniser loaded, so the held seconds
    // show how far behind it begins.
    event("transcriber.engine.started",
          {{"elapsedMS", elapsedMS(engineStartedAt, environment_.clock.monotonicNow())},
           {"locale", configured.localeIdentifier},
           {"heldAudioSeconds", backlog_.heldSeconds()}});
    co_return nullptr;
}

void LiveSystemAudioTranscriber::prepareNextCapture() {
    if (!environment_.prepareSystemAudioWhileIdle || lastSourceWasMicrophone_) return;
    std::erase_if(captureTeardowns_, [](const TaskHandle<void>& task) { return task.isDone(); });
    // The preparation joins the teardown list so that the next start or drain waits for it and
    // does not run into it half done. Finished handles are cleared first to keep the list short.
    captureTeardowns_.push_back(spawn(environment_.mainExecutor, capture_->prepare()));
}

Task<void> LiveSystemAudioTranscriber::startCapture(AudioSource source, EngineCapabilities capabilities) {
    // Remembered past the end of the session: it decides whether the system stream is kept and
    // prepared while idle.
    lastSourceWasMicrophone_ = source.isMicrophone();
    if (source.isMicrophone()) capture_->releasePrepared();
    if (!source.isMicrophone()) {
        event("transcriber.capture.systemAudio.start");
        // No handlers are set on this road because make() has already made this object the
        // capture's delegate.
        co_await capture_->start();
        co_return;
    }
    auto microphone = std::make_shared<MicrophoneCapture>(source.deviceID(), environment_.makeCaptureBackend);
    std::weak_ptr<LiveSystemAudioTranscriber> weak = weak_from_this();
    microphone->onBuffer = [weak](const AudioPCMBuffer& buffer) {
        if (auto self = weak.lock()) self->handle(buffer);
    };
    microphone->onLevel = [weak](double level) {
        if (auto self = weak.lock(); self && self->onLevel) self->onLevel(level);
    };
    microphone->onInterrupted = [weak](const std::string& message) {
        if (auto self = weak.lock()) self->reportFailure("microphone", message);
    };
    microphone->onLostAudio = [weak](double seconds) {
        if (auto self = weak.lock()) self->noteLostAudio("microphone", seconds);
    };
    // Stored before the start is awaited, so a stop or an undo during the wait can find the
    // microphone and end it.
    micCapture_ = microphone;
    const auto deviceID = source.deviceID();
    const auto rate = capabilities.preferredCaptureSampleRate;
    event("transcriber.capture.microphone.start",
          {{"deviceID", deviceID ? std::to_string(*deviceID) : std::string("default")},
           {"requestedSampleRate", rate ? nlohmann::json(*rate) : nlohmann::json("native")}});
    // Without a preferred rate the microphone gets an empty value, logged above as native.
    co_await microphone->start(rate);
}

// Sets the recogniser's clock, publishes the recogniser and empties the backlog into it, in that
// order, so the clock is right before the first buffer arrives.
void LiveSystemAudioTranscriber::handOnHeldAudio(const std::shared_ptr<AudioTranscriber>& transcriber,
                                                 std::optional<double> recordingStartedAt) {
    // Audio dropped for the backlog's bound was recorded but never reaches the recogniser: its clock starts after it.
    const double dropped = backlog_.droppedSeconds();
    if (recordingStartedAt) {
        // With a recording requested at 1000.0 and 2.5 seconds dropped, the recogniser's first
        // sample belongs at 1002.5 on the recording's clock.
        transcriber->setAudioStartTime(*recordingStartedAt + dropped);
    } else if (const auto captured = backlog_.firstCapturedAt()) {
        transcriber->setAudioStartTime(*captured);
    }
    if (dropped > 0) event("transcriber.heldAudio.dropped", {{"seconds", dropped}}, true);
    {
        std::lock_guard lock(transcriberLock_);
        // The slot is filled before the backlog is let go. Once the hold ends, handle() turns to
        // transcriber_, and an empty slot would lose those buffers.
        transcriber_ = transcriber;
    }
    double handedOn = 0;
    // New buffers can be held while earlier ones are being appended, so the loop goes on until a
    // take comes back empty. This keeps the audio in order ahead of what handle() then passes
    // directly.
    for (auto held = backlog_.takeOrRelease(); !held.empty(); held = backlog_.takeOrRelease()) {
        for (const auto& buffer : held) {
            handedOn += buffer.duration();
            transcriber->append(buffer);
        }
    }
    event("transcriber.heldAudio.handedOn", {{"seconds", handedOn}});
}

// The recogniser is passed in because start() has not yet put it in transcriber_ when this runs,
// so it could not be found there.
Task<void> LiveSystemAudioTranscriber::undoStart(std::shared_ptr<AudioTranscriber> transcriber) {
    backlog_.clear();
    transcriber->stop();
    {
        std::lock_guard lock(transcriberLock_);
        transcriber_.reset();
    }
    // The capture first, then the recording is closed with everything it heard: what was said before the failure
    // stays a recording of its own (one that heard nothing, or only digital silence, is discarded by the recorder).
    co_await stopCaptures();
    co_await recorder_->finishAndStop(AudioSessionRecorder::Silence::discard);
}

// Ends the session without waiting. The recogniser and recorder are told to stop here, while
// releasing the capture is left to a spawned task.
void LiveSystemAudioTranscriber::stop() {
    sequence_.check();
    event("transcriber.stop.request");
    backlog_.clear();
    if (auto transcriber = takeTranscriber()) transcriber->stop();
    recorder_->stop();
    // The teardown runs later; it is bound to the captures of this moment, so a start issued before it runs keeps
    // the capture it started.
    std::erase_if(captureTeardowns_, [](const TaskHandle<void>& teardown) { return teardown.isDone(); });
    // The generation is copied and the microphone moved out now, not when the task runs. A start
    // in between can thus store its own microphone without this teardown stopping it.
    captureTeardowns_.push_back(spawn(environment_.mainExecutor, deferredCaptureTeardown(weak_from_this(), captureGeneration_,
                                                                                       std::exchange(micCapture_, nullptr))));
}

// Takes a weak pointer so that a waiting teardown does not keep the object alive, and owns the
// microphone so that it is stopped even if the object is gone.
Task<void> LiveSystemAudioTranscriber::deferredCaptureTeardown(std::weak_ptr<LiveSystemAudioTranscriber> weakSelf,
                                                               std::uint64_t captureGeneration,
                                                               std::shared_ptr<MicrophoneCapture> microphone) {
    // If stop() saw generation 4 and a start has since made it 5, the system capture now belongs
    // to the new session and is left alone.
    if (auto self = weakSelf.lock(); self && self->captureGeneration_ == captureGeneration) {
        self->stopSystemAudioCapture();
        if (self->environment_.prepareSystemAudioWhileIdle && !self->lastSourceWasMicrophone_) {
            // `self` holds the object through this wait. A start waiting for the teardown thereby
            // waits for the preparation too.
            co_await self->capture_->prepare();
        }
    }
    if (microphone) co_await microphone->stop();
}

// Ends the session in order, waiting for the capture, the recogniser and the recorder in turn, so
// that the last words are recognised and the file is complete on return.
Task<void> LiveSystemAudioTranscriber::finishDrainingAndStop() {
    sequence_.check();
    const double startedAt = environment_.clock.monotonicNow();
    auto elapsed = [this, startedAt] { return elapsedMS(startedAt, environment_.clock.monotonicNow()); };
    event("transcriber.finishDraining.start");

    // The capture stops first, so the recogniser drains through the true end of input and the file is closed
    // after the last buffer was queued.
    co_await awaitCaptureTeardowns();
    // Earlier teardowns were awaited just before, so the captures are not stopped while an older
    // release is still running.
    co_await stopCaptures();
    event("transcriber.finishDraining.captureStopped", {{"elapsedMS", elapsed()}});

    // The recogniser bounds its own drain.
    if (auto transcriber = readTranscriber()) co_await transcriber->finishDrainingAndStop();
    event("transcriber.finishDraining.engineStopped", {{"elapsedMS", elapsed()}});

    const auto recording = co_await recorder_->finishAndStop();
    event("transcriber.finishDraining.done",
          {{"elapsedMS", elapsed()},
           {"recordingID", recording ? recording->id.uuidString() : std::string()},
           {"byteCount", recording ? recording->byteCount : std::int64_t{0}}});
    // Comes last, so readying the stream for the next session does not overlap with closing this
    // one.
    prepareNextCapture();
}

// Replaces the recogniser during a session, using the settings of this moment. The old one stays
// in the slot and goes on receiving audio until the new one has started, so a failed start leaves
// the session as it was.
Task<void> LiveSystemAudioTranscriber::swapEngine() {
    sequence_.check();
    auto configured = makeConfiguredTranscriber(environment_.settings());
    std::exception_ptr failure;
    try {
        co_await configured.transcriber->start(configured.localeIdentifier);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Whatever the new recogniser began before failing is ended here; the running one stays.
        configured.transcriber->stop();
        std::rethrow_exception(failure);
    }
    std::shared_ptr<AudioTranscriber> previous;
    {
        std::lock_guard lock(transcriberLock_);
        // The exchange is a single step under the lock, so each buffer goes to either the old
        // recogniser or the new one. The old one is stopped after the lock is released, so
        // handle() does not wait on it.
        previous = std::exchange(transcriber_, configured.transcriber);
    }
    if (previous) previous->stop();
}

// Common road for buffers from both sources.
void LiveSystemAudioTranscriber::handle(const AudioPCMBuffer& buffer) {
    const double rate = buffer.format().sampleRate;
    bool rateChanged = false;
    {
        std::lock_guard lock(perfLock_);
        perfAudioBufferCount_ += 1;
        if (rate != reportedAudioSampleRate_) {
            reportedAudioSampleRate_ = rate;
            perfAudioBufferInfoEvents_ += 1;
            rateChanged = true;
        }
    }
    // The handler runs outside the lock, so it may call back into perfStats(), which takes the
    // same lock.
    if (rateChanged && onAudioBufferInfo) onAudioBufferInfo(rate);
    // The recorder first: it receives every buffer, also while no recogniser is in place.
    recorder_->append(buffer);
    // The buffer has just ended, so its beginning lies one duration back: 0.1 seconds arriving at
    // 50.0 began at 49.9. A true result means the backlog kept the buffer, and handOnHeldAudio()
    // will deliver it in its turn.
    if (backlog_.offer(buffer, environment_.clock.wallNow() - buffer.duration())) return;
    if (auto transcriber = readTranscriber()) transcriber->append(buffer);
}

void LiveSystemAudioTranscriber::systemAudioCaptureDidOutput(SystemAudioCapture&, const AudioPCMBuffer& buffer) {
    bool latch = false;
    {
        std::lock_guard lock(perfLock_);
        // Only the first buffer of a session sets the mark, since endPreviousSession() clears it.
        // Audio arriving at all is taken as the sign that access was granted.
        if (!didLatchSystemAudioPermission_) {
            didLatchSystemAudioPermission_ = true;
            perfSystemAudioPermissionMarkEvents_ += 1;
            latch = true;
        }
    }
    if (latch && environment_.latchSystemAudioGranted) {
        // The function is copied into the posted task, so the task does not depend on this object
        // still being there when it runs.
        auto latchGranted = environment_.latchSystemAudioGranted;
        environment_.mainExecutor.post([latchGranted] { latchGranted(); });
    }
    handle(buffer);
}

void LiveSystemAudioTranscriber::systemAudioCaptureDidUpdateLevel(SystemAudioCapture&, double level) {
    {
        std::lock_guard lock(perfLock_);
        perfAudioLevelEvents_ += 1;
    }
    if (onLevel) onLevel(level);
}

void LiveSystemAudioTranscriber::systemAudioCaptureDidStartSilent(SystemAudioCapture&) {
    if (onSystemAudioSilent) onSystemAudioSilent();
}

void LiveSystemAudioTranscriber::systemAudioCaptureDidFail(SystemAudioCapture&, const std::string& message) {
    reportFailure("systemAudio", message);
}

void LiveSystemAudioTranscriber::systemAudioCaptureDidLoseAudio(SystemAudioCapture&, double seconds) {
    noteLostAudio("systemAudio", seconds);
}

// The recording keeps its length (zeros stand in for the lost span); the log says where audio went missing.
void LiveSystemAudioTranscriber::noteLostAudio(std::string_view origin, double seconds) {
    double count = 0;
    double total = 0;
    {
        std::lock_guard lock(perfLock_);
        // Count and total are read in the same locked step that raises them, so the logged pair
        // belongs together.
        count = perfCaptureOverruns_ += 1;
        total = perfCaptureLostSeconds_ += seconds;
    }
    recorder_->noteLostAudio(seconds);
    event("capture.overrun", {{"origin", origin}, {"seconds", seconds}, {"count", count}, {"totalSeconds", total}},
          true);
}

// Logs the failure and passes it on, but stops nothing itself; the session keeps running until the
// owner ends it.
void LiveSystemAudioTranscriber::reportFailure(std::string_view origin, const std::string& message) {
    event("transcriber.failure", {{"origin", origin}, {"error", message}}, true);
    if (onFailure) onFailure(message);
}

std::map<std::string, double> LiveSystemAudioTranscriber::wrapperPerfStats() const {
    std::lock_guard lock(perfLock_);
    return {{"audioBufferCount", perfAudioBufferCount_},
            {"audioBufferInfoEvents", perfAudioBufferInfoEvents_},
            {"systemAudioPermissionMarkEvents", perfSystemAudioPermissionMarkEvents_},
            {"audioLevelEvents", perfAudioLevelEvents_}};
}

std::map<std::string, double> LiveSystemAudioTranscriber::perfStats() const {
    auto transcriber = readTranscriber();
    auto stats = transcriber ? transcriber->perfStats() : std::map<std::string, double>{};
    // The wrapper's own numbers are written last and win where the recogniser uses the same key.
    // Without a recogniser they are all there is.
    for (auto& [key, value] : wrapperPerfStats()) stats[key] = value;
    return stats;
}

// The request is dropped when the slot is empty, as it is after stop() and while start() is still
// loading a recogniser.
void LiveSystemAudioTranscriber::requestFinalization(std::string reason) {
    if (auto transcriber = readTranscriber()) transcriber->requestFinalization(std::move(reason));
}

// Acts on the recogniser in place and leaves capture and recorder running; with none in place it
// does nothing.
void LiveSystemAudioTranscriber::resetEngine() {
    if (auto transcriber = readTranscriber()) transcriber->reset();
}

}  // namespace lumenvale
