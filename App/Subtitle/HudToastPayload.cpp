/*
 * Picks a toast out of a std::any by its exact stored type, so a const char* symbol name yields
 * none.
 */
#include "App/Subtitle/HudToastPayload.hpp"

namespace lumenvale {

std::optional<HudToastPayload> HudToastPayload::from(const std::any& payload) {
    if (const auto* toast = std::any_cast<HudToastPayload>(&payload)) return *toast;
    if (const auto* icon = std::any_cast<std::string>(&payload)) return HudToastPayload{*icon, std::nullopt, 1.0};
    return std::nullopt;
}

}  // namespace lumenvale
