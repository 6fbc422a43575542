// One generated hour of recogniser events through the audio pipeline's callback into the session store, translation
// off: each main-executor turn an event or the caption engine's delayed flush causes is timed until it returns (its
// last display refresh included). The turns of the first, tenth and sixtieth minute show whether a turn grows with
// the session's length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "bench/Support/GeneratedCaptionSession.hpp"
#include "bench/Support/LiveSessionBenchRig.hpp"

namespace lumenvale {
namespace {

struct TimedTurn {
    double at;  // seconds into the session
    double microseconds;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

// p50, p99 and max of the turns in the minute that ends at `minute`.
void reportMinute(benchmark::State& state, const std::vector<TimedTurn>& turns, int minute) {
    std::vector<double> window;
    for (const TimedTurn& turn : turns) {
        if (turn.at >= 60.0 * (minute - 1) && turn.at < 60.0 * minute) window.push_back(turn.microseconds);
    }
    const std::string suffix = "_" + std::to_string(minute) + "m_us";
    state.counters["p50" + suffix] = percentile(window, 0.50);
    state.counters["p99" + suffix] = percentile(window, 0.99);
    state.counters["max" + suffix] = window.empty() ? 0 : *std::max_element(window.begin(), window.end());
}

void captionEventHour(benchmark::State& state) {
    using Stopwatch = std::chrono::steady_clock;
    const auto micros = [](Stopwatch::duration elapsed) {
        return std::chrono::duration<double, std::micro>(elapsed).count();
    };
    std::vector<TimedTurn> turns;
    std::size_t events = 0;
    std::size_t commits = 0;
    double refreshes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        turns.clear();
        LiveSessionBenchRig rig(nullptr, {}, [](std::string_view, const nlohmann::json&, bool, std::source_location) {});
        rig.startListening();
        const std::vector<TimedEvent> session = generatedSession(rig.clock.wallNow(), 3600.0);
        events = session.size();
        const double refreshesBefore = rig.display.updateRequests();
        state.ResumeTiming();

        double elapsed = 0;
        for (const TimedEvent& timed : session) {
            if (timed.at > elapsed) {
                // The engine's delayed flush fires here; the session clock's tick shares the advance, so only an
                // advance that refreshed the display counts as a turn.
                const double before = rig.display.updateRequests();
                const auto started = Stopwatch::now();
                rig.timers.advance(timed.at - elapsed);
                rig.main.runUntilIdle();
                const auto took = Stopwatch::now() - started;
                if (rig.display.updateRequests() != before) turns.push_back({timed.at, micros(took)});
                elapsed = timed.at;
            }
            rig.transcriber->onEvent(timed.event);  // the recogniser's thread: copy and post
            const auto started = Stopwatch::now();
            rig.main.runUntilIdle();
            turns.push_back({timed.at, micros(Stopwatch::now() - started)});
        }

        state.PauseTiming();
        if (rig.store->sessionPhase.get() != LiveSessionPhase::listening) {
            state.SkipWithError("the session stopped before the hour ended");
        }
        commits = rig.store->core().committedSegments.get().size();
        refreshes = rig.display.updateRequests() - refreshesBefore;
        state.ResumeTiming();
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["commits"] = static_cast<double>(commits);
    state.counters["refreshes"] = refreshes;
    state.counters["turns"] = static_cast<double>(turns.size());
    for (const int minute : {1, 10, 60}) reportMinute(state, turns, minute);
}

BENCHMARK(captionEventHour)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace lumenvale
