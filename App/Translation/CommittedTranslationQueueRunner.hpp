#pragma once
#include <functional>
#include <optional>

#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Translation/CommittedTranslationUnit.hpp"

namespace lumenvale {

// The loop of a committed translation run: take the next unit, process it, go on while processing says so.
namespace CommittedTranslationQueueRunner {

Task<void> run(std::function<bool()> shouldContinue,
               std::function<std::optional<CommittedTranslationUnit>()> nextPendingUnit,
               std::function<Task<bool>(CommittedTranslationUnit)> process);

}  // namespace CommittedTranslationQueueRunner

}  // namespace lumenvale
