// What one display refresh costs the display cache as the session grows: a refresh that takes in one newly committed
// sentence and hands its rows to a frame, one that writes a committed translation into the last unit, and, for
// comparison, a forced rebuild of every row. The first two should not grow with the number of committed sentences.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "App/Session/Display/LiveCaptionDisplayCache.hpp"
#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"

namespace lumenvale {
namespace {

CaptionSegment sentence(int index, std::optional<Uuid> unit = std::nullopt) {
    CaptionSegment segment;
    segment.sourceText = "Sentence number " + std::to_string(index) + " of the session, said out loud.";
    segment.state = CaptionSegmentState::final;
    segment.translationUnitID = unit;
    return segment;
}

ChunkedList<CaptionSegment> session(int length) {
    ChunkedList<CaptionSegment> list;
    for (int index = 0; index < length; ++index) list.push_back(sentence(index));
    return list;
}

LiveCaptionDisplayFrame frameOf(const LiveCaptionDisplayCache& cache) {
    LiveCaptionDisplayFrame frame;
    frame.sourceRevision = cache.sourceRevision();
    frame.sourceTextTail = cache.sourceTextRows();
    frame.mergedBilingualSourceTail = cache.mergedBilingualRows();
    return frame;
}

void BM_RefreshAppendingOneSentence(benchmark::State& state) {
    ChunkedList<CaptionSegment> list = session(static_cast<int>(state.range(0)));
    LiveCaptionDisplayCache cache(SystemClock::shared());
    cache.updateSourceRows(list, {}, "store.init", std::nullopt);
    int next = static_cast<int>(list.size());
    for (auto _ : state) {
        list.push_back(sentence(next++));
        cache.updateSourceRows(list, {}, "asr.final", std::nullopt);
        benchmark::DoNotOptimize(frameOf(cache));
    }
}

void BM_RefreshPatchingTheLastUnit(benchmark::State& state) {
    ChunkedList<CaptionSegment> list = session(static_cast<int>(state.range(0)));
    LiveCaptionDisplayCache cache(SystemClock::shared());
    cache.updateSourceRows(list, {}, "store.init", std::nullopt);
    const std::size_t count = list.size();
    int round = 0;
    for (auto _ : state) {
        const Uuid unit = Uuid::random();
        LiveCaptionDisplayTranslationPatch patch{unit, {list[count - 2].id, list[count - 1].id}, list[count - 1].id,
                                                 "第 " + std::to_string(++round) + " 次翻译"};
        cache.updateSourceRows(list, {}, "translation.committed.success", patch);
        benchmark::DoNotOptimize(frameOf(cache));
    }
}

void BM_ForcedRebuild(benchmark::State& state) {
    const ChunkedList<CaptionSegment> list = session(static_cast<int>(state.range(0)));
    LiveCaptionDisplayCache cache(SystemClock::shared());
    for (auto _ : state) {
        cache.updateSourceRows(list, {}, "settings.translationTarget", std::nullopt);
        benchmark::DoNotOptimize(frameOf(cache));
    }
}

BENCHMARK(BM_RefreshAppendingOneSentence)->Arg(1'000)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_RefreshPatchingTheLastUnit)->Arg(1'000)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_ForcedRebuild)->Arg(1'000)->Arg(10'000);

}  // namespace
}  // namespace lumenvale
