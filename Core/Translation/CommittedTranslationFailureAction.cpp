/*
 * Names each reaction with a string literal, so the returned view stays valid for the whole run.
 */
#include "Core/Translation/CommittedTranslationFailureAction.hpp"

namespace lumenvale {

std::string_view toString(CommittedTranslationFailureAction action) {
    switch (action) {
        case CommittedTranslationFailureAction::continueSilently: return "continueSilently";
        case CommittedTranslationFailureAction::rebuildLanguagePair: return "rebuildLanguagePair";
        case CommittedTranslationFailureAction::surfaceWarning: return "surfaceWarning";
        case CommittedTranslationFailureAction::surfaceImmediately: return "surfaceImmediately";
    }
    // Reached only by a value that matches none of the enumerators above.
    return "continueSilently";
}

}  // namespace lumenvale
