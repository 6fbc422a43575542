/*
 * Drains pending units one at a time: the stop condition is asked before each fetch, and the next
 * unit is fetched only once processing of the previous one has finished.
 */
#include "App/Translation/CommittedTranslationQueueRunner.hpp"

namespace lumenvale::CommittedTranslationQueueRunner {

Task<void> run(std::function<bool()> shouldContinue,
               std::function<std::optional<CommittedTranslationUnit>()> nextPendingUnit,
               std::function<Task<bool>(CommittedTranslationUnit)> process) {
    while (shouldContinue()) {
        std::optional<CommittedTranslationUnit> unit = nextPendingUnit();
        if (!unit) co_return;
        if (!co_await process(std::move(*unit))) co_return;
    }
}

}  // namespace lumenvale::CommittedTranslationQueueRunner
