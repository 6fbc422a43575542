/*
 * Finds out whether system audio can be recorded by opening a short capture of the default sink's
 * monitor and looking at what arrives. run() has build() connect and start the stream, waits out
 * the timeout, turns the two flags of the shared counter into a status, and takes the probe down
 * before it answers. Building and taking down go through offload(). The flags are written by the
 * buffer callback and read by run(), both under the counter's mutex.
 */
#include "App/Audio/SystemAudioPermissionProber.hpp"

#include <memory>
#include <mutex>
#include <utility>

#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"

namespace lumenvale {
namespace {

// Shared by the probe and the server's thread.
struct SilentCounter {
    std::mutex lock;
    bool gotBuffer = false;
    bool gotAudio = false;
};

// Builds the probe; nothing (after undoing what was built, newest first) when a step fails.
std::unique_ptr<AudioCaptureBackend> build(const AudioCaptureBackendFactory& makeBackend,
                                           const std::shared_ptr<SilentCounter>& counter) {
    auto backend = makeBackend();
    if (backend->connect() != 0) return nullptr;
    AudioServerInfo server;
    AudioSinkInfo sink;
    // The sink is looked up by the name the server reports, and its monitor is what gets recorded,
    // so a gap anywhere in this chain ends the probe.
    if (backend->serverInfo(server) != 0 || server.defaultSinkName.empty() ||
        backend->sinkInfo(server.defaultSinkName, sink) != 0 || sink.monitorSourceName.empty()) {
        backend->disconnect();
        return nullptr;
    }
    if (backend->createStream("Lumenvale Permission Probe", {sink.format.sampleRate, 1}, 0) != 0) {
        backend->disconnect();
        return nullptr;
    }
    auto onBuffer = [counter](AudioPCMBuffer&& buffer) {
        // 480 mono frames make 480 * 1 * 4 = 1920 bytes. The max keeps a negative channel count
        // from turning into a huge unsigned number.
        const std::size_t bytes =
            buffer.frameLength() * static_cast<std::size_t>(std::max(buffer.format().channelCount, 0)) * sizeof(float);
        std::lock_guard guard(counter->lock);
        counter->gotBuffer = true;
        if (bytes > 0) counter->gotAudio = true;
    };
    if (backend->connectStream(sink.monitorSourceName, std::move(onBuffer)) != 0) {
        // The stream exists but was not connected, so it is only released.
        backend->releaseStream();
        backend->disconnect();
        return nullptr;
    }
    if (backend->startStream() != 0) {
        backend->disconnectStream();
        backend->releaseStream();
        backend->disconnect();
        return nullptr;
    }
    return backend;
}

void tearDown(AudioCaptureBackend& backend) {
    backend.stopStream();
    backend.disconnectStream();
    backend.releaseStream();
    backend.disconnect();
}

}  // namespace

SystemAudioPermissionProber::SystemAudioPermissionProber(TimerService& timers)
    : SystemAudioPermissionProber(timers, PulseAudioCaptureBackend::factory()) {}

SystemAudioPermissionProber::SystemAudioPermissionProber(TimerService& timers, AudioCaptureBackendFactory makeBackend)
    : timers_(timers), makeBackend_(std::move(makeBackend)) {}

Task<PermissionStatus> SystemAudioPermissionProber::run(double timeout) {
    auto counter = std::make_shared<SilentCounter>();
    std::shared_ptr<AudioCaptureBackend> backend;
    auto buildProbe = [makeBackend = makeBackend_, counter] {
        // Shared ownership lets the take-down closure hold the backend while run() keeps its own
        // reference for the cancelled path.
        return std::shared_ptr<AudioCaptureBackend>(build(makeBackend, counter));
    };
    try {
        backend = co_await offload(std::move(buildProbe));
    } catch (const CancellationError&) {
        // Cancelled before the build ran: nothing was built.
        co_return PermissionStatus::unknown;
    }
    // A failed step says nothing certain about permission, so the answer is unknown rather than
    // denied.
    if (!backend) co_return PermissionStatus::unknown;
    try {
        co_await sleepFor(timers_, timeout);
    } catch (const CancellationError&) {
        // A cancelled wait counts as a finished one.
    }
    PermissionStatus status = PermissionStatus::unknown;
    {
        // The stream has not been stopped yet, so a buffer may arrive during this read.
        std::lock_guard guard(counter->lock);
        if (counter->gotBuffer) status = counter->gotAudio ? PermissionStatus::granted : PermissionStatus::denied;
    }
    auto takeDown = [backend] { tearDown(*backend); };
    try {
        co_await offload(std::move(takeDown));
    } catch (const CancellationError&) {
        // A cancelled task may not await any more; take the probe down here.
        tearDown(*backend);
    }
    co_return status;
}

}  // namespace lumenvale
