// The recording index at 10,000 recordings: load, upsert (a new recording and a changed one) and delete, each a
// full read-modify-write of recordings.json with its fsync. Goal: each under 100 ms. Times are wall-clock; the
// CPU column is the whole process (the work runs on the catalog's queue, not the calling thread).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "App/History/RecordingCatalog.hpp"
#include "App/History/RecordingIndexFile.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/AtomicWrite.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

constexpr int kRecordings = 10'000;

// A temporary base holding an index of `count` recordings like the session recorder writes them.
class IndexFixture {
public:
    explicit IndexFixture(int count) {
        std::string pattern = (fs::temp_directory_path() / "lumenvale-bench-XXXXXX").string();
        base_ = mkdtemp(pattern.data());
        LumenvalePaths::setAppSupportBaseOverride(base_);
        std::vector<RecordingMetadata> entries;
        for (int i = 0; i < count; ++i) entries.push_back(recording(i));
        std::reverse(entries.begin(), entries.end());  // newest first, as stored
        const auto bytes = RecordingIndexFile::encode(entries);
        if (!bytes || atomicWrite(base_ / "recordings.json", *bytes)) std::abort();
        fs::create_directories(base_ / "Recordings");
    }
    ~IndexFixture() {
        LumenvalePaths::setAppSupportBaseOverride(std::nullopt);
        fs::remove_all(base_);
    }

    RecordingMetadata recording(int i) const {
        RecordingMetadata record;
        record.id = Uuid::random();
        record.startedAt = 1'700'000'000.0 + i * 600.0;
        record.endedAt = record.startedAt + 540.5;
        record.filePath = (base_ / "Recordings" / ("20240101-000000-" + std::to_string(i) + ".m4a")).string();
        record.duration = 540.5;
        record.byteCount = 2'170'000;
        record.audioFormat = "m4a/aac";
        record.sampleRate = 16000;
        record.channelCount = 1;
        if (i % 3 == 0) record.note = "Lecture " + std::to_string(i) + " / week " + std::to_string(i % 52);
        return record;
    }

private:
    fs::path base_;
};

void BM_LoadIndex(benchmark::State& state) {
    IndexFixture fixture(kRecordings);
    for (auto _ : state) {
        auto entries = RecordingCatalog::load();
        if (entries.size() != kRecordings) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(entries);
    }
}
BENCHMARK(BM_LoadIndex)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_UpsertNewRecording(benchmark::State& state) {
    IndexFixture fixture(kRecordings);
    int next = kRecordings;
    for (auto _ : state) RecordingCatalog::upsert(fixture.recording(next++));
}
BENCHMARK(BM_UpsertNewRecording)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_UpsertChangedRecording(benchmark::State& state) {
    IndexFixture fixture(kRecordings);
    auto record = RecordingCatalog::load()[kRecordings / 2];
    for (auto _ : state) {
        record.duration += 1;
        RecordingCatalog::upsert(record);
    }
}
BENCHMARK(BM_UpsertChangedRecording)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_DeleteRecording(benchmark::State& state) {
    IndexFixture fixture(kRecordings);
    auto entries = RecordingCatalog::load();
    std::size_t next = 0;
    for (auto _ : state) RecordingCatalog::deleteRecording(entries.at(next++).id);
}
BENCHMARK(BM_DeleteRecording)->Unit(benchmark::kMillisecond)->Iterations(50)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
}  // namespace lumenvale
