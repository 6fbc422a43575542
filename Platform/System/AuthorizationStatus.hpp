#pragma once

namespace lumenvale {

// What the platform answers about one of its authorisations (speech recognition, microphone access).
enum class AuthorizationStatus { notDetermined, denied, restricted, authorized };

}  // namespace lumenvale
