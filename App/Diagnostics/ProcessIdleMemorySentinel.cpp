/*
 * Takes periodic readings of the process's memory and CPU time and turns them into log records and
 * alarms. start opens a watch, takes the first sample and spawns runLoop, which sleeps and samples
 * until it is cancelled or the time limit passes; stop takes a last sample. Each of these goes
 * through writeSample, which sends the record to the run's file or to runtime events and then has
 * emitAlarmsIfNeeded compare it with the baseline and the previous sample. startedAt_ marks an
 * open watch, and resetState closes the files and clears it.
 */
#include "App/Diagnostics/ProcessIdleMemorySentinel.hpp"

#include <algorithm>
#include <cmath>

#include "Core/Diagnostics/DiagnosticsRunContext.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"
#include "Core/Runtime/Tasks/TaskContext.hpp"

namespace lumenvale {
namespace fs = std::filesystem;

namespace {

// The MB figures count units of 1024 × 1024 bytes, so the absolute threshold of 2048 is exactly 2
// GiB.
constexpr double idleSentinelMebibyte = 1048576.0;

// Halves away from zero; 0 for a value that is not finite.
double idleSentinelRoundedToOneDecimal(double value) {
    // For example, 12.25 becomes 122.5, rounds to 123 and comes back as 12.3.
    return std::isfinite(value) ? std::round(value * 10.0) / 10.0 : 0.0;
}

}  // namespace

// One reading in full precision; only json() rounds, so the alarm checks compare unrounded
// figures.
struct ProcessIdleMemorySentinel::Memory {
    double footprintMB = 0;
    double residentMB = 0;
    double virtualMB = 0;
    double cpuSeconds = 0;
    std::int64_t activeProcessorCount = 0;
    std::string thermalState;
    bool lowPowerMode = false;
    bool read = false;  // false when the memory figures could not be read and are zeros

    DiagnosticsFieldMap json() const {
        return {
            {"footprintMB", idleSentinelRoundedToOneDecimal(footprintMB)},
            {"residentMB", idleSentinelRoundedToOneDecimal(residentMB)},
            {"virtualMB", idleSentinelRoundedToOneDecimal(virtualMB)},
            {"cpuSeconds", idleSentinelRoundedToOneDecimal(cpuSeconds)},
            {"activeProcessorCount", activeProcessorCount},
            {"thermalState", thermalState},
            {"lowPowerMode", lowPowerMode},
        };
    }
};

// sequence_ is built from environment_, which therefore has to stay declared before it in the
// class.
ProcessIdleMemorySentinel::ProcessIdleMemorySentinel(Environment environment)
    : environment_(std::move(environment)), sequence_(environment_.mainExecutor) {}

// Cancels first, because the loop captures this. No closing sample is taken, so the snapshot
// provider is not called during destruction.
ProcessIdleMemorySentinel::~ProcessIdleMemorySentinel() {
    task_.cancel();
    resetState();
}

bool ProcessIdleMemorySentinel::isRunDirectory(const fs::path& run, const fs::path& diagnosticsDirectory) {
    std::error_code error;
    // symlink_status looks at the entry itself, so a link to a folder is refused, as is a missing
    // path.
    if (!fs::is_directory(fs::symlink_status(run, error)) || error) return false;
    const fs::path parent = run.lexically_normal().parent_path();
    // Refuses "runs/a/", whose file name is empty, and a bare "a", which has no parent to compare.
    // The last check then compares the folders themselves, not their spelling.
    if (run.lexically_normal().filename().empty() || parent.empty()) return false;
    return fs::equivalent(parent, diagnosticsDirectory, error) && !error;
}

// An open watch is ended first and gets a closing record with the reason "restart". The start time
// and the writers must be set before the first writeSample, which returns at once without a start
// time and picks its destination by the writer. The loop is spawned last, so it finds the state
// complete.
void ProcessIdleMemorySentinel::start(std::optional<fs::path> runDirectory, std::string reason,
                                      SnapshotProvider snapshotProvider) {
    sequence_.check();
    stop("restart");

    // A run discarded meanwhile must not come back as an empty run holding only these files.
    if (runDirectory && !isRunDirectory(*runDirectory, environment_.diagnosticsDirectory)) runDirectory.reset();
    runDirectory_ = runDirectory;
    startedAt_ = environment_.clock.monotonicNow();
    emittedThresholdGB_ = 0;
    snapshotProvider_ = std::move(snapshotProvider);
    lightweight_ = !runDirectory_;
    sessionBaselineMB_.reset();
    lastSampleFootprintMB_.reset();
    firedAlarmKinds_.clear();
    lightweightHeartbeatCounter_ = 0;

    if (runDirectory_) {
        const fs::path events = *runDirectory_ / "events";
        std::error_code ignored;
        // Makes only the last folder of the path, so if the run has vanished since the check this
        // fails instead of bringing it back.
        fs::create_directory(events, ignored);
        sampleWriter_ = DiagnosticsNDJSONWriter::openFieldLog(events / "idle_memory_sentinel.ndjson",
                                                              "Lumenvale.IdleMemorySentinel.samples");
        alarmWriter_ = DiagnosticsNDJSONWriter::openFieldLog(events / "idle_memory_alarm.ndjson",
                                                             "Lumenvale.IdleMemorySentinel.alarms");
    }

    event("idleMemorySentinel.start",
          {
              {"runID", runIDForEvents()},
              {"runDirectory", runDirectory_ ? runDirectory_->string() : std::string()},
              {"lightweight", lightweight_},
              {"sampleIntervalSeconds", sampleIntervalSeconds},
              {"idleCpuAlarmGraceSeconds", idleCpuAlarmGraceSeconds},
              {"maxRuntimeSeconds", maxRuntimeSeconds},
              {"reason", reason},
          });
    // Gives the watch its baseline, if memory can be read, and its first CPU figure. It has no
    // cpuPercent itself, because stop has cleared the earlier figures.
    writeSample("start", reason);
    task_ = spawn(environment_.mainExecutor, [this]() -> Task<> { return runLoop(); });
}

// Writes no record when no watch is open. The last sample must come before resetState, which drops
// the writers, start time and provider that it uses.
void ProcessIdleMemorySentinel::stop(std::string reason) {
    sequence_.check();
    task_.cancel();
    task_ = {};
    if (startedAt_) writeSample("stop", reason);
    resetState();
}

// Sleeps before sampling, since start has already taken a sample. At 15 s a round, the limit of
// 21600 s is reached after about 1440 rounds.
Task<> ProcessIdleMemorySentinel::runLoop() {
    while (!isCancelled()) {
        try {
            co_await sleepFor(environment_.timers, sampleIntervalSeconds);
        } catch (const CancellationError&) {
            co_return;  // the sentinel may be gone
        }
        // Covers a cancel that the sleep did not report by throwing, before any member is touched.
        if (isCancelled()) co_return;
        // Checked only on waking, so the watch ends at the first round at or past the limit, with
        // a "finish" record in place of the timer sample.
        if (startedAt_ && environment_.clock.monotonicNow() - *startedAt_ >= maxRuntimeSeconds) {
            writeSample("finish", "maxRuntime");
            task_ = {};
            resetState();
            co_return;
        }
        writeSample("sample", "timer");
    }
}

// Uses one reading for the record, the alarms and the next comparison. The baseline and CPU
// percent come first, then the record, then its alarms, and the previous-sample fields last.
void ProcessIdleMemorySentinel::writeSample(const std::string& phase, const std::string& reason) {
    if (!startedAt_) return;
    // Durations go by the monotonic clock, so a wall clock set back or forward neither ends nor stretches a watch.
    const double now = environment_.clock.monotonicNow();
    const double wallNow = environment_.clock.wallNow();
    Memory memory;
    // After a failed read the footprint stays 0, which is below every memory threshold, so it
    // raises no memory alarm.
    if (const auto read = environment_.process.memory()) {
        memory.footprintMB = static_cast<double>(read->footprintBytes) / idleSentinelMebibyte;
        memory.residentMB = static_cast<double>(read->residentBytes) / idleSentinelMebibyte;
        memory.virtualMB = static_cast<double>(read->virtualBytes) / idleSentinelMebibyte;
        memory.read = true;
    }
    memory.cpuSeconds = environment_.process.processCPUSeconds();
    const auto host = environment_.process.host();
    memory.activeProcessorCount = host.activeProcessorCount;
    memory.thermalState = host.thermalState;
    memory.lowPowerMode = host.lowPowerMode;

    // A failed read's zeros would make the next good sample look like a jump from nothing.
    if (!sessionBaselineMB_ && memory.read) sessionBaselineMB_ = memory.footprintMB;
    const auto cpuPercent = intervalCpuPercent(memory.cpuSeconds, now);

    DiagnosticsFieldMap record = baseRecord(wallNow, now, phase, reason, memory);
    if (cpuPercent) record["cpuPercent"] = idleSentinelRoundedToOneDecimal(*cpuPercent);
    record["appState"] = snapshotProvider_ ? snapshotProvider_() : DiagnosticsFieldMap{};

    if (sampleWriter_) {
        sampleWriter_->appendFields(record);
    } else {
        writeLightweightSample(phase, reason, now, memory, cpuPercent);
    }
    emitAlarmsIfNeeded(now, memory, cpuPercent, record);

    // Replaced only now, because the alarm checks need the previous values. Growth is measured
    // from the last good reading; CPU time and its instant change together, since the percent
    // divides one difference by the other.
    if (memory.read) lastSampleFootprintMB_ = memory.footprintMB;
    lastCpuSeconds_ = memory.cpuSeconds;
    lastSampleWall_ = now;
}

DiagnosticsFieldMap ProcessIdleMemorySentinel::baseRecord(double wallNow, double now, const std::string& phase,
                                                          const std::string& reason, const Memory& memory) const {
    return {
        {"schemaVersion", 1},
        {"kind", "idleMemorySentinel"},
        {"t", wallNow},
        {"phase", phase},
        {"reason", reason},
        {"runID", runDirectory_ ? runDirectory_->filename().string() : std::string()},
        {"runDirectory", runDirectory_ ? runDirectory_->string() : std::string()},
        {"elapsedSeconds", startedAt_ ? now - *startedAt_ : 0.0},
        {"sampleIntervalSeconds", sampleIntervalSeconds},
        {"maxRuntimeSeconds", maxRuntimeSeconds},
        {"memory", memory.json()},
    };
}

// CPU time used since the previous sample over the time between them: 3 s in 15 s gives 20. It is
// not divided by the number of processors. There is no value for the first sample or when no time
// has passed, and a negative change gives 0.
std::optional<double> ProcessIdleMemorySentinel::intervalCpuPercent(double cpuSeconds, double now) const {
    if (!lastCpuSeconds_ || !lastSampleWall_) return std::nullopt;
    const double interval = now - *lastSampleWall_;
    if (!(interval > 0)) return std::nullopt;
    const double percent = (cpuSeconds - *lastCpuSeconds_) / interval * 100.0;
    return percent > 0 ? percent : 0.0;
}

// Start, stop and finish samples are always logged, but only the 4th, 8th, 12th and so on of the
// timer samples. The caller still checks the dropped ones for alarms, and cpuPercent covers just
// the last interval, not the whole minute.
void ProcessIdleMemorySentinel::writeLightweightSample(const std::string& phase, const std::string& reason,
                                                       double now, const Memory& memory,
                                                       std::optional<double> cpuPercent) {
    if (phase == "sample") {
        // One timer sample a minute.
        if (++lightweightHeartbeatCounter_ % 4 != 0) return;
    }
    nlohmann::json fields = {
        {"phase", phase},
        {"reason", reason},
        {"footprintMB", memory.footprintMB},
        {"residentMB", memory.residentMB},
        {"baselineMB", sessionBaselineMB_.value_or(0.0)},
        {"elapsedSeconds", startedAt_ ? now - *startedAt_ : 0.0},
        {"lightweight", true},
    };
    if (cpuPercent) fields["cpuPercent"] = idleSentinelRoundedToOneDecimal(*cpuPercent);
    event("idleMemorySentinel.sample", std::move(fields));
}

// Collects the alarms of one sample, then emits them in the order of the checks. If a watch steady
// at 400 MB jumps to 5120 MB, one call emits absolute, baselineMultiple, growthSpike and five
// milestones.
void ProcessIdleMemorySentinel::emitAlarmsIfNeeded(double now, const Memory& memory, std::optional<double> cpuPercent,
                                                   const DiagnosticsFieldMap& sampleRecord) {
    const double elapsed = startedAt_ ? now - *startedAt_ : 0.0;
    const double footprint = memory.footprintMB;
    std::vector<std::pair<std::string, DiagnosticsFieldMap>> alarms;
    // True only the first time a kind is recorded in a watch. It stands last in the conditions
    // below, so a kind is used up only when its threshold is met.
    const auto once = [this](const std::string& kind) { return firedAlarmKinds_.insert(kind).second; };

    if (cpuPercent && elapsed >= idleCpuAlarmGraceSeconds && *cpuPercent >= idleCpuAlarmPercent &&
        !firedAlarmKinds_.contains("idleCpuHigh")) {
        once("idleCpuHigh");
        alarms.push_back({"idleCpuHigh",
                          {{"cpuPercent", idleSentinelRoundedToOneDecimal(*cpuPercent)},
                           {"thresholdPercent", idleCpuAlarmPercent},
                           {"elapsedSeconds", elapsed},
                           {"graceSeconds", idleCpuAlarmGraceSeconds}}});
    }
    if (footprint >= absoluteAlarmThresholdMB && once("absolute")) {
        alarms.push_back({"absolute", {{"thresholdMB", absoluteAlarmThresholdMB}}});
    }
    // The floor governs small baselines: 100 MB needs 512, not 300, while 300 MB needs 900. The
    // sample that sets the baseline cannot raise this.
    if (sessionBaselineMB_ &&
        footprint >= std::max(*sessionBaselineMB_ * baselineAlarmMultiple, baselineAlarmFloorMB) &&
        once("baselineMultiple")) {
        alarms.push_back({"baselineMultiple", {{"baselineMB", *sessionBaselineMB_}, {"multiple", baselineAlarmMultiple}}});
    }
    // Not limited to once a watch: each sample at least 512 MB above the last good reading raises
    // it again.
    if (lastSampleFootprintMB_ && footprint - *lastSampleFootprintMB_ >= growthSpikeMB) {
        alarms.push_back({"growthSpike",
                          {{"deltaMB", footprint - *lastSampleFootprintMB_},
                           {"previousMB", *lastSampleFootprintMB_},
                           {"intervalSeconds", sampleIntervalSeconds}}});
    }
    // Whole gigabytes, clamped before the cast because converting an out-of-range double to int is
    // undefined.
    const double levelValue = std::floor(footprint / 1024.0);
    const int level = std::isfinite(levelValue)
                          ? static_cast<int>(std::clamp(levelValue, 0.0, static_cast<double>(maxAlarmThresholdGB)))
                          : 0;
    // One alarm for each level above the highest reported: after level 1, a footprint of 3500 MB
    // is level 3 and emits 2 and 3. Keeping the maximum stops a footprint that falls and rises
    // again from repeating them.
    for (int n = emittedThresholdGB_ + 1; n <= level; ++n) {
        alarms.push_back({"gigabyteMilestone",
                          {{"thresholdGB", n}, {"thresholdMB", static_cast<std::int64_t>(n) * 1024}}});
    }
    emittedThresholdGB_ = std::max(emittedThresholdGB_, level);

    for (auto& [kind, detail] : alarms) emitAlarm(kind, std::move(detail), memory, sampleRecord);
}

// Works on a copy of the sample's record, so the alarm keeps that sample's time, memory and
// application state. The line goes to whichever of the two files are open; the runtime event is
// sent either way.
void ProcessIdleMemorySentinel::emitAlarm(const std::string& kind, DiagnosticsFieldMap detail, const Memory& memory,
                                          const DiagnosticsFieldMap& sampleRecord) {
    DiagnosticsFieldMap record = sampleRecord;
    record["phase"] = "alarm";
    record["alarmKind"] = kind;
    record["alarmDetail"] = detail;
    record["windows"] = environment_.windows ? environment_.windows() : DiagnosticsFieldValue::MapList{};
    // The host and application snapshots are JSON already; the rest goes through the writer's sanitiser as a
    // sample does.
    nlohmann::json line = DiagnosticsNDJSONWriter::sanitized(record);
    line["host"] = DiagnosticsRunContext::hostSnapshot();
    line["app"] = DiagnosticsRunContext::appSnapshot();
    if (alarmWriter_) alarmWriter_->append(nlohmann::ordered_json(line));
    if (sampleWriter_) sampleWriter_->append(nlohmann::ordered_json(line));

    const auto appState = sampleRecord.find("appState");
    event("idleMemorySentinel.alarm",
          {
              {"alarmKind", kind},
              {"footprintMB", memory.footprintMB},
              {"residentMB", memory.residentMB},
              {"baselineMB", sessionBaselineMB_.value_or(0.0)},
              {"detail", DiagnosticsNDJSONWriter::sanitized(detail)},
              {"runID", runIDForEvents()},
              {"lightweight", lightweight_},
              {"appState", appState != sampleRecord.end() && std::holds_alternative<DiagnosticsFieldMap>(
                                                                 appState->second.storage())
                               ? DiagnosticsNDJSONWriter::sanitized(
                                     std::get<DiagnosticsFieldMap>(appState->second.storage()))
                               : nlohmann::json::object()},
          });
}

// Does no harm when nothing is open. Both writers begin closing before either is waited for. The
// previous CPU time and its instant must be cleared here, since start does not do so itself and a
// new watch would measure from the old one.
void ProcessIdleMemorySentinel::resetState() {
    // Each close waits until the lines queued before it are written.
    if (sampleWriter_) sampleWriter_->beginClose();
    if (alarmWriter_) alarmWriter_->beginClose();
    if (sampleWriter_) sampleWriter_->close();
    if (alarmWriter_) alarmWriter_->close();
    sampleWriter_.reset();
    alarmWriter_.reset();
    task_ = {};
    runDirectory_.reset();
    startedAt_.reset();
    emittedThresholdGB_ = 0;
    snapshotProvider_ = nullptr;
    lightweight_ = false;
    sessionBaselineMB_.reset();
    lastSampleFootprintMB_.reset();
    lastCpuSeconds_.reset();
    lastSampleWall_.reset();
    firedAlarmKinds_.clear();
    lightweightHeartbeatCounter_ = 0;
}

void ProcessIdleMemorySentinel::event(std::string_view name, nlohmann::json fields) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, true, std::source_location::current());
}

std::string ProcessIdleMemorySentinel::runIDForEvents() const {
    return runDirectory_ ? runDirectory_->filename().string() : std::string("(lightweight)");
}

}  // namespace lumenvale
