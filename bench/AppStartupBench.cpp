// Process start to the subtitle window's first exposure: the bench starts itself as a child that runs the
// windowed application (offscreen) over an application-support base holding 10,000 indexed recordings, so the
// catalog repairs it awaits before building the windows see a full index. The child writes one line when the
// subtitle window is exposed; the time from spawning it to that line is one sample. Ten samples; read the median.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QWindow>
#include <any>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "App/History/RecordingIndexFile.hpp"
#include "App/Services/QtStartupWiring.hpp"
#include "App/Views/LumenvaleApplication.hpp"
#include "App/Window/WindowNotificationNames.hpp"
#include "Core/Runtime/NotificationCenter.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

extern char** environ;

namespace {

using namespace lumenvale;

constexpr const char* childVariable = "LUMENVALE_STARTUP_BENCH_CHILD";
constexpr int recordingCount = 10000;

// The child: the windowed application as main() starts it, reporting the subtitle window's first exposure.
int runChild(int argc, char** argv) {
    LumenvaleApplication application(argc, argv);
    auto* wiring = new QtStartupWiring();
    static Subscription exposure = NotificationCenter::shared().addObserver(
        std::string(WindowNotificationNames::didChangeOcclusionState), [wiring](const std::any& payload) {
            const auto* window = std::any_cast<WindowSystem::Window*>(&payload);
            auto* delegate = wiring->delegate();
            if (window == nullptr || delegate == nullptr || delegate->subtitleWindow() == nullptr) return;
            if (*window != &delegate->subtitleWindow()->handle()) return;
            if (!delegate->subtitleWindow()->windowHandle()->isExposed()) return;
            std::fputs("exposed\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        });
    // Plain roots stand in for the history and settings views, so their windows (and the index probe the history
    // window's size needs) are part of the launch as they will be in the finished application.
    wiring->collaborators().makeHistoryRootView = [] { return new QWidget(); };
    wiring->collaborators().makeSettingsRootView = [] { return new QWidget(); };
    wiring->launch();
    return application.exec();
}

// 10,000 finished recordings, each with its (empty) audio file, so the repairs keep every entry.
void writeIndex(const std::filesystem::path& base) {
    std::vector<RecordingMetadata> entries;
    entries.reserve(recordingCount);
    std::filesystem::create_directories(base / "Recordings");
    for (int i = 0; i < recordingCount; ++i) {
        RecordingMetadata entry;
        entry.id = Uuid::random();
        entry.startedAt = 1'700'000'000.0 + i * 600.0;
        entry.endedAt = entry.startedAt + 300.0;
        entry.duration = 300.0;
        entry.filePath = (base / "Recordings" / (entry.id.uuidString() + ".m4a")).string();
        entry.audioFormat = "m4a/aac";
        TemporaryFolder::writeAll(entry.filePath, "");
        entries.push_back(std::move(entry));
    }
    TemporaryFolder::writeAll(base / "recordings.json", *RecordingIndexFile::encode(entries));
}

void BM_StartToSubtitleWindowExposed(benchmark::State& state) {
    TemporaryFolder data;
    TemporaryFolder config;
    writeIndex(data.path() / "Lumenvale");
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (entry.starts_with("QT_QPA_PLATFORM=") || entry.starts_with("XDG_DATA_HOME=") ||
            entry.starts_with("XDG_CONFIG_HOME=")) {
            continue;
        }
        environment.push_back(entry);
    }
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("XDG_DATA_HOME=" + data.path().string());
    environment.push_back("XDG_CONFIG_HOME=" + config.path().string());
    environment.push_back(std::string(childVariable) + "=1");
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char* argv[] = {self.data(), nullptr};

    for (auto _ : state) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        pid_t child = 0;
        const auto start = std::chrono::steady_clock::now();
        const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (spawned != 0) {
            close(pipeFds[0]);
            state.SkipWithError("could not start the application");
            return;
        }
        std::string line;
        char c = 0;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
        const auto end = std::chrono::steady_clock::now();
        close(pipeFds[0]);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        if (line != "exposed") {
            state.SkipWithError("the subtitle window was never exposed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["recordings"] = recordingCount;
}
BENCHMARK(BM_StartToSubtitleWindowExposed)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(childVariable) != nullptr) return runChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
