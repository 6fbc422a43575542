/*
 * Checks the order of the work done at launch and the clearing of old diagnostics runs. The
 * injected callbacks append their names to one shared list, from which the order is read, while
 * events are also kept with their fields. Separate manual executors stand for the main thread and
 * the pruning worker, so a test decides when each makes progress and can see what prepare() does
 * not wait for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Launch/LumenvaleStartupServices.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Tests/Support/RunToEnd.hpp"

namespace lumenvale {
namespace {

struct StartupStepPreheater final : SpeechAnalyzerPreheater {
    explicit StartupStepPreheater(std::vector<std::string>& steps) : steps(steps) {}
    void preheatSelectedOptionIfNeeded() override { steps.push_back("preheat"); }
    std::vector<std::string>& steps;
};

struct Event {
    std::string name;
    nlohmann::json fields;
    bool important;
};

// A coroutine copies its parameters into its frame, so the pointer stays valid across suspension;
// the vector it points to must outlive the task.
Task<void> recordRepair(std::vector<std::string>* steps) {
    steps->push_back("repair");
    co_return;
}

class LumenvaleStartupServicesTests : public ::testing::Test {
protected:
    // pruned is what the pruning will claim to have removed. An empty loadVocabulary leaves that
    // step out of the start.
    LumenvaleStartupServices make(DiagnosticsCatalog::PruneResult pruned, std::function<void()> loadVocabulary = {}) {
        return LumenvaleStartupServices({
            .windowSystem = windows,
            .mainExecutor = main,
            .diagnosticsLevel =
                [this] {
                    steps.push_back("settings");
                    return DiagnosticsLevel::verbose;
                },
            .setLogLevel = [this](DiagnosticsLevel level) { steps.push_back("level " + std::string(storageName(level))); },
            .bootstrapRuntimeLog = [this] { steps.push_back("bootstrap"); },
            .runtimeEvent =
                [this](std::string_view name, const nlohmann::json& fields, bool important, std::source_location) {
                    steps.push_back(std::string(name));
                    events.push_back({std::string(name), fields, important});
                },
            .repairRecordingCatalog = [this] { return repairRecordingCatalog ? repairRecordingCatalog() : recordRepair(&steps); },
            .pruneWorker = worker,
            .pruneRuns =
                [this, pruned] {
                    steps.push_back("prune");
                    return pruned;
                },
            .startScreenshotObserver = [this] { steps.push_back("screenshots"); },
            .preheater = preheater,
            .loadVocabularyStore = std::move(loadVocabulary),
        });
    }

    std::function<Task<void>()> repairRecordingCatalog;
    std::vector<std::string> steps;
    std::vector<Event> events;
    FakeWindowSystem windows;
    ManualExecutor main;
    ManualExecutor worker;
    StartupStepPreheater preheater{steps};
};

TEST_F(LumenvaleStartupServicesTests, PrepareRunsItsStepsInOrderAndQueuesThePruning) {
    auto services = make({});
    testing::runToEnd(main, services.prepare());

    EXPECT_EQ(windows.activationPolicies, std::vector{WindowSystem::ActivationPolicy::regular});
    // Runs whatever prepare() left queued on main, so that the list is complete when it is
    // compared.
    main.runUntilIdle();
    // The log level is set before the log is bootstrapped, and the repair comes last. No prune
    // appears, because the worker has not been run.
    EXPECT_EQ(steps, (std::vector<std::string>{"settings", "level verbose", "bootstrap", "runtime.recognition",
                                               "screenshots", "preheat", "repair"}));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].fields, (nlohmann::json{{"engine", "Apple SpeechAnalyzer"}}));
    EXPECT_FALSE(events[0].important);

    // The pruning runs on its worker, after prepare() has returned; nothing removed, nothing recorded.
    worker.runUntilIdle();
    EXPECT_EQ(steps.back(), "prune");
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(LumenvaleStartupServicesTests, StartsLoadingTheVocabularyOnceTheLogIsReady) {
    auto services = make({}, [this] { steps.push_back("vocabulary"); });
    testing::runToEnd(main, services.prepare());
    main.runUntilIdle();
    // The vocabulary goes between the bootstrap and the first runtime event; the rest of the order
    // is unchanged.
    EXPECT_EQ(steps, (std::vector<std::string>{"settings", "level verbose", "bootstrap", "vocabulary",
                                               "runtime.recognition", "screenshots", "preheat", "repair"}));
}

TEST_F(LumenvaleStartupServicesTests, TheStartGoesOnWhileTheCatalogIsRepaired) {
    // A rebuild of a damaged index from thousands of files: it works on its own queue for as long as it takes.
    ManualExecutor catalogQueue;
    // The captures of a coroutine lambda live in the lambda object, which the fixture member keeps
    // alive while the task is suspended. catalogQueue is local, so the repair has to finish before
    // this test returns.
    repairRecordingCatalog = [&]() -> Task<void> {
        steps.push_back("repair begins");
        co_await offload(catalogQueue, [this] { steps.push_back("rebuild"); });
        steps.push_back("repair ends");
    };
    auto services = make({});
    testing::runToEnd(main, services.prepare());
    main.runUntilIdle();
    // prepare() has ended although the repair is still suspended at its offload, so the start does
    // not await it.
    EXPECT_EQ(steps, (std::vector<std::string>{"settings", "level verbose", "bootstrap", "runtime.recognition",
                                               "screenshots", "preheat", "repair begins"}));

    // The queue does the rebuild first; only then does main have the rest of the repair to resume.
    catalogQueue.runUntilIdle();
    main.runUntilIdle();
    EXPECT_EQ(steps.back(), "repair ends");
}

TEST_F(LumenvaleStartupServicesTests, RemovedRunsAreRecordedAsOneImportantEvent) {
    // Five runs and 1572864 bytes, which at 1048576 bytes to the MB is the 1.5 expected below.
    auto services = make({5, 1572864});
    services.pruneDiagnosticsOnLaunch();
    EXPECT_TRUE(events.empty());
    worker.runUntilIdle();

    // Only the worker has run since the call, so recording the event does not depend on main.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "diagnostics.prune");
    EXPECT_TRUE(events[0].important);
    EXPECT_EQ(events[0].fields,
              (nlohmann::json{{"prunedRuns", 5}, {"freedMB", 1.5}, {"maxRuns", 30}, {"maxTotalGB", 2}}));
}

TEST(LumenvaleStartupServicesFreedMBTests, RoundsToOneDecimal) {
    // 1048575 bytes are just under 1 MB and round up to 1.0. 52429 bytes are about 0.0500002 MB,
    // just past the halfway point, and so give 0.1.
    EXPECT_DOUBLE_EQ(LumenvaleStartupServices::freedMB(1572864), 1.5);
    EXPECT_DOUBLE_EQ(LumenvaleStartupServices::freedMB(1048575), 1.0);
    EXPECT_DOUBLE_EQ(LumenvaleStartupServices::freedMB(0), 0.0);
    // 0.05 MiB rounds away from zero.
    EXPECT_DOUBLE_EQ(LumenvaleStartupServices::freedMB(52429), 0.1);
}

}  // namespace
}  // namespace lumenvale
