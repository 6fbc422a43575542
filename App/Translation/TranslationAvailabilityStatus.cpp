/*
 * Converts an availability status to its raw text and back. Parsing compares the input with
 * toString's output, so the spellings are kept in one place.
 */
#include "App/Translation/TranslationAvailabilityStatus.hpp"

namespace lumenvale {

std::string_view toString(TranslationAvailabilityStatus status) {
    switch (status) {
        case TranslationAvailabilityStatus::installed:
            return "installed";
        case TranslationAvailabilityStatus::supported:
            return "supported";
        case TranslationAvailabilityStatus::unsupported:
            return "unsupported";
    }
    return "unsupported";
}

std::optional<TranslationAvailabilityStatus> translationAvailabilityStatusFromString(std::string_view raw) {
    // A new status must join this list as well as the switch above, or its text parses to nothing.
    for (auto status : {TranslationAvailabilityStatus::installed, TranslationAvailabilityStatus::supported,
                        TranslationAvailabilityStatus::unsupported}) {
        if (toString(status) == raw) return status;
    }
    return std::nullopt;
}

}  // namespace lumenvale
