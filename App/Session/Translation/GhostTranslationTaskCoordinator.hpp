#pragma once
#include <functional>
#include <string>

#include "App/Session/Translation/LiveTranslationRuntime.hpp"
#include "App/Session/Translation/TranslationRunContext.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// Starts the preview translation of one candidate as the runtime's preview task for the given request.
namespace GhostTranslationTaskCoordinator {

void start(LiveTranslationRuntime& runtime, const Uuid& requestID, std::string candidate,
           TranslationRunContext context, std::function<Task<void>(std::string, TranslationRunContext)> process);

}  // namespace GhostTranslationTaskCoordinator

}  // namespace lumenvale
