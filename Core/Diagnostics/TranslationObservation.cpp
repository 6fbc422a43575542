/*
 * Spells the phase and scope of a translation observation as fixed words, with a fallback instead
 * of an error.
 */
#include "Core/Diagnostics/TranslationObservation.hpp"

namespace lumenvale {

std::string_view toString(TranslationObservation::Phase phase) {
    switch (phase) {
        case TranslationObservation::Phase::start: return "start";
        case TranslationObservation::Phase::success: return "success";
        case TranslationObservation::Phase::failure: return "failure";
    }
    // Reached only for a value outside the enumerators.
    return "start";
}

std::string_view toString(TranslationObservation::Scope scope) {
    return scope == TranslationObservation::Scope::ghost ? "ghost" : "committed";
}

}  // namespace lumenvale
