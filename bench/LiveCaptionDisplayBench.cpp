// One generated hour of a live session through the display path as a refresh runs it: the cache's update pass, the
// frame assembly and the display store's offer. About 7,500 sentences are committed, each translated about a second
// later and handed over as a patch; between commits the partial changes 20 times a second and the live tail holds
// up to 60 words. The time of every refresh is kept, and p50, p99 and the longest are reported for the first, the
// tenth and the sixtieth minute: a refresh must not grow with the session. A second benchmark compares frames of
// growing length, which must cost the same whatever the number of rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "App/Session/Display/LiveCaptionDisplayCache.hpp"
#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"

namespace lumenvale {
namespace {

constexpr double stepSeconds = 0.05;  // 20 partials a second
constexpr int sessionMinutes = 60;
constexpr int maximumTailWords = 60;

const std::vector<std::string>& vocabulary() {
    static const std::vector<std::string> words{"the",    "caption", "window",  "shows",  "what",   "was",
                                                "said",   "during",  "a",       "long",   "talk",   "about",
                                                "rivers", "and",     "bridges", "across", "old",    "towns",
                                                "people", "walked",  "slowly",  "while",  "lights", "changed"};
    return words;
}

// The caption engine's lists, changed the way a live session changes them.
struct GeneratedSession {
    std::mt19937 random{20261212};
    ChunkedList<CaptionSegment> committed;
    std::vector<CaptionSegment> leading;
    std::vector<CaptionSegment> soft;
    CaptionSegment partial;
    std::deque<std::size_t> untranslated;  // committed positions waiting for their translation
    int partialWords = 0;

    GeneratedSession() { partial.state = CaptionSegmentState::partial; }

    std::string word() { return vocabulary()[random() % vocabulary().size()]; }

    int tailWords() const {
        int words = partialWords;
        for (const CaptionSegment& sentence : leading) {
            words += static_cast<int>(std::count(sentence.sourceText.begin(), sentence.sourceText.end(), ' ')) + 1;
        }
        return words;
    }

    // One more recognised word; a long partial freezes into a leading sentence, with a soft caption for it now and
    // then, and the tail never holds more than 60 words.
    void hearWord() {
        if (partialWords >= 15 || tailWords() >= maximumTailWords) freezePartial();
        partial.sourceText += (partial.sourceText.empty() ? "" : " ") + word();
        ++partial.revision;
        ++partialWords;
    }

    void freezePartial() {
        if (partialWords == 0) return;
        CaptionSegment sentence = partial;
        sentence.sourceText += ".";
        sentence.state = CaptionSegmentState::final;
        if (random() % 4 == 0) soft = {sentence};
        leading.push_back(std::move(sentence));
        partial = CaptionSegment{};
        partial.state = CaptionSegmentState::partial;
        partialWords = 0;
        if (tailWords() >= maximumTailWords) commit();
    }

    // The oldest leading sentence (or the partial) becomes committed.
    void commit() {
        if (leading.empty()) freezePartial();
        if (leading.empty()) return;
        committed.push_back(leading.front());
        leading.erase(leading.begin());
        soft.clear();
        untranslated.push_back(committed.size() - 1);
    }

    // The next unit, one or two committed sentences, translated onto its last one.
    std::optional<LiveCaptionDisplayTranslationPatch> translateNextUnit() {
        if (untranslated.empty()) return std::nullopt;
        const std::size_t count = std::min<std::size_t>(untranslated.size(), 1 + random() % 2);
        LiveCaptionDisplayTranslationPatch patch{Uuid::random(), {}, committed[untranslated[count - 1]].id, {}};
        patch.translatedText = "第 " + std::to_string(untranslated[count - 1]) + " 句的译文，说的是河流与桥。";
        for (std::size_t index = 0; index < count; ++index) {
            CaptionSegment& segment = committed.edit(untranslated.front());
            untranslated.pop_front();
            patch.segmentIDs.push_back(segment.id);
            segment.translationUnitID = patch.translationUnitID;
            segment.translationResultSegmentID = patch.resultSegmentID;
            segment.translationUnitIndex = static_cast<int>(index);
            segment.translationUnitCount = static_cast<int>(count);
            segment.translatedText = segment.id == patch.resultSegmentID ? *patch.translatedText : std::string();
        }
        return patch;
    }
};

LiveCaptionDisplayFrame assemble(const LiveCaptionDisplayCache& cache) {
    LiveCaptionDisplayFrame frame = cache.frameRows();
    frame.statusMessage = "正在听";
    frame.sessionPhase = LiveSessionPhase::listening;
    return frame;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

void BM_OneHourSession(benchmark::State& state) {
    for (auto _ : state) {
        GeneratedSession session;
        LiveCaptionDisplayCache cache(SystemClock::shared());
        NotificationCenter notifications;
        int published = 0;
        const Subscription follower = notifications.addObserver(std::string(liveCaptionFramePublished),
                                                                [&published](const std::any&) { ++published; });
        LiveCaptionDisplayStore store(SystemClock::shared(), notifications);
        std::vector<std::vector<double>> microsecondsByMinute(sessionMinutes);
        const auto refresh = [&](double now, const char* reason,
                                 const std::optional<LiveCaptionDisplayTranslationPatch>& patch) {
            const auto start = std::chrono::steady_clock::now();
            cache.update(session.committed, session.leading, session.soft, session.partial, {}, reason, patch);
            store.update(assemble(cache));
            const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
            microsecondsByMinute[static_cast<std::size_t>(now / 60)].push_back(elapsed.count());
        };

        // 7,500 commits in 72,000 steps: one every 9.6 steps on average; a translation about a second later.
        double nextCommit = 0.5;
        std::deque<double> translationsDue;
        const int steps = static_cast<int>(sessionMinutes * 60 / stepSeconds);
        refresh(0, "listen.start", std::nullopt);
        for (int step = 1; step < steps; ++step) {
            const double now = step * stepSeconds;
            session.hearWord();
            refresh(now, "asr.partial", std::nullopt);
            if (now >= nextCommit) {
                session.commit();
                refresh(now, "asr.final", std::nullopt);
                translationsDue.push_back(now + 1.0);
                nextCommit += 0.24 + (session.random() % 49) / 100.0;
            }
            while (!translationsDue.empty() && translationsDue.front() <= now) {
                translationsDue.pop_front();
                if (auto patch = session.translateNextUnit()) refresh(now, "translation.committed.success", patch);
            }
        }

        for (const int minute : {1, 10, 60}) {
            const std::vector<double>& times = microsecondsByMinute[static_cast<std::size_t>(minute - 1)];
            const std::string suffix = "_min" + std::to_string(minute) + "_us";
            state.counters["p50" + suffix] = percentile(times, 0.50);
            state.counters["p99" + suffix] = percentile(times, 0.99);
            state.counters["max" + suffix] = *std::max_element(times.begin(), times.end());
        }
        state.counters["committed"] = static_cast<double>(session.committed.size());
        state.counters["translations"] = static_cast<double>(cache.translationRows().size());
        state.counters["published"] = published;
        state.counters["sourceRebuilds"] = cache.sourceFullRebuildCount();
    }
}

// Two frames with the same revisions and texts, and `rows` rows each that are not the same rows.
void BM_FrameComparison(benchmark::State& state) {
    LiveCaptionDisplayFrame first;
    LiveCaptionDisplayFrame second;
    for (std::int64_t index = 0; index < state.range(0); ++index) {
        LiveCaptionDisplaySegment row;
        row.sourceText = "Sentence " + std::to_string(index);
        first.sourceTextTail.push_back(row);
        row.sourceText += ".";
        second.sourceTextTail.push_back(row);
        first.translationTail.push_back("译文 " + std::to_string(index));
        second.translationTail.push_back("译文");
    }
    first.statusMessage = second.statusMessage = "正在听";
    first.sourceRevision = second.sourceRevision = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(first == second);
}

BENCHMARK(BM_OneHourSession)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FrameComparison)->Arg(10)->Arg(1'000)->Arg(100'000);

}  // namespace
}  // namespace lumenvale
