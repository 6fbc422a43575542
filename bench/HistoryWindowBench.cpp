// The history window over 10,000 recordings (index entries with small audio files and transcript sidecars), drawn
// offscreen on the GUI thread with the production executor and timers:
// - ShowToListPainted: from show() until the sidebar has painted its rows; "firstPaintMs" is show() to the
//   window's first paint. Goal: first paint under 300 ms.
// - ScrollWholeList: the list scrolled page by page from top to bottom, each page painted. The Transcripts folder
//   is watched meanwhile: "transcriptOpens" must stay 0 (any open is an error).
// - IdleReload: one reload of an unchanged index, as the 2 s timer runs it: the index read on the catalog's queue,
//   the file looks on a worker, the comparison on the GUI thread. "changes" must stay 0.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <QElapsedTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Desktop/QtTimerService.hpp"
#include "App/History/Shared/HistoryEventLog.hpp"
#include "App/History/HistoryWindowModel.hpp"
#include "App/History/Views/HistorySidebarList.hpp"
#include "App/History/Views/HistoryWindowView.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// 10,000 unless LUMENVALE_HISTORY_BENCH_RECORDINGS says otherwise (60000: a library of years).
const int kRecordings = [] {
    const char* wanted = std::getenv("LUMENVALE_HISTORY_BENCH_RECORDINGS");
    const int count = wanted != nullptr ? std::atoi(wanted) : 0;
    return count > 0 ? count : 10'000;
}();

class NoWorkspace final : public DesktopOpener {
public:
    bool openFolder(const fs::path&) override { return false; }
    bool openURL(const std::string&) override { return false; }
};

// One base with the index, the audio files and the sidecars, made once for the process.
struct Library {
    fs::path base;
    std::unique_ptr<RecordingCatalog> catalog;

    Library() {
        std::string pattern = (fs::temp_directory_path() / "lumenvale-history-bench-XXXXXX").string();
        base = mkdtemp(pattern.data());
        catalog = std::make_unique<RecordingCatalog>(
            RecordingCatalog::Environment{base, NotificationCenter::shared(), {}, {}});
        fs::create_directories(catalog->paths().recordingsDirectory());
        fs::create_directories(catalog->paths().transcriptsDirectory());
        std::vector<RecordingMetadata> entries;
        const double newest = 1741352645;
        for (int i = 0; i < kRecordings; ++i) {
            RecordingMetadata entry;
            entry.id = Uuid::random();
            entry.startedAt = newest - i * 3 * 3600.0;  // eight a day: about 1,250 day groups
            entry.endedAt = entry.startedAt + 95;
            entry.duration = 95;
            entry.filePath = (catalog->paths().recordingsDirectory() / (entry.id.uuidString() + ".wav")).string();
            std::ofstream(entry.filePath, std::ios::binary) << std::string(64, '\0');
            entry.byteCount = 64;
            if (i % 3 == 0) entry.note = "周会 " + std::to_string(i);
            std::ofstream(catalog->paths().transcriptURL(entry.id)) << "Hello.\n";
            if (i % 2 == 0) std::ofstream(catalog->paths().bilingualTranscriptURL(entry.id)) << "Hello.\n你好。\n";
            entries.push_back(std::move(entry));
        }
        std::ofstream(catalog->paths().indexURL()) << *RecordingIndexFile::encode(entries);
    }
    ~Library() {
        catalog.reset();
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
};

QApplication& application() {
    static int argc = 1;
    static char name[] = "HistoryWindowBench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static auto* app = new QApplication(argc, argv);
    return *app;
}

Library& library() {
    static auto* made = new Library();
    return *made;
}

// A history window over the library, as the shell builds it.
struct Window {
    InMemoryDefaultsStore defaults;
    NoWorkspace workspace;
    HistoryEventLog events{{}};
    std::unique_ptr<HistoryWindowModel> model;
    std::unique_ptr<HistoryWindowView> view;

    Window() {
        application();
        model = std::make_unique<HistoryWindowModel>(HistoryWindowModel::Environment{
            .mainExecutor = QtMainExecutor::shared(),
            .worker = ThreadPool::shared(),
            .timers = QtTimerService::shared(),
            .clock = SystemClock::shared(),
            .catalog = *library().catalog,
            .notifications = NotificationCenter::shared(),
            .defaults = defaults,
            .events = events,
            .workspace = workspace,
        });
        view = std::make_unique<HistoryWindowView>(HistoryWindowView::Environment{.view = *model});
        view->resize(1216, 940);
    }
    ~Window() {
        view.reset();
        model.reset();
        QApplication::processEvents();
    }

    // Shows the window and waits until the whole list is loaded and drawn.
    bool waitForList() {
        view->show();
        return runUntil([&] {
            return model->items().size() == static_cast<std::size_t>(kRecordings) && !model->isBusy() &&
                   view->sidebarList().isVisible() && view->sidebarList().lastPaintedRows() > 0;
        });
    }

    // Runs the GUI thread's loop until done() holds.
    template <class F>
    static bool runUntil(F done, int milliseconds = 30000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > milliseconds) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return true;
    }
};

// Notes when a widget first paints.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(QWidget& widget) { widget.installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void ShowToListPainted(benchmark::State& state) {
    library();
    double firstPaintMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        FirstPaint firstPaint(*window->view);
        state.ResumeTiming();
        const auto shown = std::chrono::steady_clock::now();
        window->view->show();
        Window::runUntil([&] { return firstPaint.painted; });
        firstPaintMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - shown).count();
        const bool painted = Window::runUntil([&] {
            return window->view->sidebarList().isVisible() && window->view->sidebarList().lastPaintedRows() > 0;
        });
        state.PauseTiming();
        if (!painted) state.SkipWithError("the list was never painted");
        window.reset();
        state.ResumeTiming();
    }
    state.counters["firstPaintMs"] = firstPaintMs / static_cast<double>(state.iterations());
}
BENCHMARK(ShowToListPainted)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void ScrollWholeList(benchmark::State& state) {
    Window window;
    if (!window.waitForList()) {
        state.SkipWithError("the list did not load");
        return;
    }
    const int watch = inotify_init1(IN_NONBLOCK);
    inotify_add_watch(watch, library().catalog->paths().transcriptsDirectory().c_str(), IN_OPEN | IN_ACCESS);
    long long pages = 0;
    long long paintedRows = 0;
    for (auto _ : state) {
        auto& list = window.view->sidebarList();
        QScrollBar* bar = list.verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
            bar->setValue(value);
            list.viewport()->repaint();
            paintedRows += list.lastPaintedRows();
            ++pages;
        }
    }
    char buffer[4096];
    long long opens = 0;
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<inotify_event*>(at);
            ++opens;
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    state.counters["pages"] = static_cast<double>(pages) / static_cast<double>(state.iterations());
    state.counters["rowsPaintedPerPage"] = static_cast<double>(paintedRows) / static_cast<double>(pages);
    state.counters["transcriptOpens"] = static_cast<double>(opens);
    if (opens > 0) state.SkipWithError("scrolling opened transcript files");
}
BENCHMARK(ScrollWholeList)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void IdleReload(benchmark::State& state) {
    Window window;
    if (!window.waitForList()) {
        state.SkipWithError("the list did not load");
        return;
    }
    int changes = 0;
    auto subscription = window.model->changed.connect([&] { ++changes; });
    for (auto _ : state) {
        window.model->reloadRecordings("timer.idle");
        Window::runUntil([&] { return !window.model->isBusy(); });
    }
    state.counters["changes"] = changes;
    if (changes > 0) state.SkipWithError("an idle reload of an unchanged index changed the view");
}
BENCHMARK(IdleReload)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
}  // namespace lumenvale
