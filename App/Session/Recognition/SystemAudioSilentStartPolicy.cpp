/*
 * Turns a silent session start into a permission record and an optional warning, in that order, so
 * a microphone session can change the record and still get no text.
 */
#include "App/Session/Recognition/SystemAudioSilentStartPolicy.hpp"

#include "App/Session/Shared/LiveCaptionUserMessages.hpp"

namespace lumenvale::SystemAudioSilentStartPolicy {

std::optional<std::string> warningMessageIfNeeded(PermissionsManager& permissions, const AudioSource& source) {
    if (permissions.systemAudio.get() != PermissionsManager::Status::granted) {
        permissions.latch(&PermissionsManager::systemAudio, PermissionsManager::systemAudioKey,
                          PermissionsManager::Status::denied);
    }
    // Permission plays no part here: system audio already granted still gets the text.
    if (source.isSystemAudio()) return LiveCaptionUserMessages::silentTitle();
    return std::nullopt;
}

}  // namespace lumenvale::SystemAudioSilentStartPolicy
