#pragma once
#include <string>

namespace lumenvale {

// What the session store does once a language preparation has ended.
struct TranslationLanguagePreparationFollowUp {
    enum class Kind {
        surface,             // show `message` on the translation status line
        resume,              // translate the pending sentences, as after any new committed work
        continueUnprepared,  // run the queue for the pair anyway: its own failures escalate if the problem stays
        none,
    };

    Kind kind = Kind::none;
    std::string message;  // surface

    friend bool operator==(const TranslationLanguagePreparationFollowUp&,
                           const TranslationLanguagePreparationFollowUp&) = default;
};

}  // namespace lumenvale
