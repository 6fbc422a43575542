#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/System/SystemSettingsOpener.hpp"

namespace lumenvale {

// The desktop has no privacy pages; what a user can change about recording lives in the PulseAudio volume
// control. The microphone and speech-recognition pages open its input devices, the screen-capture page (system
// audio) its recording streams. Every other address, and every desktop without pavucontrol, opens nothing: an address is never handed
// to a generic URL opener.
class PavucontrolSettingsOpener final : public SystemSettingsOpener {
public:
    static constexpr std::string_view program = "pavucontrol";

    // The argument vector for an address, or nothing when the volume control has no page for it.
    static std::optional<std::vector<std::string>> argumentsFor(std::string_view address);

    // Starts the volume control (looked up in PATH) in a session of its own; false when it is not installed or
    // the address has no page.
    bool open(std::string_view address) override;
};

}  // namespace lumenvale
