#pragma once
#include <functional>
#include <string>

#include "App/Session/Translation/LiveTranslationRuntime.hpp"
#include "App/Session/Translation/LiveTranslationSettingsSnapshot.hpp"
#include "App/Session/Translation/TranslationRunContext.hpp"
#include "Core/Diagnostics/TranslationObservation.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// Translates one preview candidate on the main executor. After every suspension the attempt goes on only while its
// request is still the runtime's current one and the settings still allow previews; otherwise it ends silently,
// so a superseded or withdrawn preview never shows.
namespace GhostTranslationCandidateProcessor {

struct Callbacks {
    std::function<void(const TranslationObservation&)> append;
    std::function<void(const std::string&)> setGhostTranslationText;
    // The translation settings as they are now, from the session's settings store.
    std::function<LiveTranslationSettingsSnapshot()> settings;
};

Task<void> process(std::string candidate, TranslationRunContext context, Uuid requestID,
                   LiveTranslationRuntime& runtime, Callbacks callbacks);

}  // namespace GhostTranslationCandidateProcessor

}  // namespace lumenvale
