// Subtitle window screenshots at the shortest interval: a 1200 × 240 window of two caption lines whose text changes
// four times a second, captured every 50 ms for 60 s offscreen by the real service (GUI-thread timer and executor,
// QWidget::grab, PNG encoding and writing on the writer queue). Reports the GUI-thread time per capture (the grab,
// goal under 2 ms; and all the GUI thread's CPU time divided by the captures), the process's CPU time as a share of
// one core (goal under 10 %) and the MB the images take per hour. LUMENVALE_SCREENSHOT_BENCH_SECONDS shortens the run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Desktop/QtTimerService.hpp"
#include "App/Diagnostics/ScreenshotService.hpp"
#include "App/Launch/QtScreenshotCapture.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Tests/App/Diagnostics/ScreenshotTestSupport.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// Times the GUI thread's part of each capture.
class ScreenshotBenchTimedCapture final : public ScreenshotCapture {
public:
    // Forwards to the real capture and adds one wall-clock time for each call, whatever it
    // returned, so a call that gave no image still counts as a capture in the results.
    std::shared_ptr<const Image> captureSubtitleWindow() override {
        const auto began = std::chrono::steady_clock::now();
        auto image = real.captureSubtitleWindow();
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        return image;
    }
    QtScreenshotCapture real;
    std::vector<double> milliseconds;
};

// Reads the given clock in seconds. With the thread CPU clock the value belongs to the calling
// thread, so two readings can be subtracted only when both come from the same thread.
double screenshotBenchSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// User and system CPU time of all threads together, so work on the writer queue is included: 1.6 s
// user and 0.7 s system give 2.3.
double screenshotBenchProcessCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_SubtitleScreenshotsEvery50ms(benchmark::State& state) {
    // Qt needs its application object before the first widget is built.
    testing::qtTestApplication();
    const char* configured = std::getenv("LUMENVALE_SCREENSHOT_BENCH_SECONDS");
    // Text that is not a number reads as 0 and is raised to 1, like 0 and negative values, so the
    // divisions by seconds below never divide by zero.
    const int seconds = configured != nullptr ? std::max(1, std::atoi(configured)) : 60;

    QWidget window;
    window.setWindowTitle(QStringLiteral("实时字幕"));
    window.resize(1200, 240);
    window.setStyleSheet(QStringLiteral("background: #000; color: #F2F2F4;"));
    auto* layout = new QVBoxLayout(&window);
    auto* source = new QLabel(&window);
    auto* translation = new QLabel(&window);
    QFont sourceFont = source->font();
    sourceFont.setPixelSize(24);
    source->setFont(sourceFont);
    QFont translationFont = translation->font();
    translationFont.setPixelSize(20);
    translation->setFont(translationFont);
    layout->addWidget(source);
    layout->addWidget(translation);
    window.show();
    int line = 0;
    // Declared after the window and the line counter, so it is destroyed before them and its
    // callback cannot reach labels that are gone.
    QTimer speech;
    QObject::connect(&speech, &QTimer::timeout, [&] {
        ++line;
        source->setText(QStringLiteral("Sentence %1 of the talk, and the words keep arriving as the speaker goes on")
                            .arg(line));
        translation->setText(QStringLiteral("第 %1 句译文，随着演讲者继续讲下去，文字不断出现").arg(line));
    });
    // At one capture every 50 ms, about five captures in a row see the same text (250 / 50).
    speech.start(250);

    for (auto _ : state) {
        TemporaryFolder base;
        testing::FakeScreenshotLiveState live(SystemClock::shared().wallNow());
        ScreenshotBenchTimedCapture capture;
        SerialQueue writer("ScreenshotBenchWriter");
        // Declared last of the objects it works with, so it is destroyed first, while they still
        // exist.
        ScreenshotService service({
            .mainExecutor = QtMainExecutor::shared(),
            .timers = QtTimerService::shared(),
            .clock = SystemClock::shared(),
            .observeSettings = testing::screenshotsAlwaysOn(ScreenshotService::minimumIntervalMs),
            .liveState = [&live]() -> const ScreenshotLiveState* { return &live; },
            .capture = capture,
            .writer = writer,
            .appSupportBase = base.path(),
        });
        // Both baselines are taken after the setup, so building the window and the service is not
        // counted.
        const double cpuBefore = screenshotBenchProcessCpu();
        const double guiBefore = screenshotBenchSeconds(CLOCK_THREAD_CPUTIME_ID);
        service.startObserving();
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        // The caption timer fires only while this loop runs, on this same thread.
        loop.exec();
        // Read before the wait for the writer, on the thread that took the baseline.
        const double guiCpu = screenshotBenchSeconds(CLOCK_THREAD_CPUTIME_ID) - guiBefore;
        // Waits for the writes already queued, so that their CPU time and their files are in the
        // figures below.
        writer.sync([] {});
        const double cpu = screenshotBenchProcessCpu() - cpuBefore;

        std::uintmax_t bytes = 0;
        int files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(base.path())) {
            if (!entry.is_regular_file()) continue;
            bytes += entry.file_size();
            ++files;
        }
        auto sorted = capture.milliseconds;
        std::sort(sorted.begin(), sorted.end());
        // The value at rank q × n, rounded down: of 200 captures, 0.5 takes index 100 and 0.99
        // index 198. The cap keeps the index inside the list.
        const auto at = [&](double q) {
            return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))];
        };
        state.counters["captures"] = static_cast<double>(sorted.size());
        state.counters["files"] = files;
        state.counters["grab_ms_median"] = at(0.5);
        state.counters["grab_ms_p99"] = at(0.99);
        state.counters["grab_ms_max"] = sorted.empty() ? 0.0 : sorted.back();
        // Includes the label updates and the event handling, not only the grabs: 2.4 s over 1200
        // captures is 2 ms each.
        state.counters["gui_cpu_ms_per_capture"] = sorted.empty() ? 0.0 : guiCpu * 1000.0 / sorted.size();
        // Can pass 100 when threads work at the same time; 3 s of CPU in a run of 60 s is 5.
        state.counters["cpu_percent_of_core"] = cpu / seconds * 100.0;
        // Scaled from the length of the run: 12 MB in 60 s is 720 MB per hour.
        state.counters["MB_per_hour"] = static_cast<double>(bytes) / 1e6 * 3600.0 / seconds;
        state.counters["KB_per_image"] = files > 0 ? static_cast<double>(bytes) / 1e3 / files : 0.0;
    }
}
// One iteration is already a whole timed run, and the counters are assigned, not summed, so a
// further one would replace them.
BENCHMARK(BM_SubtitleScreenshotsEvery50ms)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
