#pragma once
#include <any>
#include <optional>
#include <string>

namespace lumenvale {

// What a "showHudToast" notification may carry: a symbol, an optional text beside it and how long it stays up.
struct HudToastPayload {
    std::string iconName;
    std::optional<std::string> message;
    double duration = 1.0;

    // The toast a notification's payload asks for: a HudToastPayload as it is, a plain symbol name (std::string)
    // as that symbol without a message for 1 s, anything else none.
    static std::optional<HudToastPayload> from(const std::any& payload);

    friend bool operator==(const HudToastPayload&, const HudToastPayload&) = default;
};

}  // namespace lumenvale
