/*
 * Reduces the microphone and speech recognition checks to one optional error: an empty result lets
 * the caller go on, and the first refusal ends the coroutine. The speech status is read once, and
 * only an undecided one leads to a request, whose callback answer is awaited in place. Speech
 * refusals and a newly given grant are latched into the manager from here; the microphone branch
 * latches nothing itself.
 */
#include "App/Session/Control/RecognitionPermissionGate.hpp"

#include <functional>
#include <utility>

#include "Core/Runtime/Tasks/AwaitCompletion.hpp"

namespace lumenvale::RecognitionPermissionGate {

// `permissions` is held by reference across the awaits, so the manager must outlive the task;
// `source` is a copy of the task's own.
Task<std::optional<RecognitionPermissionError>> requestRequiredPermissions(PermissionsManager& permissions,
                                                                          AudioSource source,
                                                                          std::string /*recognitionOptionID*/) {
    using Status = PermissionsManager::Status;
    using Code = RecognitionPermissionError::Code;

    // The microphone first: when it is refused, speech is not looked at.
    if (source.isMicrophone()) {
        const bool granted = co_await permissions.requestMicrophone();
        if (!granted) co_return RecognitionPermissionError(Code::microphoneDenied);
    }

    SpeechRecognitionAuthorization& speech = permissions.speechRecognition();
    switch (speech.authorizationStatus()) {
        case AuthorizationStatus::denied:
        case AuthorizationStatus::restricted:
            // A refusal settled earlier is latched too, though nobody was asked this time;
            // `restricted` is recorded as plain `denied`.
            permissions.latch(&PermissionsManager::speech, PermissionsManager::speechKey, Status::denied);
            co_return RecognitionPermissionError(Code::speechRecognitionDenied);
        case AuthorizationStatus::notDetermined: {
            // The answer may come on any thread; the latch waits until the task is back on its executor.
            std::function<void(std::function<void(AuthorizationStatus)>)> ask = [&speech](auto deliver) {
                speech.requestAuthorization(std::move(deliver));
            };
            const AuthorizationStatus answer = co_await awaitCompletion<AuthorizationStatus>(std::move(ask));
            // Only `authorized` counts as a grant: any other answer falls through to the refusal
            // below.
            if (answer == AuthorizationStatus::authorized) {
                permissions.latch(&PermissionsManager::speech, PermissionsManager::speechKey, Status::granted);
                co_return std::nullopt;
            }
            permissions.latch(&PermissionsManager::speech, PermissionsManager::speechKey, Status::denied);
            co_return RecognitionPermissionError(Code::speechRecognitionDenied);
        }
        // Already authorized: nothing is asked or latched, and the empty result follows.
        case AuthorizationStatus::authorized:
            break;
    }
    co_return std::nullopt;
}

}  // namespace lumenvale::RecognitionPermissionGate
