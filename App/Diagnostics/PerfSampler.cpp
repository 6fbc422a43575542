/*
 * Samples the process at an interval and appends each sample to a CSV file and, where they could
 * be opened, two NDJSON files. The sample timer only reads the clock and passes the work to the
 * sampler's queue, where the files and the previous readings are used. A second timer has small
 * blocks posted to the main executor to measure how late they run; that lag is shared through the
 * mutex-guarded Probe. start() first calls stop(), which cancels the timers, then writes a last
 * sample and closes the files on the queue, waiting for both.
 */
#include "App/Diagnostics/PerfSampler.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>

#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Files/WriteAll.hpp"

namespace lumenvale {
namespace {

constexpr double perfSamplerMebibyte = 1048576.0;

// Halves away from zero.
double perfSamplerRounded(double value, int decimals) {
    // With one decimal, 2.25 is scaled to 22.5, rounded to 23 and returned as 2.3.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// JSON has no form for NaN or infinity, so such values are written as 0.
double perfSamplerFiniteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

void perfSamplerAppendFixed(std::string& out, double value, int decimals) {
    char buffer[64];
    // to_chars ignores the locale, so the decimal separator cannot become a comma and split a CSV
    // column.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, perfSamplerFiniteOrZero(value), std::chars_format::fixed, decimals);
    out.append(buffer, result.ptr);
}

int perfSamplerCreate(const std::filesystem::path& path) {
    // O_TRUNC empties an existing file, so a second start in the same folder begins its files
    // anew.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void perfSamplerClose(int& file) {
    if (file >= 0) ::close(file);
    // The value -1 makes a repeated close harmless and is what the writers test to see that a file
    // is not open.
    file = -1;
}

void perfSamplerWriteRecord(int file, const nlohmann::json& record) {
    if (file < 0) return;
    auto line = Json::encodeCompactSorted(record);
    if (!line) return;
    line->push_back('\n');
    (void)writeAll(file, *line);
}

}  // namespace

// What the sampler queue and the main thread's probe blocks share. A block holds it weakly and does nothing once
// the sampler is gone, or once a later start or a stop has moved the generation on.
struct PerfSampler::Probe {
    std::mutex mutex;
    std::uint64_t generation = 0;
    // Set by a block that runs on the main thread, so early samples may find it empty; a stop
    // leaves it in place.
    std::optional<std::uint64_t> mainThreadID;
    // Wall time at which the block now in flight was scheduled; empty when none is awaited.
    std::optional<double> pendingScheduledAt;
    // Kept through a stop, so that the last sample can still report it; the next probe start sets
    // it to 0.
    double latestDelayMS = 0;
};

PerfSampler::PerfSampler(Environment environment)
    : environment_(environment), probe_(std::make_shared<Probe>()) {}

// Blocks until the queue has written the last sample, so the sampler must not be destroyed on its
// own queue.
PerfSampler::~PerfSampler() { stop(); }

double PerfSampler::effectiveInterval(double requestedSeconds) {
    // NaN would pass through std::max, because its comparison with the minimum is false.
    if (!std::isfinite(requestedSeconds)) return minimumIntervalSeconds;
    return std::max(requestedSeconds, minimumIntervalSeconds);
}

void PerfSampler::start(const std::filesystem::path& runDirectory, double sampleIntervalSeconds,
                        PipelineSnapshotProvider pipelineSnapshot) {
    stop();
    const double now = environment_.clock.wallNow();
    const std::uint64_t run = ++runGeneration_;
    queue_.async([this, runDirectory, now, run, provider = std::move(pipelineSnapshot)]() mutable {
        openFiles(runDirectory, now, std::move(provider));
        // Set on the queue after opening, so that ticks of this run match. It is set even when
        // opening failed; sample() then returns because csvFile_ is negative.
        openRun_ = run;
    });
    // Must follow the block that opens the files: the first probe is queued behind it and would
    // give up while csvFile_ is negative.
    startMainThreadProbe();
    const double period = effectiveInterval(sampleIntervalSeconds);
    sampleTimer_ = environment_.timers.every(period, [this, run] {
        // Read when the timer fires, so a busy queue does not shift the recorded time.
        const double firedAt = environment_.clock.wallNow();
        // A timer that fired while stop() cancelled it must not sample the next run.
        queue_.async([this, firedAt, run] {
            if (openRun_ == run) sample(firedAt);
        });
    });
}

void PerfSampler::stop() {
    // A sync from the queue onto itself would wait forever.
    assert(!queue_.isCurrent());
    sampleTimer_.cancel();
    sampleTimer_ = {};
    stopMainThreadProbe();
    const double now = environment_.clock.wallNow();
    queue_.sync([this, now] {
        // Covers the stretch since the last tick; when no run is open it returns at once.
        sample(now);
        closeFiles();
    });
}

void PerfSampler::waitUntilIdle() { queue_.sync([] {}); }

void PerfSampler::openFiles(const std::filesystem::path& runDirectory, double now, PipelineSnapshotProvider provider) {
    closeFiles();
    const int csv = perfSamplerCreate(runDirectory / "perf.csv");
    // Without the CSV file no run is open and the other two files are not created. A failure of
    // either of those costs only that file.
    if (csv < 0) return;
    (void)writeAll(csv, "t,cpuPercent,footprintMB,residentMB,thermalState,activeProcessorCount,lowPowerMode,"
                        "mainThreadLagMS\n");
    threadFile_ = perfSamplerCreate(runDirectory / "perf_threads.ndjson");
    pipelineFile_ = perfSamplerCreate(runDirectory / "perf_pipeline.ndjson");
    provider_ = std::move(provider);
    // Clearing the previous readings makes the first thread loads and pipeline deltas 0 instead of
    // differences against an earlier run.
    lastPipelineSnapshot_.clear();
    lastThreadCPUSeconds_.clear();
    lastThreadWall_.reset();
    csvFile_ = csv;
    // Baseline for the next sample; the row written now has nothing to compare with and shows 0
    // percent.
    lastCPUSeconds_ = environment_.process.processCPUSeconds();
    lastWall_ = now;
    writeSample(now, 0);
}

void PerfSampler::closeFiles() {
    perfSamplerClose(csvFile_);
    perfSamplerClose(threadFile_);
    perfSamplerClose(pipelineFile_);
    provider_ = nullptr;
    lastPipelineSnapshot_.clear();
}

void PerfSampler::sample(double now) {
    if (csvFile_ < 0) return;
    const double cpu = environment_.process.processCPUSeconds();
    const double elapsed = now - lastWall_;
    // Going from 4.0 to 5.5 CPU seconds within 1.0 s gives 150, so several busy threads can exceed
    // 100. A wall clock that stood still or went back gives 0.
    const double cpuPercent = elapsed > 0 ? (cpu - lastCPUSeconds_) / elapsed * 100.0 : 0.0;
    lastCPUSeconds_ = cpu;
    lastWall_ = now;
    writeSample(now, cpuPercent);
}

void PerfSampler::writeSample(double now, double cpuPercent) {
    double footprintMB = 0;
    double residentMB = 0;
    // When memory cannot be read, both columns stay 0 and the row is still written.
    if (const auto memory = environment_.process.memory()) {
        footprintMB = static_cast<double>(memory->footprintBytes) / perfSamplerMebibyte;
        residentMB = static_cast<double>(memory->residentBytes) / perfSamplerMebibyte;
    }
    double lagMS = 0;
    {
        std::lock_guard lock(probe_->mutex);
        // The age of a waiting block shows a stall before it ends: a last delay of 5 ms and a
        // block pending for 300 ms give 300.
        double pendingAgeMS = 0;
        if (probe_->pendingScheduledAt) {
            pendingAgeMS = (now - *probe_->pendingScheduledAt) * 1000.0;
            // Written as a negation so that NaN becomes 0 as well as a negative age, which a clock
            // set back can cause.
            if (!(pendingAgeMS > 0)) pendingAgeMS = 0;
        }
        lagMS = std::max(probe_->latestDelayMS, pendingAgeMS);
    }
    const auto host = environment_.process.host();
    static const char* const thermalStates[] = {"nominal", "fair", "serious", "critical"};
    // A state outside the four listed words is written as "unknown", so the column has a fixed
    // vocabulary.
    const bool knownThermal = std::find(std::begin(thermalStates), std::end(thermalStates), host.thermalState) !=
                              std::end(thermalStates);

    std::string row;
    perfSamplerAppendFixed(row, now, 1);
    row += ',';
    perfSamplerAppendFixed(row, cpuPercent, 1);
    row += ',';
    perfSamplerAppendFixed(row, footprintMB, 1);
    row += ',';
    perfSamplerAppendFixed(row, residentMB, 1);
    row += ',';
    row += knownThermal ? host.thermalState : std::string("unknown");
    row += ',';
    row += std::to_string(host.activeProcessorCount);
    row += host.lowPowerMode ? ",true," : ",false,";
    perfSamplerAppendFixed(row, lagMS, 0);
    row += '\n';
    (void)writeAll(csvFile_, row);

    writeThreadSample(now, cpuPercent, lagMS);
    writePipelineSample(now, cpuPercent, lagMS);
}

void PerfSampler::writeThreadSample(double now, double cpuPercent, double mainLagMS) {
    if (threadFile_ < 0) return;
    std::optional<std::uint64_t> mainThreadID;
    {
        // The identifier is copied out so that the lock is not held while the threads are listed.
        std::lock_guard lock(probe_->mutex);
        mainThreadID = probe_->mainThreadID;
    }
    const auto threads = environment_.process.threads();
    const double elapsed = lastThreadWall_ ? now - *lastThreadWall_ : 0.0;
    nlohmann::json record = {
        {"t", now},
        {"processCPUPercent", perfSamplerRounded(perfSamplerFiniteOrZero(cpuPercent), 1)},
        {"mainThreadLagMS", perfSamplerRounded(perfSamplerFiniteOrZero(mainLagMS), 1)},
        {"topThreads", topThreadSamples(threads, lastThreadCPUSeconds_, elapsed, mainThreadID, threadLimit)},
    };
    // Replaced only after topThreadSamples has used the old readings. Starting from empty also
    // drops threads that have ended.
    lastThreadCPUSeconds_.clear();
    for (const auto& thread : threads) lastThreadCPUSeconds_[thread.threadID] = thread.userSeconds + thread.systemSeconds;
    lastThreadWall_ = now;
    perfSamplerWriteRecord(threadFile_, record);
}

nlohmann::json PerfSampler::topThreadSamples(const std::vector<ProcessStatistics::Thread>& threads,
                                             const std::map<std::uint64_t, double>& previousCPUSeconds,
                                             double elapsedSeconds, std::optional<std::uint64_t> mainThreadID,
                                             int limit) {
    struct Entry {
        double cpuPercent;
        nlohmann::json object;
    };
    std::vector<Entry> entries;
    entries.reserve(threads.size());
    for (std::size_t index = 0; index < threads.size(); ++index) {
        const auto& thread = threads[index];
        double cpuPercent = 0;
        const auto previous = previousCPUSeconds.find(thread.threadID);
        // A thread seen for the first time gets 0, not its lifetime total taken as a load.
        if (previous != previousCPUSeconds.end() && elapsedSeconds > 0) {
            cpuPercent = (thread.userSeconds + thread.systemSeconds - previous->second) / elapsedSeconds * 100.0;
            if (!(cpuPercent > 0)) cpuPercent = 0;
        }
        cpuPercent = perfSamplerRounded(cpuPercent, 1);
        // "rankHint" is the position in the incoming list, before sorting. An identifier of 0 is
        // written as empty text and never matches the main thread.
        entries.push_back(Entry{
            cpuPercent,
            {
                {"rankHint", static_cast<std::int64_t>(index)},
                {"threadID", thread.threadID == 0 ? std::string() : std::to_string(thread.threadID)},
                {"isMainThread", mainThreadID.has_value() && thread.threadID != 0 && *mainThreadID == thread.threadID},
                {"cpuPercent", cpuPercent},
                {"userSeconds", perfSamplerRounded(perfSamplerFiniteOrZero(thread.userSeconds), 3)},
                {"systemSeconds", perfSamplerRounded(perfSamplerFiniteOrZero(thread.systemSeconds), 3)},
                {"runState", thread.runState},
                // Linux reports no swapped or idle bits, so no thread is skipped as idle.
                {"flags", 0},
                // A thread serves no dispatch queue here.
                {"dispatchQAddr", ""},
            },
        });
    }
    // Stability keeps equal loads in their incoming order, as in a run's first sample, where all
    // are 0. The rounded values are compared, so 1.04 and 1.01 tie.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.cpuPercent > b.cpuPercent; });
    // A limit of 0 or below still keeps one thread.
    const std::size_t keep = static_cast<std::size_t>(std::max(limit, 1));
    nlohmann::json result = nlohmann::json::array();
    for (std::size_t index = 0; index < entries.size() && index < keep; ++index) {
        result.push_back(std::move(entries[index].object));
    }
    return result;
}

void PerfSampler::writePipelineSample(double now, double cpuPercent, double mainLagMS) {
    if (pipelineFile_ < 0 || !provider_) return;
    // The provider runs on the sampler queue, not the main thread, so it must be callable from
    // there.
    auto current = finiteValues(provider_());
    const auto change = delta(current, lastPipelineSnapshot_);
    nlohmann::json record = {
        {"t", now},
        {"processCPUPercent", perfSamplerRounded(perfSamplerFiniteOrZero(cpuPercent), 1)},
        {"mainThreadLagMS", perfSamplerRounded(perfSamplerFiniteOrZero(mainLagMS), 1)},
        {"metrics", current},
        {"delta", change},
    };
    // Moved only now, since the delta and the record both needed `current`.
    lastPipelineSnapshot_ = std::move(current);
    perfSamplerWriteRecord(pipelineFile_, record);
}

std::map<std::string, double> PerfSampler::finiteValues(const std::map<std::string, double>& metrics) {
    std::map<std::string, double> result;
    for (const auto& [key, value] : metrics) {
        // A non-finite metric is left out rather than set to 0, so its next finite value starts
        // with a delta of 0.
        if (std::isfinite(value)) result.emplace(key, perfSamplerRounded(value, 3));
    }
    return result;
}

std::map<std::string, double> PerfSampler::delta(const std::map<std::string, double>& current,
                                                 const std::map<std::string, double>& previous) {
    std::map<std::string, double> result;
    for (const auto& [key, value] : current) {
        const auto before = previous.find(key);
        // A new key is compared with itself and gives 0; 12 after 9.5 gives 2.5. A key that has
        // vanished gets no entry.
        const double change = value - (before == previous.end() ? value : before->second);
        if (std::isfinite(change)) result.emplace(key, perfSamplerRounded(change, 3));
    }
    return result;
}

void PerfSampler::startMainThreadProbe() {
    stopMainThreadProbe();
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(probe_->mutex);
        generation = ++probe_->generation;
        probe_->latestDelayMS = 0;
        probe_->pendingScheduledAt.reset();
    }
    // The identifier of the thread that runs main-executor work is the main thread's.
    environment_.mainExecutor.post(
        [weakProbe = std::weak_ptr<Probe>(probe_), generation, process = &environment_.process] {
            // Holding the Probe keeps it alive to the end of the block. The process statistics are
            // held by plain pointer and must outlive the block.
            const auto probe = weakProbe.lock();
            if (!probe) return;
            const auto identifier = process->currentThreadID();
            std::lock_guard lock(probe->mutex);
            if (probe->generation == generation) probe->mainThreadID = identifier;
        });
    const double now = environment_.clock.wallNow();
    // The first probe is queued at once instead of waiting for the timer's first interval.
    queue_.async([this, now] { scheduleMainThreadProbe(now); });
    probeTimer_ = environment_.timers.every(probeIntervalSeconds, [this] {
        const double firedAt = environment_.clock.wallNow();
        queue_.async([this, firedAt] { scheduleMainThreadProbe(firedAt); });
    });
}

void PerfSampler::scheduleMainThreadProbe(double now) {
    if (csvFile_ < 0) return;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(probe_->mutex);
        if (probe_->pendingScheduledAt) return;  // one block in flight at most
        // Later ticks return above while this is set, so a stalled main thread gathers no pile of
        // blocks and the stall is measured from its first unanswered one.
        probe_->pendingScheduledAt = now;
        generation = probe_->generation;
    }
    environment_.mainExecutor.post(
        [weakProbe = std::weak_ptr<Probe>(probe_), generation, now, clock = &environment_.clock] {
            const auto probe = weakProbe.lock();
            if (!probe) return;
            // Read before taking the lock, so waiting for the lock is not counted as lag.
            const double ranAt = clock->wallNow();
            std::lock_guard lock(probe->mutex);
            // An outdated block must not clear the pending time, which may belong to a block of a
            // newer run.
            if (probe->generation != generation) return;
            const double delayMS = (ranAt - now) * 1000.0;
            probe->latestDelayMS = delayMS > 0 ? delayMS : 0;
            probe->pendingScheduledAt.reset();
        });
}

void PerfSampler::stopMainThreadProbe() {
    probeTimer_.cancel();
    probeTimer_ = {};
    std::lock_guard lock(probe_->mutex);
    // Retires blocks still waiting on the main executor; clearing the pending time then lets the
    // next start schedule its own.
    ++probe_->generation;
    probe_->pendingScheduledAt.reset();
}

}  // namespace lumenvale
