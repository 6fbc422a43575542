// An index of 60,000 recordings (a library of years), each with its audio and a text: the index read whole, the probe
// the first window's size waits for, the start's catalog repairs, and History's rows from the catalog's load. Goal: the repairs and History's rows each within a few seconds. Times are wall-clock from the call
// until the awaiting task has resumed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "App/History/HistoryItemLoader.hpp"
#include "App/Launch/LumenvaleStartupServices.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "Core/Runtime/Files/AtomicWrite.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "bench/CompressedRecording.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

constexpr int kRecordings = 60'000;

template <class T>
T runOn(ManualExecutor& main, Task<T> task) {
    const auto handle = spawn(main, std::move(task));
    while (!handle.isDone()) {
        if (main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return handle.result();
}

class HugeIndex {
public:
    HugeIndex() : base_(makeBase()) {
        fs::create_directories(base_ / "Recordings");
        fs::create_directories(base_ / "Transcripts");
        std::vector<RecordingMetadata> entries;
        entries.reserve(kRecordings);
        for (int i = 0; i < kRecordings; ++i) {
            RecordingMetadata record = compressedRecording(base_, i, 1'600'000'000.0, 1'000);
            record.note = "Lecture " + std::to_string(i) + " / week " + std::to_string(i % 52) +
                          " — notes on the chapter read aloud in class";
            // Some transcriptions an earlier run gave up on or was told to stop.
            if (i % 10 == 0) {
                record.transcription = RecordingTranscription{};
                record.transcription->state = i % 20 == 0 ? RecordingTranscription::State::failed
                                                          : RecordingTranscription::State::cancelled;
                record.transcription->recognitionOptionID = "zh-CN";
            }
            std::ofstream(record.filePath, std::ios::binary) << std::string(1'000, '\x01');
            std::ofstream(base_ / "Transcripts" / (record.id.uuidString() + ".txt")) << "text of " << i;
            entries.push_back(std::move(record));
        }
        std::reverse(entries.begin(), entries.end());  // newest first, as stored
        const auto bytes = RecordingIndexFile::encode(entries);
        if (!bytes || atomicWrite(base_ / "recordings.json", *bytes)) std::abort();
        indexBytes_ = bytes->size();
    }
    ~HugeIndex() { fs::remove_all(base_); }

    fs::path indexURL() const { return base_ / "recordings.json"; }
    std::size_t indexBytes() const { return indexBytes_; }

    ManualExecutor main;
    NotificationCenter notifications;

private:
    static fs::path makeBase() {
        std::string pattern = (fs::temp_directory_path() / "lumenvale-huge-index-XXXXXX").string();
        return mkdtemp(pattern.data());
    }

    fs::path base_;
    std::size_t indexBytes_ = 0;

public:
    RecordingCatalog catalog{{base_, notifications, {}, {}}};
};

HugeIndex& fixture() {
    static HugeIndex index;
    return index;
}

void BM_ReadHugeIndex(benchmark::State& state) {
    auto& index = fixture();
    for (auto _ : state) {
        const auto contents = RecordingIndexFile::read(index.indexURL());
        if (contents.entries.size() != kRecordings) state.SkipWithError("wrong count");
    }
    state.counters["indexMB"] = static_cast<double>(index.indexBytes()) / 1e6;
}
BENCHMARK(BM_ReadHugeIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What the first window's size waits for: whether the index lists any recording.
void BM_WindowProbeOfHugeIndex(benchmark::State& state) {
    auto& index = fixture();
    for (auto _ : state) {
        if (!RecordingIndexFile::holdsEntry(index.indexURL())) state.SkipWithError("no recording found");
    }
}
BENCHMARK(BM_WindowProbeOfHugeIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_StartRepairsOnHugeIndex(benchmark::State& state) {
    auto& index = fixture();
    for (auto _ : state) runOn(index.main, LumenvaleStartupServices::repair(&index.catalog));
}
BENCHMARK(BM_StartRepairsOnHugeIndex)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_HistoryRowsOfHugeIndex(benchmark::State& state) {
    auto& index = fixture();
    for (auto _ : state) {
        const auto rows = runOn(index.main, HistoryItemLoader::load(index.catalog, index.main));
        if (rows.size() != kRecordings) state.SkipWithError("not every recording is listed");
    }
}
BENCHMARK(BM_HistoryRowsOfHugeIndex)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// What History's first list waits for at 60,000 recordings: the entries, and the rows of a first screenful.
void BM_HistoryFirstScreenfulOfHugeIndex(benchmark::State& state) {
    auto& index = fixture();
    for (auto _ : state) {
        auto entries = runOn(index.main, index.catalog.load());
        entries.resize(HistoryItemLoader::firstScreenfulRows);
        if (HistoryItemLoader::rows(std::move(entries), index.catalog).size() != HistoryItemLoader::firstScreenfulRows)
            state.SkipWithError("the first screenful is not listed");
    }
}
BENCHMARK(BM_HistoryFirstScreenfulOfHugeIndex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A quit while a catalog new to the index (nothing decoded yet) loads it: how long the quit's wait for the queue
// takes. Goal: well under the load itself.
void BM_QuitWhileHugeIndexLoads(benchmark::State& state) {
    auto& index = fixture();
    const auto base = index.indexURL().parent_path();
    for (auto _ : state) {
        state.PauseTiming();
        RecordingCatalog fresh{{base, index.notifications, {}, {}}};
        const auto loading = spawn(index.main, fresh.load());
        index.main.runUntilIdle();
        state.ResumeTiming();
        fresh.waitUntilQueuedWritten();
        state.PauseTiming();
        while (!loading.isDone()) index.main.runUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuitWhileHugeIndexLoads)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace lumenvale
