#pragma once
#include <optional>
#include <string_view>

namespace lumenvale {

// Whether a language pair can be translated on this device.
enum class TranslationAvailabilityStatus {
    installed,    // translatable now
    supported,    // translatable once its language resources are prepared
    unsupported,  // not translatable
};

std::string_view toString(TranslationAvailabilityStatus status);
// Exact raw values only ("installed", not "Installed").
std::optional<TranslationAvailabilityStatus> translationAvailabilityStatusFromString(std::string_view raw);

}  // namespace lumenvale
