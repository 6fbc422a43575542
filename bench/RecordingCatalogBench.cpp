// The recording index at 10,000 recordings: load, upsert (a new recording and a changed one) and delete, each a
// full read-modify-write of recordings.json with its fsync, and the start of a session recording (its WAV and its
// index entry). Goal: each under 100 ms. And the index made again from the files of 5,000 sessions with their
// 15,000 texts when it was cut short: goal under 5 s. Times are wall-clock from the call until the awaiting task has resumed;
// the CPU column is the whole process (the work runs on the catalog's and the recorder's queues).
//
// Every operation is awaited from a task on a hand-run main executor that times each item it runs:
// "mainLongestTaskMs" is the longest of them. No index I/O may run there, so it must stay under 2 ms (a recording
// start included); a run that goes over, or a deletion that reaches the runtime log from there, is an error.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "App/Recordings/AudioSessionRecorder.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Recordings/WavHeader.hpp"
#include "bench/Support/CompressedRecording.hpp"
#include "Core/Runtime/Files/AtomicWrite.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

constexpr int kRecordings = 10'000;
constexpr double kMainTaskLimitMs = 2.0;

// How long this thread has waited for a CPU while it could run, in milliseconds (0 where the kernel does not say).
// On a busy machine that wait says nothing about the work, so it is left out of a task's time.
double cpuWaitMs() {
    std::ifstream in("/proc/thread-self/schedstat");
    unsigned long long running = 0, waiting = 0;
    in >> running >> waiting;
    return static_cast<double>(waiting) / 1e6;
}

// The main executor of the bench: work runs on the bench's thread when it is driven, each item timed (its wall time,
// blocking included, less the time the thread waited for a CPU).
class TimedMainExecutor final : public Executor {
public:
    void post(std::function<void()> work) override { queue_.post(std::move(work)); }
    bool isCurrent() const override { return queue_.isCurrent(); }

    // Runs the task to its end; the queues it waits on work meanwhile.
    template <class T>
    T run(Task<T> task) {
        const auto handle = spawn(*this, std::move(task));
        while (!handle.isDone()) {
            const double waitedBefore = cpuWaitMs();
            const auto began = std::chrono::steady_clock::now();
            if (!queue_.runOne()) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - began;
            longestMs_ = std::max(longestMs_, took.count() - (cpuWaitMs() - waitedBefore));
        }
        return handle.result();
    }

    double longestMs() const { return longestMs_; }

private:
    ManualExecutor queue_;
    double longestMs_ = 0;
};

// A temporary base holding an index of `count` recordings like the session recorder writes them, and a catalog over
// it whose runtime log deletion counts the calls that came on the main executor.
class IndexFixture {
public:
    explicit IndexFixture(int count) : base_(makeBase()) {
        std::vector<RecordingMetadata> entries;
        for (int i = 0; i < count; ++i) entries.push_back(recording(i));
        std::reverse(entries.begin(), entries.end());  // newest first, as stored
        const auto bytes = RecordingIndexFile::encode(entries);
        if (!bytes || atomicWrite(base_ / "recordings.json", *bytes)) std::abort();
        fs::create_directories(base_ / "Recordings");
    }
    ~IndexFixture() { fs::remove_all(base_); }

    RecordingMetadata recording(int i) const {
        RecordingMetadata record = compressedRecording(base_, i, 1'700'000'000.0, 2'170'000);
        if (i % 3 == 0) record.note = "Lecture " + std::to_string(i) + " / week " + std::to_string(i % 52);
        return record;
    }

    // Reports the main executor's longest task, and fails the run when catalog work ran on it.
    void report(benchmark::State& state) const {
        state.counters["mainLongestTaskMs"] = main.longestMs();
        if (deletionsOnMain > 0) state.SkipWithError("the runtime log deletion ran on the main executor");
        if (main.longestMs() > kMainTaskLimitMs) state.SkipWithError("a main-executor task took 2 ms or more");
    }

    TimedMainExecutor main;
    NotificationCenter notifications;
    std::atomic<int> deletionsOnMain = 0;

private:
    static fs::path makeBase() {
        std::string pattern = (fs::temp_directory_path() / "lumenvale-bench-XXXXXX").string();
        return mkdtemp(pattern.data());
    }

    fs::path base_;

public:
    RecordingCatalog catalog{{base_,
                              notifications,
                              {},
                              {[this](const std::set<Uuid>&, const std::set<std::string>&) {
                                   if (main.isCurrent()) ++deletionsOnMain;
                               },
                               {}}}};
};

void BM_LoadIndex(benchmark::State& state) {
    IndexFixture fixture(kRecordings);
    for (auto _ : state) {
        auto entries = fixture.main.run(fixture.catalog.load());
        if (entries.size() != kRecordings) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(entries);
    }
    fixture.report(state);
}
BENCHMARK(BM_LoadIndex)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_UpsertNewRecording(benchmark::State& state) {
    IndexFixture fixture(kRecordings);
    int next = kRecordings;
    for (auto _ : state) fixture.main.run(fixture.catalog.upsert(fixture.recording(next++)));
    fixture.report(state);
}
BENCHMARK(BM_UpsertNewRecording)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_UpsertChangedRecording(benchmark::State& state) {
    IndexFixture fixture(kRecordings);
    auto record = fixture.main.run(fixture.catalog.load())[kRecordings / 2];
    for (auto _ : state) {
        record.duration += 1;
        fixture.main.run(fixture.catalog.upsert(record));
    }
    fixture.report(state);
}
BENCHMARK(BM_UpsertChangedRecording)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_DeleteRecording(benchmark::State& state) {
    IndexFixture fixture(kRecordings);
    auto entries = fixture.main.run(fixture.catalog.load());
    std::size_t next = 0;
    for (auto _ : state) fixture.main.run(fixture.catalog.deleteRecording(entries.at(next++).id));
    fixture.report(state);
}
BENCHMARK(BM_DeleteRecording)->Unit(benchmark::kMillisecond)->Iterations(50)->MeasureProcessCPUTime()->UseRealTime();

// The start of a session recording as the live pipeline awaits it: the folders, the WAV and its header, and the new
// entry in an index of 10,000 recordings. The stop of each recording is not timed.
void BM_RecordingStart(benchmark::State& state) {
    IndexFixture fixture(kRecordings);
    AudioSessionRecorder recorder(SystemClock::shared(), fixture.catalog, {}, AudioSessionRecorder::Options{});
    for (auto _ : state) {
        if (fixture.main.run(recorder.start())) state.SkipWithError("the recording did not start");
        state.PauseTiming();
        recorder.stop();
        recorder.waitUntilIdle();
        state.ResumeTiming();
    }
    fixture.report(state);
}
BENCHMARK(BM_RecordingStart)->Unit(benchmark::kMillisecond)->Iterations(20)->MeasureProcessCPUTime()->UseRealTime();

// 5,000 sessions as the recorder leaves them (a short WAV named by its local start and its identifier's first eight
// digits, and three texts named by the identifier) under an index cut short before its first entry ended: every
// identifier comes back from the texts' names.
void BM_RebuildCutIndex(benchmark::State& state) {
    constexpr int kSessions = 5'000;
    IndexFixture fixture(0);
    const fs::path base = fixture.catalog.paths().appSupportBase();
    fs::create_directories(base / "Transcripts");
    const auto header = WavHeader{3200, 16000, 1, 16}.bytes();
    std::string wav(header.begin(), header.end());
    wav.append(3200, '\x01');  // 0.1 s
    std::vector<RecordingMetadata> entries;
    for (int i = 0; i < kSessions; ++i) {
        RecordingMetadata record;
        record.id = Uuid::random();
        record.startedAt = 1'700'000'000.0 + i * 600.0;
        const std::time_t start = static_cast<std::time_t>(record.startedAt);
        std::tm local{};
        localtime_r(&start, &local);
        char name[32];
        std::strftime(name, sizeof name, "%Y%m%d-%H%M%S-", &local);
        record.filePath = (base / "Recordings" / (name + record.id.uuidString().substr(0, 8) + ".wav")).string();
        record.duration = 0.1;
        record.endedAt = record.startedAt + 0.1;
        std::ofstream(record.filePath, std::ios::binary) << wav;
        for (const char* suffix : {".txt", ".bilingual.txt", ".words.json"}) {
            std::ofstream(base / "Transcripts" / (record.id.uuidString() + suffix)) << "text of " << i;
        }
        entries.push_back(std::move(record));
    }
    const auto whole = RecordingIndexFile::encode(entries);
    if (!whole) std::abort();
    const std::string cut = whole->substr(0, 100);
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& copy : RecordingIndexFile::keptAsideFiles(base / "recordings.json")) fs::remove(copy);
        if (atomicWrite(base / "recordings.json", cut)) std::abort();
        state.ResumeTiming();
        fixture.main.run(fixture.catalog.recoverIndex());
        const auto repair = fixture.catalog.indexRepair();
        if (!repair || !repair->saved || repair->recovered != kSessions) state.SkipWithError("not rebuilt whole");
    }
    fixture.report(state);
}
BENCHMARK(BM_RebuildCutIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace lumenvale
