#pragma once
#include <string>

#include "App/Session/Translation/LiveTranslationRuntime.hpp"
#include "App/Session/Translation/LiveTranslationSettingsSnapshot.hpp"
#include "App/Session/Translation/TranslationRunContext.hpp"

namespace lumenvale {

// Decides before a committed translation run whether it can run with the current settings.
namespace CommittedTranslationRunPreparer {

struct Result {
    enum class Kind { ready, blocked, skipped };

    Kind kind = Kind::skipped;
    TranslationRunContext context;         // ready
    std::string translationStatusMessage;  // blocked
    std::string statusMessage;             // blocked

    friend bool operator==(const Result&, const Result&) = default;
};

// Makes the runtime's translator when the run needs one and it has none.
Result prepare(LiveTranslationRuntime& runtime, const LiveTranslationSettingsSnapshot& settings);

}  // namespace CommittedTranslationRunPreparer

}  // namespace lumenvale
