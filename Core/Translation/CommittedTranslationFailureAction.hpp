#pragma once
#include <string_view>

namespace lumenvale {

// The reaction to one committed translation failure, from mildest to strongest. Raw values equal the case names.
enum class CommittedTranslationFailureAction { continueSilently, rebuildLanguagePair, surfaceWarning, surfaceImmediately };

std::string_view toString(CommittedTranslationFailureAction action);

}  // namespace lumenvale
