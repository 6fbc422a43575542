// The sampler and the sentinel with the real recorder and this process's figures.
#include "App/Diagnostics/DiagnosticsCatalog.hpp"
#include "App/Diagnostics/PerfSampler.hpp"
#include "App/Diagnostics/ProcessIdleMemorySentinel.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Platform/System/LinuxProcessStatistics.hpp"
#include "Tests/App/Diagnostics/RecorderTestSupport.hpp"

namespace lumenvale {
namespace {

// Swaps the fixture's fake sampler for a real one fed with this process's figures, on the same
// virtual clock, so sampling times are scripted while the measured values are real.
class ProcessMonitorsOnARealRunTests : public RecorderFixture {
protected:
    // Declaration order matters: the executor and timers must exist before the sampler that takes
    // them, and the clock comes from the base class, which is built first.
    ManualExecutor main;
    ManualTimerService timers{clock};
    PerfSampler perfSampler{{main, timers, clock, LinuxProcessStatistics::shared()}};
    CaptionCore idleCore{[] { return CaptionCore::Config{}; }, [] { return EngineCapabilities{}; },
                         [this] { return clock.wallNow(); }, [](double, std::function<void()>) {}};
};

TEST_F(ProcessMonitorsOnARealRunTests, AFullRunHoldsThePerfFilesAndTheWatchWritesIntoIt) {
    // The fixture's recorder is destroyed before its replacement is built; assigning alone would
    // construct the second while the first still lives.
    recorder.reset();
    recorder = std::make_unique<SessionDiagnosticsRecorder>(SessionDiagnosticsRecorder::Environment{
        clock, *settings, base.path(), notifications,
        [](std::string_view, const nlohmann::json&, bool, std::source_location) {}, Uuid::ScopedGenerator::sequential(),
        perfSampler, DiagnosticsRunContext::windowVisibilityLookup(windowSystem),
        [this](const Uuid& id) { return base.path() / "Transcripts" / (id.uuidString() + ".txt"); },
        [this](const Uuid& id) { return base.path() / "Transcripts" / (id.uuidString() + ".bilingual.txt"); }});
    // The sentinel gets the same Diagnostics folder the recorder writes runs into, so its log can
    // land inside the finished run.
    ProcessIdleMemorySentinel sentinel({main, timers, clock, LinuxProcessStatistics::shared(), nullptr,
                                        [](std::string_view, const nlohmann::json&, bool, std::source_location) {},
                                        base.path() / "Diagnostics"});

    startRun(true);
    const auto run = *recorder->runDir();
    recorder->updatePipelineMetrics({{"partials", 4}});
    // Two virtual seconds are enough for one timer sample; the wait then lets the sampler finish
    // it before the run is closed.
    timers.advance(2.0);
    perfSampler.waitUntilIdle();
    recorder->finish(idleCore, std::nullopt, std::nullopt, LiveSessionTranscriptSnapshot::of("Hello.", ""), {});
    recorder->closeLifecycle();
    // Started after finish, because the watch is attached to the last finished run, which does not
    // exist earlier.
    sentinel.start(recorder->lastFinishedRunDir(), "listen.stop.finalize.done", [] { return DiagnosticsFieldMap{}; });
    sentinel.stop("listen.start");

    const auto runs = DiagnosticsCatalog::runs(base.path());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].directory, run);
    const auto rows = TemporaryFolder::readLines(run / "perf.csv");
    ASSERT_EQ(rows.size(), 4u);  // the header, the start, the timer sample and the stop
    // One line less than the CSV, since this log has no header: start, timer and stop give 3.
    EXPECT_EQ(TemporaryFolder::readLines(run / "perf_threads.ndjson").size(), 3u);
    const auto pipeline = TemporaryFolder::readLines(run / "perf_pipeline.ndjson");
    ASSERT_EQ(pipeline.size(), 3u);
    // Index 1 is the timer sample, the first one taken after the metrics were set. The integer 4
    // equals 4.0 in a JSON comparison.
    EXPECT_EQ(nlohmann::json::parse(pipeline[1])["metrics"], (nlohmann::json{{"partials", 4.0}}));

    const auto watch = TemporaryFolder::readLines(run / "events/idle_memory_sentinel.ndjson");
    ASSERT_EQ(watch.size(), 2u);
    const auto first = nlohmann::json::parse(watch[0]);
    EXPECT_EQ(first["phase"], "start");
    EXPECT_EQ(first["runID"], run.filename().string());
    // The value comes from the live process, so the test can check its sign but not a number.
    EXPECT_GT(first["memory"]["residentMB"].get<double>(), 0.0);
    EXPECT_TRUE(std::filesystem::exists(run / "events/idle_memory_alarm.ndjson"));
}

}  // namespace
}  // namespace lumenvale
