// One hour of live captioning through the caption core on virtual time: about 20 partials a second, utterances
// growing word by word up to 60 words, a final every few seconds.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Caption/CaptionCore.hpp"
#include "Core/Runtime/ManualTimerService.hpp"
#include "Core/Runtime/VirtualClock.hpp"

namespace lumenvale {
namespace {

constexpr double kSessionSeconds = 3600;
constexpr double kPartialSpacing = 0.05;

struct TimedEvent {
    double at;  // seconds after the start
    ASREvent event;
};

// Deterministic, so every run sees the same session.
class Lcg {
public:
    std::uint32_t next() { return state_ = state_ * 1664525u + 1013904223u; }
    int between(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1)); }

private:
    std::uint32_t state_ = 12345;
};

std::vector<TimedEvent> generatedSession(double wallStart) {
    static const char* const words[] = {"the",   "weather", "was",    "cold",   "so",     "we",    "stayed",
                                        "inside", "and",    "talked", "about",  "plans",  "for",   "next",
                                        "week",  "because", "nobody", "knew",   "what",   "would", "happen",
                                        "after", "lunch",   "maybe",  "people", "should", "just",  "wait"};
    Lcg random;
    std::vector<TimedEvent> events;
    double t = 0;
    while (t < kSessionSeconds) {
        const int length = random.between(12, 60);
        std::string text;
        int sinceMark = 0;
        for (int word = 1; word <= length; ++word) {
            if (!text.empty()) text += ' ';
            std::string next = words[random.next() % std::size(words)];
            if (sinceMark == 0) next[0] = static_cast<char>(next[0] - 'a' + 'A');
            text += next;
            ++sinceMark;
            if (sinceMark >= 8 && random.between(0, 3) == 0) {
                text += '.';
                sinceMark = 0;
            } else if (sinceMark >= 4 && random.between(0, 5) == 0) {
                text += ',';
            }
            events.push_back({t, ASREvent::partial(text, word, wallStart + t)});
            t += kPartialSpacing;
        }
        if (sinceMark > 0) text += '.';
        events.push_back({t, ASREvent::final(text, wallStart + t - length * kPartialSpacing, wallStart + t,
                                             EndpointReason::engineFinal)});
        t += 0.3;  // a short pause between utterances
    }
    return events;
}

long maxResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// selfSegments: the live analyser closes its own utterances (no freezing from partials); otherwise the core
// freezes stable leading sentences as the replay does.
void oneHourSession(benchmark::State& state, bool selfSegments) {
    constexpr double wallStart = 1'700'000'000.0;
    const std::vector<TimedEvent> session = generatedSession(wallStart);
    std::size_t partials = 0;
    for (const TimedEvent& timed : session) partials += timed.event.isPartial() ? 1 : 0;

    CaptionCore::Config config{true, true, false};
    EngineCapabilities caps{true, selfSegments, false, true, false, std::nullopt};
    std::size_t committedSegments = 0;
    std::size_t committedBytes = 0;
    std::size_t flushes = 0;
    int frozen = 0;
    for (auto _ : state) {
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
        committedBytes = 0;
        for (const CaptionSegment& segment : core.committedSegments.get()) committedBytes += segment.sourceText.size();
    }
    state.counters["partials"] = static_cast<double>(partials);
    state.counters["flushesPerHour"] = static_cast<double>(flushes) / static_cast<double>(state.iterations());
    state.counters["segments"] = static_cast<double>(committedSegments);
    state.counters["frozen"] = frozen;
    state.counters["committedKiB"] = static_cast<double>(committedBytes) / 1024.0;
    state.counters["maxRssKiB"] = static_cast<double>(maxResidentKilobytes());
}

BENCHMARK_CAPTURE(oneHourSession, selfSegmenting, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(oneHourSession, freezing, false)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumenvale
