// The windowed application as main() builds it (offscreen), started as a child of the bench over an
// application-support base holding 10,000 indexed recordings, so the catalog repairs it awaits before building the
// windows see a full index.
//
// BM_StartToSubtitleWindowExposed: process start to the subtitle window's first exposure. The child writes one line
// when the subtitle window is exposed; the time from spawning it to that line is one sample. Ten samples; read the
// median.
//
// BM_IdleWithSubtitleWindowShown: the same start, then no session. Once start-up has settled the child reads its
// user and system time from /proc/self/stat, waits 60 s and reads it again; the counters are its share of one core
// over that minute and its resident memory at the end. Each thread that ran for more than a millisecond in that
// minute is listed on stderr, so what wakes up can be named.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <QWindow>
#include <any>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "App/Launch/QtApplicationBuilder.hpp"
#include "App/Launch/QtStartupWiring.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Views/Application/LumenvaleApplication.hpp"
#include "App/Window/WindowNotificationNames.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Platform/System/LinuxProcessStatistics.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

extern char** environ;

namespace {

using namespace lumenvale;

constexpr const char* childVariable = "LUMENVALE_STARTUP_BENCH_CHILD";
constexpr int recordingCount = 10000;
// Start-up work that runs on after the window shows (the speech model's preheating, the catalog's first reads) is
// not idling.
constexpr int idleSettleMilliseconds = 10'000;
constexpr int idleMeasureMilliseconds = 60'000;

// User plus system seconds of this process, from /proc/self/stat (fields 14 and 15, counted after the command name,
// which may hold spaces).
double processCPUSecondsFromStat() {
    std::ifstream file("/proc/self/stat");
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) user = std::stoull(field);
        if (index == 15) {
            system = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string threadName(std::uint64_t threadID) {
    std::ifstream file("/proc/self/task/" + std::to_string(threadID) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

std::map<std::uint64_t, double> threadCPUSeconds() {
    std::map<std::uint64_t, double> seconds;
    for (const auto& thread : LinuxProcessStatistics::shared().threads()) {
        seconds[thread.threadID] = thread.userSeconds + thread.systemSeconds;
    }
    return seconds;
}

// After exposure: settle, then one minute without a session; prints "idle <cpu seconds> <wall seconds> <rss bytes>".
void measureIdle() {
    QTimer::singleShot(idleSettleMilliseconds, [] {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processCPUSecondsFromStat();
        const auto threadsStart = threadCPUSeconds();
        QTimer::singleShot(idleMeasureMilliseconds, [wallStart, cpuStart, threadsStart] {
            const double cpu = processCPUSecondsFromStat() - cpuStart;
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            for (const auto& [threadID, seconds] : threadCPUSeconds()) {
                const auto before = threadsStart.find(threadID);
                const double used = seconds - (before == threadsStart.end() ? 0.0 : before->second);
                if (used > 0.001) std::fprintf(stderr, "idle thread %s: %.3f s\n", threadName(threadID).c_str(), used);
            }
            const auto memory = LinuxProcessStatistics::shared().memory();
            std::printf("idle %.6f %.6f %llu\n", cpu, wall,
                        static_cast<unsigned long long>(memory ? memory->residentBytes : 0));
            std::fflush(stdout);
            std::_Exit(0);
        });
    });
}

// The child: the windowed application as main() builds it, reporting the subtitle window's first exposure and,
// when asked, then measuring itself at idle.
int runChild(int argc, char** argv) {
    const bool idle = std::getenv(childVariable) == std::string("idle");
    LumenvaleApplication application(argc, argv);
    // The launch runs once the event loop does, so the window's first exposure comes after this subscription.
    QtStartupWiring* wiring = &QtApplicationBuilder::build(application);
    static Subscription exposure = NotificationCenter::shared().addObserver(
        std::string(WindowNotificationNames::didChangeOcclusionState), [wiring, idle](const std::any& payload) {
            const auto* window = std::any_cast<WindowSystem::Window*>(&payload);
            auto* delegate = wiring->delegate();
            if (window == nullptr || delegate == nullptr || delegate->subtitleWindow() == nullptr) return;
            if (*window != &delegate->subtitleWindow()->handle()) return;
            if (!delegate->subtitleWindow()->windowHandle()->isExposed()) return;
            static bool reported = false;
            if (reported) return;
            reported = true;
            std::printf("exposed %.6f\n", processCPUSecondsFromStat());
            std::fflush(stdout);
            if (!idle) std::_Exit(0);
            measureIdle();
        });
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

// The application-support base and configuration of the measured child, and its environment.
class ChildLaunch {
public:
    explicit ChildLaunch(const std::string& mode) {
        writeIndex(data_.path() / "Lumenvale");
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            if (entry.starts_with("QT_QPA_PLATFORM=") || entry.starts_with("XDG_DATA_HOME=") ||
                entry.starts_with("XDG_CONFIG_HOME=") || entry.starts_with("XDG_RUNTIME_DIR=")) {
                continue;
            }
            environment_.push_back(entry);
        }
        environment_.push_back("QT_QPA_PLATFORM=offscreen");
        environment_.push_back("XDG_DATA_HOME=" + data_.path().string());
        environment_.push_back("XDG_CONFIG_HOME=" + config_.path().string());
        // The single-instance socket of the child is its own, whatever else runs for this user.
        environment_.push_back("XDG_RUNTIME_DIR=" + runtime_.path().string());
        environment_.push_back(std::string(childVariable) + "=" + mode);
        self_ = std::filesystem::read_symlink("/proc/self/exe").string();
    }

    // Starts the child with its standard output on a pipe; false when it could not be started.
    bool start() {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
        std::vector<char*> envp;
        for (auto& entry : environment_) envp.push_back(entry.data());
        envp.push_back(nullptr);
        char* argv[] = {self_.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        const int spawned = posix_spawn(&child_, self_.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (spawned != 0) {
            close(pipeFds[0]);
            return false;
        }
        output_ = pipeFds[0];
        return true;
    }

    // The child's next line of output; empty once it closed its output.
    std::string readLine() {
        std::string line;
        char c = 0;
        while (read(output_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    void stop() {
        if (output_ >= 0) close(output_);
        output_ = -1;
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        child_ = 0;
    }

    ~ChildLaunch() { stop(); }

private:
    TemporaryFolder data_;
    TemporaryFolder config_;
    TemporaryFolder runtime_;
    std::vector<std::string> environment_;
    std::string self_;
    pid_t child_ = 0;
    int output_ = -1;
};

void BM_StartToSubtitleWindowExposed(benchmark::State& state) {
    ChildLaunch launch("start");
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!launch.start()) {
            state.SkipWithError("could not start the application");
            return;
        }
        std::istringstream line(launch.readLine());
        const auto end = std::chrono::steady_clock::now();
        launch.stop();
        std::string word;
        double cpuSeconds = 0;
        if (!(line >> word >> cpuSeconds) || word != "exposed") {
            state.SkipWithError("the subtitle window was never exposed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // The child's own processor time up to the exposure: on a busy machine the wall time grows, this hardly.
        state.counters["childCpuMs"] = cpuSeconds * 1000.0;
    }
    state.counters["recordings"] = recordingCount;
}
BENCHMARK(BM_StartToSubtitleWindowExposed)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_IdleWithSubtitleWindowShown(benchmark::State& state) {
    ChildLaunch launch("idle");
    for (auto _ : state) {
        if (!launch.start()) {
            state.SkipWithError("could not start the application");
            return;
        }
        if (!launch.readLine().starts_with("exposed ")) {
            state.SkipWithError("the subtitle window was never exposed");
            return;
        }
        std::istringstream figures(launch.readLine());
        std::string word;
        double cpuSeconds = 0;
        double wallSeconds = 0;
        unsigned long long residentBytes = 0;
        if (!(figures >> word >> cpuSeconds >> wallSeconds >> residentBytes) || word != "idle" || wallSeconds <= 0) {
            state.SkipWithError("the application reported no idle figures");
            return;
        }
        launch.stop();
        state.SetIterationTime(wallSeconds);
        state.counters["cpuPercentOfOneCore"] = 100.0 * cpuSeconds / wallSeconds;
        state.counters["residentMB"] = static_cast<double>(residentBytes) / 1'000'000.0;
    }
}
BENCHMARK(BM_IdleWithSubtitleWindowShown)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv(childVariable) != nullptr) return runChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
