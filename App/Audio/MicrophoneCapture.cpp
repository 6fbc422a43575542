#include "App/Audio/MicrophoneCapture.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "App/Audio/AudioInputDevices.hpp"
#include "App/Audio/MicrophoneCaptureError.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"

namespace lumenvale {
namespace {

// The server's answer when no source has the chosen device number.
constexpr int noSuchDevice = 5;

// A failure of the sound server itself, reported as the server reports it.
MicrophoneCaptureError serverError(const AudioCaptureBackend& backend, int status) {
    return {"PulseAudio", status, backend.errorText(status)};
}

}  // namespace

MicrophoneCapture::MicrophoneCapture(std::optional<std::uint32_t> deviceID)
    : MicrophoneCapture(deviceID, PulseAudioCaptureBackend::factory()) {}

MicrophoneCapture::MicrophoneCapture(std::optional<std::uint32_t> deviceID, AudioCaptureBackendFactory makeBackend)
    : deviceID_(deviceID), makeBackend_(std::move(makeBackend)) {}

MicrophoneCapture::~MicrophoneCapture() {
    stopBlocking();
    tapQueue_.close();
}

Task<void> MicrophoneCapture::start(std::optional<int> sampleRate) {
    auto startSteps = [this, sampleRate] { startBlocking(sampleRate); };
    co_await offload(std::move(startSteps));
}

Task<void> MicrophoneCapture::stop() {
    auto stopSteps = [this] { stopBlocking(); };
    co_await offload(std::move(stopSteps));
}

void MicrophoneCapture::startBlocking(std::optional<int> sampleRate) {
    stopBlocking();
    auto backend = makeBackend_();
    if (int status = backend->connect()) throw serverError(*backend, status);

    // 1. The device: the chosen one, or the server's default input (a monitor is not a microphone).
    std::string sourceName;
    if (deviceID_) {
        std::vector<AudioSourceInfo> sources;
        if (int status = backend->sources(sources)) throw MicrophoneCaptureError::deviceSelectionFailed(status);
        auto source = AudioInputDevices::inputSource(sources, *deviceID_);
        if (!source) throw MicrophoneCaptureError::deviceSelectionFailed(noSuchDevice);
        sourceName = source->name;
    } else {
        AudioServerInfo info;
        if (backend->serverInfo(info) != 0 || info.defaultSourceName.empty())
            throw MicrophoneCaptureError::deviceUnavailable();
        sourceName = info.defaultSourceName;
    }

    // 2. Its format.
    AudioSourceInfo source;
    if (backend->sourceInfo(sourceName, source) != 0 || source.isMonitor || !(source.format.sampleRate > 0))
        throw MicrophoneCaptureError::deviceUnavailable();

    // 3. The optional conversion to float mono at the requested rate, done by the server.
    AudioFormat streamFormat = source.format;
    std::size_t frames = tapFrames;
    if (sampleRate) {
        const AudioFormat target{static_cast<double>(*sampleRate), 1};
        if (!backend->supportsFormat(target)) throw MicrophoneCaptureError::outputFormatUnusable();
        streamFormat = target;
        // What one 2048-frame tap of the device becomes at the requested rate.
        frames = std::max<std::size_t>(
            1, static_cast<std::size_t>(std::floor(tapFrames * target.sampleRate / source.format.sampleRate)));
    }

    // 4. The tap and 5. the start.
    if (int status = backend->createStream("Lumenvale Microphone", streamFormat, frames))
        throw serverError(*backend, status);
    backend->setStreamLostHandler([this, server = backend.get()](int status) {
        std::string message = MicrophoneCaptureError::interrupted(status, server->errorText(status)).what();
        tapQueue_.post([this, message = std::move(message)] {
            if (onInterrupted) onInterrupted(message);
        });
    });
    backend->setOverrunHandler([this, rate = streamFormat.sampleRate](std::size_t frames) {
        tapQueue_.post([this, seconds = static_cast<double>(frames) / rate] {
            if (onLostAudio) onLostAudio(seconds);
        });
    });
    if (int status = backend->connectStream(sourceName, [this](AudioPCMBuffer&& buffer) {
            tapQueue_.post([this, buffer = std::move(buffer)] { process(buffer); });
        }))
        throw serverError(*backend, status);
    if (int status = backend->startStream()) throw serverError(*backend, status);

    backend_ = std::move(backend);
}

void MicrophoneCapture::stopBlocking() {
    if (!backend_) return;
    backend_->stopStream();
    backend_->disconnectStream();
    backend_->releaseStream();
    backend_->disconnect();
    backend_.reset();
    // Everything captured before the stream stopped is handed on before stop() returns.
    tapQueue_.sync([] {});
}

void MicrophoneCapture::process(const AudioPCMBuffer& buffer) {
    // A buffer that holds nothing is dropped without counting.
    if (buffer.frameLength() == 0) return;
    if (onBuffer) onBuffer(buffer);
    ++levelTick_;
    if (levelTick_ % levelInterval == 0) {
        if (auto level = rms(buffer); level && onLevel) onLevel(*level);
    }
}

std::optional<double> MicrophoneCapture::rms(const AudioPCMBuffer& buffer) {
    if (buffer.format().channelCount <= 0 || buffer.frameLength() == 0) return std::nullopt;
    double sum = 0;
    for (float sample : buffer.channel(0)) sum += static_cast<double>(sample) * sample;
    const double value = std::sqrt(sum / static_cast<double>(buffer.frameLength()));
    return std::min(6.0 * value, 1.0);
}

}  // namespace lumenvale
