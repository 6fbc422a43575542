/*
 * Ties the queue runner's loop to the runtime's committed task: the three closures that drive the
 * loop move into one callable that creates its task, while onFinished goes to the runtime
 * separately and never reaches the loop.
 */
#include "App/Session/Translation/CommittedTranslationTaskCoordinator.hpp"

#include "App/Translation/CommittedTranslationQueueRunner.hpp"

namespace lumenvale::CommittedTranslationTaskCoordinator {

void start(LiveTranslationRuntime& runtime, std::function<bool()> shouldContinue,
           std::function<std::optional<CommittedTranslationUnit>()> nextPendingUnit,
           std::function<Task<bool>(CommittedTranslationUnit)> process, std::function<void()> onFinished) {
    runtime.startCommittedTask([shouldContinue = std::move(shouldContinue), nextPendingUnit = std::move(nextPendingUnit),
                                process = std::move(process)] {
        return CommittedTranslationQueueRunner::run(shouldContinue, nextPendingUnit, process);
    }, std::move(onFinished));
}

}  // namespace lumenvale::CommittedTranslationTaskCoordinator
