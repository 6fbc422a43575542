#pragma once
#include <string>

#include "App/Session/Translation/TranslationLanguagePreparationFollowUp.hpp"
#include "App/Session/Translation/TranslationLanguagePreparationResult.hpp"

namespace lumenvale {

namespace TranslationLanguagePreparationPolicy {

// A prepared pair resumes translation; a pair that cannot be translated, or a failure the user has to act on, is
// shown; any other failure lets translation go on unprepared; a cancelled preparation does nothing.
TranslationLanguagePreparationFollowUp followUp(const TranslationLanguagePreparationResult& result,
                                                const std::string& source, const std::string& target);

}  // namespace TranslationLanguagePreparationPolicy

}  // namespace lumenvale
