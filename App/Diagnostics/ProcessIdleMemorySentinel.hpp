#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Diagnostics/IdleMemorySentinel.hpp"
#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Platform/System/ProcessStatistics.hpp"

namespace lumenvale {

// Watches the process between sessions: a sample of memory and CPU time at the start of a watch, every 15 s and at
// its end, for at most six hours, with alarms on a large or growing footprint and on busy idle CPU. A watch on a
// finished run writes "events/idle_memory_sentinel.ndjson" and "events/idle_memory_alarm.ndjson" there; without one
// (a lightweight watch) it logs a timer sample a minute and every alarm as runtime events. It only measures: the
// session's stop gives freed memory back to the system. Main executor only.
class ProcessIdleMemorySentinel final : public IdleMemorySentinel {
public:
    // One entry per application window in the application's order: "title", "isVisible", "isKeyWindow",
    // "isMainWindow", "isMiniaturized", "level" (3 for a window kept on top, else 0) and "frame" ("x", "y", "width",
    // "height" in logical pixels, the origin at the screen's top left).
    using WindowList = std::function<std::vector<DiagnosticsFieldMap>()>;

    struct Environment {
        Executor& mainExecutor;
        TimerService& timers;
        const Clock& clock;
        const ProcessStatistics& process;
        WindowList windows;
        RuntimeEventSink runtimeEvent;
        // Runs live directly below it; a watch on any other folder is lightweight.
        std::filesystem::path diagnosticsDirectory;
    };

    static constexpr double sampleIntervalSeconds = 15;
    static constexpr double maxRuntimeSeconds = 21600;
    static constexpr int maxAlarmThresholdGB = 256;
    static constexpr double absoluteAlarmThresholdMB = 2048;
    static constexpr double baselineAlarmMultiple = 3;
    static constexpr double baselineAlarmFloorMB = 512;
    static constexpr double growthSpikeMB = 512;
    static constexpr double idleCpuAlarmPercent = 12;
    static constexpr double idleCpuAlarmGraceSeconds = 60;

    explicit ProcessIdleMemorySentinel(Environment environment);
    // Ends the watch's loop without a record and closes its files.
    ~ProcessIdleMemorySentinel() override;
    ProcessIdleMemorySentinel(const ProcessIdleMemorySentinel&) = delete;
    ProcessIdleMemorySentinel& operator=(const ProcessIdleMemorySentinel&) = delete;

    // A run folder that is not an existing folder (not a link) directly inside the diagnostics folder, as after a
    // discarded run, gives a lightweight watch: the files are never written where no run is.
    void start(std::optional<std::filesystem::path> runDirectory, std::string reason,
               SnapshotProvider snapshotProvider) override;
    void stop(std::string reason) override;

    bool isWatching() const { return startedAt_.has_value(); }
    // Whether run is a real folder directly inside diagnosticsDirectory.
    static bool isRunDirectory(const std::filesystem::path& run, const std::filesystem::path& diagnosticsDirectory);

private:
    struct Memory;

    Task<> runLoop();
    void writeSample(const std::string& phase, const std::string& reason);
    // `now` and the other instants below are monotonic seconds; "t" is wall-clock time.
    DiagnosticsFieldMap baseRecord(double wallNow, double now, const std::string& phase, const std::string& reason,
                                   const Memory& memory) const;
    std::optional<double> intervalCpuPercent(double cpuSeconds, double now) const;
    void writeLightweightSample(const std::string& phase, const std::string& reason, double now, const Memory& memory,
                                std::optional<double> cpuPercent);
    void emitAlarmsIfNeeded(double now, const Memory& memory, std::optional<double> cpuPercent,
                            const DiagnosticsFieldMap& sampleRecord);
    void emitAlarm(const std::string& kind, DiagnosticsFieldMap detail, const Memory& memory,
                   const DiagnosticsFieldMap& sampleRecord);
    void resetState();
    void event(std::string_view name, nlohmann::json fields) const;
    std::string runIDForEvents() const;

    Environment environment_;
    SequenceChecker sequence_;

    TaskHandle<> task_;
    std::unique_ptr<DiagnosticsNDJSONWriter> sampleWriter_;
    std::unique_ptr<DiagnosticsNDJSONWriter> alarmWriter_;
    std::optional<std::filesystem::path> runDirectory_;
    std::optional<double> startedAt_;  // monotonic
    int emittedThresholdGB_ = 0;
    SnapshotProvider snapshotProvider_;
    bool lightweight_ = false;
    std::optional<double> sessionBaselineMB_;
    std::optional<double> lastSampleFootprintMB_;
    std::optional<double> lastCpuSeconds_;
    std::optional<double> lastSampleWall_;
    std::set<std::string> firedAlarmKinds_;
    int lightweightHeartbeatCounter_ = 0;
};

}  // namespace lumenvale
