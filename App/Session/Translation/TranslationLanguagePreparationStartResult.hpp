#pragma once

namespace lumenvale {

// What asking the live runtime to prepare a language pair did.
enum class TranslationLanguagePreparationStartResult { started, alreadyPreparing, alreadyPrepared };

}  // namespace lumenvale
