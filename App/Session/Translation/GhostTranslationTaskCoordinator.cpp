/*
 * Binds the candidate and its context into a closure from which the runtime's ghost task obtains
 * its coroutine; process takes both by value, so it works on its own copies.
 */
#include "App/Session/Translation/GhostTranslationTaskCoordinator.hpp"

namespace lumenvale::GhostTranslationTaskCoordinator {

void start(LiveTranslationRuntime& runtime, const Uuid& requestID, std::string candidate,
           TranslationRunContext context, std::function<Task<void>(std::string, TranslationRunContext)> process) {
    runtime.startGhostTask(requestID, [candidate = std::move(candidate), context = std::move(context),
                                       process = std::move(process)] { return process(candidate, context); });
}

}  // namespace lumenvale::GhostTranslationTaskCoordinator
