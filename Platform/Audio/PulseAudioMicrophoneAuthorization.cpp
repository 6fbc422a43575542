#include "Platform/Audio/PulseAudioMicrophoneAuthorization.hpp"

#include <pulse/def.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Runtime/Tasks/Offload.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"

namespace lumenvale {
namespace {

// The server's own refusals; every other failure leaves the question open.
AuthorizationStatus verdictOf(int status) {
    return status == PA_ERR_ACCESS || status == PA_ERR_AUTHKEY ? AuthorizationStatus::denied
                                                                : AuthorizationStatus::notDetermined;
}

// The default source when it is an input, else the first input in the server's order.
std::optional<AudioSourceInfo> chooseInput(const AudioServerInfo& server, const std::vector<AudioSourceInfo>& sources) {
    const auto isDefaultInput = [&](const AudioSourceInfo& s) { return !s.isMonitor && s.name == server.defaultSourceName; };
    auto found = std::find_if(sources.begin(), sources.end(), isDefaultInput);
    if (found == sources.end()) found = std::find_if(sources.begin(), sources.end(), [](const auto& s) { return !s.isMonitor; });
    if (found == sources.end()) return std::nullopt;
    return *found;
}

AuthorizationStatus attempt(AudioCaptureBackend& backend) {
    if (const int status = backend.connect(); status != 0) return verdictOf(status);
    AudioServerInfo server;
    if (const int status = backend.serverInfo(server); status != 0) return verdictOf(status);
    std::vector<AudioSourceInfo> sources;
    if (const int status = backend.sources(sources); status != 0) return verdictOf(status);
    const auto input = chooseInput(server, sources);
    if (!input) return AuthorizationStatus::notDetermined;
    // The server converts to whatever is asked; a small mono stream is enough to be accepted or refused.
    if (const int status = backend.createStream("Lumenvale Microphone Check", {16000, 1}, 0); status != 0)
        return verdictOf(status);
    if (const int status = backend.connectStream(input->name, [](AudioPCMBuffer&&) {}); status != 0)
        return verdictOf(status);
    if (const int status = backend.startStream(); status != 0) return verdictOf(status);
    return AuthorizationStatus::authorized;
}

}  // namespace

PulseAudioMicrophoneAuthorization::PulseAudioMicrophoneAuthorization()
    : PulseAudioMicrophoneAuthorization(PulseAudioCaptureBackend::factory()) {}

PulseAudioMicrophoneAuthorization::PulseAudioMicrophoneAuthorization(AudioCaptureBackendFactory makeBackend)
    : makeBackend_(std::move(makeBackend)),
      lastAnswer_(std::make_shared<std::atomic<AuthorizationStatus>>(AuthorizationStatus::notDetermined)) {}

AuthorizationStatus PulseAudioMicrophoneAuthorization::authorizationStatus() const { return lastAnswer_->load(); }

AuthorizationStatus PulseAudioMicrophoneAuthorization::check(AudioCaptureBackend& backend) {
    const AuthorizationStatus answer = attempt(backend);
    // Each undo step is harmless when its step never happened.
    backend.stopStream();
    backend.disconnectStream();
    backend.releaseStream();
    backend.disconnect();
    return answer;
}

Task<AuthorizationStatus> PulseAudioMicrophoneAuthorization::requestAccess() {
    // The worker keeps what it needs, so the answer is recorded even when the asking task is gone. (Named, not a
    // temporary in the co_await: GCC 12 destroys such temporaries twice.)
    auto work = [makeBackend = makeBackend_, lastAnswer = lastAnswer_] {
        auto backend = makeBackend();
        const AuthorizationStatus answer = check(*backend);
        // An unsettled check keeps what an earlier one found.
        if (answer != AuthorizationStatus::notDetermined) lastAnswer->store(answer);
        return answer;
    };
    co_return co_await offload(std::move(work));
}

}  // namespace lumenvale
