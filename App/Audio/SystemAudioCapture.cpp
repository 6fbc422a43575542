#include "App/Audio/SystemAudioCapture.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "App/Audio/SystemAudioCaptureError.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Log/LumenvaleLogger.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"

namespace lumenvale {
namespace {
// The server's answer for "no such entity", used when it names no default output.
constexpr int noEntity = 5;
}  // namespace

SystemAudioCapture::SystemAudioCapture(Executor& mainExecutor, TimerService& mainTimers)
    : SystemAudioCapture(mainExecutor, mainTimers, PulseAudioCaptureBackend::factory()) {}

SystemAudioCapture::SystemAudioCapture(Executor& mainExecutor, TimerService& mainTimers,
                                       AudioCaptureBackendFactory makeBackend)
    : mainExecutor_(mainExecutor), mainTimers_(mainTimers), makeBackend_(std::move(makeBackend)) {}

SystemAudioCapture::~SystemAudioCapture() {
    cancelRepreparation();
    stopSync();
    if (prepared_) releaseBlocking(*prepared_->backend);
    liveness_.invalidate();
}

void SystemAudioCapture::setDelegate(std::weak_ptr<SystemAudioCaptureDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<SystemAudioCaptureDelegate> SystemAudioCapture::delegate() const {
    std::lock_guard lock(delegateMutex_);
    return delegate_.lock();
}

Task<void> SystemAudioCapture::start() {
    sequence_.check();
    stopSync();
    // The start walks every step itself when nothing is prepared.
    cancelRepreparation();
    const std::uint64_t generation = ++generation_;
    auto prepared = std::exchange(prepared_, nullptr);
    auto startSteps = [this, generation, prepared]() -> Started {
        if (prepared) {
            if (auto started = startPreparedBlocking(std::move(*prepared), generation)) return std::move(*started);
        }
        Started fresh = prepareBlocking();
        startStreamBlocking(fresh, generation);
        return fresh;
    };
    Started started = co_await offload(std::move(startSteps));
    backend_ = std::move(started.backend);
    audioFormat_ = started.format;
    runningSinkName_ = std::move(started.sinkName);
    runningState_ = std::move(started.state);
    scheduleSilentStartCheck();
}

Task<void> SystemAudioCapture::prepare() {
    sequence_.check();
    if (backend_ || prepared_ || preparing_) co_return;
    preparing_ = true;
    std::shared_ptr<Started> made;
    auto prepareSteps = [this]() -> std::shared_ptr<Started> {
        try {
            return std::make_shared<Started>(prepareBlocking());
        } catch (const SystemAudioCaptureError&) {
            return nullptr;
        }
    };
    made = co_await offload(std::move(prepareSteps));
    preparing_ = false;
    if (!made) co_return;
    // A start that came meanwhile walked the steps itself.
    if (backend_ || prepared_) {
        releaseBlocking(*made->backend);
        co_return;
    }
    prepared_ = std::move(made);
}

void SystemAudioCapture::releasePrepared() {
    sequence_.check();
    cancelRepreparation();
    if (auto prepared = std::exchange(prepared_, nullptr)) releaseBlocking(*prepared->backend);
}

void SystemAudioCapture::releaseBlocking(AudioCaptureBackend& backend) {
    backend.stopStream();
    backend.disconnectStream();
    backend.releaseStream();
    backend.disconnect();
}

// The first five steps; on a worker. Each failure undoes the steps before it, newest first.
SystemAudioCapture::Started SystemAudioCapture::prepareBlocking() {
    using Kind = SystemAudioCaptureError::Kind;
    auto backend = makeBackend_();

    // Every failure carries the server's own text for its status.
    const auto failure = [&backend](Kind kind, int status) {
        return SystemAudioCaptureError(kind, status, backend->errorText(status));
    };

    // The "tap": a connection to the server.
    if (int status = backend->connect()) throw failure(Kind::failedToCreateTap, status);

    // Its identity: the default output, whose mix is what the computer plays.
    AudioServerInfo server;
    int status = backend->serverInfo(server);
    if (status == 0 && server.defaultSinkName.empty()) status = noEntity;
    if (status != 0) {
        backend->disconnect();
        throw failure(Kind::failedToReadTapUID, status);
    }

    // Its format: the output's monitor at the output's rate, mixed down to one channel.
    AudioSinkInfo sink;
    if (int status = backend->sinkInfo(server.defaultSinkName, sink)) {
        backend->disconnect();
        throw failure(Kind::failedToReadTapFormat, status);
    }
    const AudioFormat format{sink.format.sampleRate, 1};
    if (sink.monitorSourceName.empty() || !backend->supportsFormat(format)) {
        backend->disconnect();
        throw SystemAudioCaptureError(Kind::unsupportedTapFormat);
    }

    // The "aggregate device": the record stream.
    if (int status = backend->createStream("Lumenvale System Audio", format, framesPerBuffer)) {
        backend->disconnect();
        throw failure(Kind::failedToCreateAggregateDevice, status);
    }

    // The "IOProc": the stream attached to the monitor, paused. Its buffers belong to the start that lets it go.
    auto state = std::make_shared<StreamState>();
    auto onBuffer = [this, state](AudioPCMBuffer&& buffer) { handleInput(buffer, state->generation.load()); };
    // A server that goes away mid-capture ends it; the delegate hears so after the buffers before, on the same thread.
    // A paused stream it drops is only marked, for the start to leave alone.
    backend->setStreamLostHandler([this, state, server = backend.get()](int status) {
        state->lost = true;
        if (!state->started) {
            postIfAlive(mainExecutor_, liveness_.token(), [this, state] { preparedStreamLost(state); });
            return;
        }
        const std::string message =
            SystemAudioCaptureError(Kind::interrupted, status, server->errorText(status)).what();
        if (auto delegate = this->delegate()) delegate->systemAudioCaptureDidFail(*this, message);
    });
    backend->setOverrunHandler([this, rate = format.sampleRate](std::size_t frames) {
        if (auto delegate = this->delegate())
            delegate->systemAudioCaptureDidLoseAudio(*this, static_cast<double>(frames) / rate);
    });
    if (int status = backend->connectStream(sink.monitorSourceName, std::move(onBuffer))) {
        backend->releaseStream();
        backend->disconnect();
        throw failure(Kind::failedToCreateIOProc, status);
    }
    return {std::move(backend), format, server.defaultSinkName, std::move(state)};
}

void SystemAudioCapture::startStreamBlocking(Started& prepared, std::uint64_t generation) {
    prepared.state->generation = generation;
    prepared.state->started = true;
    if (int status = prepared.backend->startStream()) {
        const std::string reason = prepared.backend->errorText(status);
        prepared.backend->disconnectStream();
        prepared.backend->releaseStream();
        prepared.backend->disconnect();
        throw SystemAudioCaptureError(SystemAudioCaptureError::Kind::failedToStartDevice, status, reason);
    }
}

std::optional<SystemAudioCapture::Started> SystemAudioCapture::startPreparedBlocking(Started prepared,
                                                                                    std::uint64_t generation) {
    // The stream listens to the output that was the default when it was made: it must still be.
    AudioServerInfo server;
    const bool usable = !prepared.state->lost && prepared.backend->serverInfo(server) == 0 &&
                        server.defaultSinkName == prepared.sinkName;
    if (usable) {
        prepared.state->generation = generation;
        prepared.state->started = true;
        if (prepared.backend->startStream() == 0) return prepared;
        prepared.state->started = false;
    }
    releaseBlocking(*prepared.backend);
    return std::nullopt;
}

void SystemAudioCapture::stopSync() {
    sequence_.check();
    if (silentStartCheck_) {
        silentStartCheck_->cancel();
        silentStartCheck_.reset();
    }
    if (backend_) {
        releaseBlocking(*backend_);
        backend_.reset();
    }
    runningState_.reset();
    audioFormat_.reset();
    // No buffer is being handled any more.
    sampleCount_ = 0;
}

void SystemAudioCapture::stopKeepingStream() {
    sequence_.check();
    if (backend_ && !prepared_ && !runningState_->lost) {
        // Buffers the server still sends before the pause are not this session's any more.
        runningState_->started = false;
        backend_->stopStream();
        if (!runningState_->lost) {
            prepared_ = std::make_shared<Started>(
                Started{std::move(backend_), *audioFormat_, std::move(runningSinkName_), runningState_});
        }
    }
    stopSync();
}

void SystemAudioCapture::preparedStreamLost(const std::shared_ptr<StreamState>& state) {
    sequence_.check();
    // Only the stream still waiting paused; one a start took meanwhile reports its own loss.
    if (!prepared_ || prepared_->state != state || state->started) return;
    releaseBlocking(*std::exchange(prepared_, nullptr)->backend);
    LumenvaleLog::capture().notice("the sound server dropped the paused system-audio stream; preparing it again");
    repreparationDelay_ = firstRepreparationDelaySeconds;
    repreparationWanted_ = true;
    scheduleRepreparation();
}

void SystemAudioCapture::scheduleRepreparation() {
    if (repreparationTimer_) repreparationTimer_->cancel();
    repreparationTimer_ = mainTimers_.after(repreparationDelay_, [this, alive = liveness_.token()] {
        postIfAlive(mainExecutor_, alive, [this] {
            repreparationTimer_.reset();
            if (repreparation_.isDone() || !repreparation_.isValid()) repreparation_ = spawn(mainExecutor_, reprepare());
        });
    });
}

void SystemAudioCapture::cancelRepreparation() {
    if (repreparationTimer_) {
        repreparationTimer_->cancel();
        repreparationTimer_.reset();
    }
    repreparationWanted_ = false;
}

Task<void> SystemAudioCapture::reprepare() {
    // A session that started meanwhile, or an owner that let the stream go, wants none.
    if (!repreparationWanted_ || backend_ || prepared_) co_return;
    const std::uint64_t generation = generation_;
    co_await prepare();
    // A start meanwhile has its own stream; an owner that let the stream go meanwhile wants this one gone too.
    if (generation_ != generation) co_return;
    if (!repreparationWanted_) {
        releasePrepared();
        co_return;
    }
    if (prepared_) {
        repreparationWanted_ = false;
        LumenvaleLog::capture().notice("the paused system-audio stream is prepared again on the sound server");
        co_return;
    }
    // No server yet: wait longer each time, never spinning while none exists.
    repreparationDelay_ = std::min(repreparationDelay_ * 2, longestRepreparationDelaySeconds);
    scheduleRepreparation();
}

Task<void> SystemAudioCapture::awaitRepreparation() {
    while (repreparation_.isValid() && !repreparation_.isDone()) co_await repreparation_.value();
}

void SystemAudioCapture::scheduleSilentStartCheck() {
    if (silentStartCheck_) silentStartCheck_->cancel();
    const std::uint64_t generation = generation_;
    silentStartCheck_ = mainTimers_.after(silentStartTimeoutSeconds, [this, alive = liveness_.token(), generation] {
        if (!alive.isAlive() || sampleCount_ != 0) return;
        postIfAlive(mainExecutor_, alive, [this, generation] {
            // A check that raced with a stop or a newer start says nothing.
            if (generation_ != generation || !backend_ || sampleCount_ != 0) return;
            silentStartCheck_.reset();
            if (auto delegate = this->delegate()) delegate->systemAudioCaptureDidStartSilent(*this);
        });
    });
}

void SystemAudioCapture::handleInput(const AudioPCMBuffer& buffer, std::uint64_t generation) {
    if (buffer.frameLength() == 0) return;
    const long long count = ++sampleCount_;
    if (count == 1) {
        postIfAlive(mainExecutor_, liveness_.token(), [this, generation] {
            if (generation_ != generation || !silentStartCheck_) return;
            silentStartCheck_->cancel();
            silentStartCheck_.reset();
        });
    }
    auto delegate = this->delegate();
    if (delegate) delegate->systemAudioCaptureDidOutput(*this, buffer);
    if (count == 1 || count % levelInterval == 0) {
        const double level = audioLevel(buffer);
        // Silence listened to for hours would otherwise wake the main thread a dozen times a second to hear
        // nothing new; the first report of each start always goes out.
        const bool zero = level == 0.0;
        if (count == 1 || !(zero && lastLevelWasZero_)) {
            lastLevelWasZero_ = zero;
            if (delegate) delegate->systemAudioCaptureDidUpdateLevel(*this, level);
        }
    }
}

double SystemAudioCapture::audioLevel(const AudioPCMBuffer& buffer) {
    const std::size_t frames = buffer.frameLength();
    const int channels = buffer.format().channelCount;
    if (frames == 0 || channels <= 0) return 0;
    double sum = 0;
    for (int c = 0; c < channels; ++c)
        for (float sample : buffer.channel(c)) sum += static_cast<double>(sample) * sample;
    const double count = static_cast<double>(channels) * static_cast<double>(frames);
    const double rms = std::max(std::sqrt(sum / count), 1e-6);
    return std::clamp((20.0 * std::log10(rms) + 60.0) / 60.0, 0.0, 1.0);
}

}  // namespace lumenvale
