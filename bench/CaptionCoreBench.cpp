// Live captioning through the caption core on virtual time: about 20 partials a second, utterances growing word
// by word up to 60 words, a final every few seconds. One and two hours, to show that time and memory grow with
// the session's length, not faster.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Caption/CaptionCore.hpp"
#include "bench/GeneratedCaptionSession.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"

namespace lumenvale {
namespace {

double heapInUseKiB() { return static_cast<double>(mallinfo2().uordblks) / 1024.0; }

// selfSegments: the live analyser closes its own utterances (no freezing from partials); otherwise the core
// freezes stable leading sentences as the replay does.
// The argument is the session's length in hours.
void session(benchmark::State& state, bool selfSegments) {
    constexpr double wallStart = 1'700'000'000.0;
    const std::vector<TimedEvent> session = generatedSession(wallStart, 3600.0 * static_cast<double>(state.range(0)));
    std::size_t partials = 0;
    for (const TimedEvent& timed : session) partials += timed.event.isPartial() ? 1 : 0;

    CaptionCore::Config config{true, true, false};
    EngineCapabilities caps{true, selfSegments, false, true, false, std::nullopt};
    std::size_t committedSegments = 0;
    std::size_t committedBytes = 0;
    std::size_t flushes = 0;
    int frozen = 0;
    double coreHeapKiB = 0;
    for (auto _ : state) {
        const double heapBefore = heapInUseKiB();
        VirtualClock clock(wallStart);
        ManualTimerService timers(clock);
        CaptionCore core([&] { return config; }, [&] { return caps; }, [&] { return clock.wallNow(); },
                         CaptionCore::scheduler(timers));
        core.onActivity = [&](CaptionCore::Activity activity) {
            flushes += activity != CaptionCore::Activity::finalApplied ? 1 : 0;
        };
        double elapsed = 0;
        for (const TimedEvent& timed : session) {
            if (timed.at > elapsed) {
                timers.advance(timed.at - elapsed);
                elapsed = timed.at;
            }
            core.ingest(timed.event);
        }
        timers.advance(1);
        committedSegments = core.committedSegments.get().size();
        frozen = core.lockCount.get();
        coreHeapKiB = heapInUseKiB() - heapBefore;  // what the core holds at the end: committed text, word times
        committedBytes = 0;
        for (const CaptionSegment& segment : core.committedSegments.get()) committedBytes += segment.sourceText.size();
    }
    state.counters["partials"] = static_cast<double>(partials);
    state.counters["flushes"] = static_cast<double>(flushes) / static_cast<double>(state.iterations());
    state.counters["segments"] = static_cast<double>(committedSegments);
    state.counters["frozen"] = frozen;
    state.counters["committedKiB"] = static_cast<double>(committedBytes) / 1024.0;
    state.counters["coreHeapKiB"] = coreHeapKiB;
}

BENCHMARK_CAPTURE(session, selfSegmenting, true)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(session, freezing, false)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumenvale
