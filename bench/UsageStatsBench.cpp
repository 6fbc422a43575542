// Usage statistics over 10,000 recordings spread over three years (index entries with small audio files; half of
// them with a bilingual transcript of a few KB), read through the real catalog:
// - PaneShowToResult: the pane shown until the week's snapshot is applied, with a thread pool as worker;
//   "longestMainTaskMs" is the longest single task the main executor ran meanwhile. Goal: under 16 ms.
// - Snapshot/<range>: UsageStatsSnapshot::make for the newest period of each range, files warm. Goal: under 100 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Settings/Usage/UsagePane.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "bench/Support/UsageRecordingLibrary.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

constexpr int kRecordings = 10'000;
constexpr double kNewest = 1741352645;  // 7 March 2025

struct Library {
    fs::path base;
    std::unique_ptr<RecordingCatalog> catalog;
    std::vector<UsageCatalogItem> items;

    Library() {
        std::string pattern = (fs::temp_directory_path() / "lumenvale-usage-bench-XXXXXX").string();
        base = mkdtemp(pattern.data());
        catalog = std::make_unique<RecordingCatalog>(
            RecordingCatalog::Environment{base, NotificationCenter::shared(), {}, {}});
        for (const RecordingMetadata& entry : writeUsageRecordingLibrary(*catalog, kRecordings, kNewest)) {
            items.push_back(*UsageCatalogItem::make(entry, kNewest));
        }
    }
    ~Library() {
        catalog.reset();
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
};

Library& library() {
    static Library made;
    return made;
}

void PaneShowToResult(benchmark::State& state) {
    Library& lib = library();
    ThreadPool worker(4, "UsageBench");
    double longest = 0;
    for (auto _ : state) {
        ManualExecutor main;
        UsagePane pane({main, worker, SystemClock::shared(), *lib.catalog, NotificationCenter::shared()});
        pane.appear();
        while (pane.isBusy() || main.pendingCount() > 0) {
            const auto start = std::chrono::steady_clock::now();
            if (!main.runOne()) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                continue;
            }
            longest = std::max(
                longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        if (pane.visibleSnapshot().records.empty()) state.SkipWithError("no records in the week");
    }
    state.counters["longestMainTaskMs"] = longest;
}
BENCHMARK(PaneShowToResult)->Unit(benchmark::kMillisecond)->UseRealTime();

void Snapshot(benchmark::State& state) {
    Library& lib = library();
    const auto range = static_cast<UsageRange>(state.range(0));
    state.SetLabel(std::string(rawValue(range)));
    RecordingCatalog& catalog = *lib.catalog;
    UsageContext context{UsageCalendar(), kNewest, "zh-Hans",
                         [&catalog](const Uuid& id) { return catalog.paths().bilingualTranscriptURL(id); }};
    std::size_t records = 0;
    for (auto _ : state) {
        auto snapshot = UsageStatsSnapshot::make(range, kNewest, lib.items, context);
        records = snapshot.records.size();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(Snapshot)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumenvale
