#pragma once
#include <functional>
#include <optional>

#include "App/Session/Translation/LiveTranslationRuntime.hpp"
#include "Core/Translation/CommittedTranslationUnit.hpp"

namespace lumenvale {

// Starts a committed translation run as the runtime's committed task. While a task runs the closures are dropped:
// the running loop picks up new units itself.
namespace CommittedTranslationTaskCoordinator {

void start(LiveTranslationRuntime& runtime, std::function<bool()> shouldContinue,
           std::function<std::optional<CommittedTranslationUnit>()> nextPendingUnit,
           std::function<Task<bool>(CommittedTranslationUnit)> process, std::function<void()> onFinished = {});

}  // namespace CommittedTranslationTaskCoordinator

}  // namespace lumenvale
