// The diagnostics storage rows over a Diagnostics folder of 30 full runs, the newest with a 4 MiB JSON report:
// - SnapshotOffTheGuiThread: listing the runs and reading the newest one (badges, subtitles, audit), as the worker
//   does on every refresh.
// - ApplyOnTheGuiThread: showing such a snapshot in the section's rows, laid out at the pane's width. Goal: < 16 ms.
// - HandoffText: building the hand-off text the copy button puts on the clipboard.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/DiagnosticsUI/DiagnosticsWorkspaceActions.hpp"
#include "App/Settings/Advanced/DiagnosticsStorageSnapshot.hpp"
#include "App/Settings/Views/Advanced/DiagnosticsStorageSettingsSection.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Tests/App/Desktop/FakeClipboard.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

QApplication& storageBenchApplication() {
    static int argc = 1;
    static char name[] = "DiagnosticsStorageBench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// 30 full runs; the newest has a 4 MiB report whose audit lists many checks.
const TemporaryFolder& storageBenchBase() {
    static const TemporaryFolder base;
    static const bool made = [] {
        for (int i = 0; i < 30; ++i) {
            const fs::path run = base.path() / "Diagnostics" / ("Live-2026-03-01-10-15-" + std::to_string(10 + i));
            TemporaryFolder::writeAll(run / "manifest.json",
                                      R"({"kind":"liveSessionDiagnosticsManifest","capturesFullDiagnostics":true,)"
                                      R"("runMode":"live","durationSeconds":1234.5})");
            for (const char* file : {"settings.json", "timeline.json", "perf.csv", "transcript.txt",
                                     "bilingual-transcript.txt", "events/lifecycle.ndjson", "events/boundary.ndjson",
                                     "events/translation.ndjson", "report/diagnostics-report.md"}) {
                TemporaryFolder::writeAll(run / file, "x");
            }
        }
        std::string report = R"({"betaAudit":{"status":"warn","ghostLeakCount":2,"checks":[)";
        for (int i = 0; report.size() < (4u << 20); ++i) {
            if (i > 0) report += ',';
            report += R"({"name":"check-)" + std::to_string(i) + R"(","status":")" + (i % 50 == 0 ? "warn" : "pass") +
                      R"(","detail":"a long explanation of what the check looked at and why it passed"})";
        }
        report += "]}}";
        TemporaryFolder::writeAll(base.path() / "Diagnostics/Live-2026-03-01-10-15-39/report/diagnostics-report.json",
                                  report);
        // The newest by date, whatever order the folders were made in.
        fs::last_write_time(base.path() / "Diagnostics/Live-2026-03-01-10-15-39",
                            fs::file_time_type::clock::now() + std::chrono::hours(1));
        return true;
    }();
    (void)made;
    return base;
}

void SnapshotOffTheGuiThread(benchmark::State& state) {
    const fs::path base = storageBenchBase().path();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DiagnosticsStorageSnapshot::make(base, {"zh-Hans-CN", "UTC"}));
    }
}
BENCHMARK(SnapshotOffTheGuiThread)->Unit(benchmark::kMillisecond);

void ApplyOnTheGuiThread(benchmark::State& state) {
    storageBenchApplication();
    const fs::path base = storageBenchBase().path();
    ManualExecutor worker;
    NotificationCenter notifications;
    testing::FakeDesktopOpener opener;
    testing::FakeClipboard clipboard;
    DiagnosticsStorageSettingsSection section({QtMainExecutor::shared(), worker, notifications, opener, clipboard,
                                               base, {}, {}, {"zh-Hans-CN", "UTC"}});
    section.resize(600, 400);
    section.show();
    const DiagnosticsStorageSnapshot full = DiagnosticsStorageSnapshot::make(base, {"zh-Hans-CN", "UTC"});
    const DiagnosticsStorageSnapshot empty = DiagnosticsStorageSnapshot::make(std::nullopt, {"zh-Hans-CN", "UTC"});
    bool flip = false;
    for (auto _ : state) {
        // Alternating, so that every apply builds the rows anew.
        section.applySnapshot(flip ? empty : full);
        flip = !flip;
        section.resize(600, section.heightForWidth(600) > 0 ? section.heightForWidth(600) : section.sizeHint().height());
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        section.repaint();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(ApplyOnTheGuiThread)->Unit(benchmark::kMillisecond);

void HandoffText(benchmark::State& state) {
    const fs::path base = storageBenchBase().path();
    const DiagnosticsCatalog::Run newest = DiagnosticsCatalog::runs(base).front();
    const auto lookup = [](std::string_view) { return std::optional<std::string>(); };
    for (auto _ : state) benchmark::DoNotOptimize(DiagnosticsWorkspaceActions::handoffText(newest, lookup));
}
BENCHMARK(HandoffText)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumenvale
