/*
 * Tests the word statistics cache and its keys on their own, then the statistics of a history
 * detail pane as they are built, dropped, cached and stepped through. The fixture gives the pane
 * manual executors, a virtual clock and a builder that counts its calls, so a test decides when
 * queued work runs and can hide the pane or change its row in between. The events the pane reports
 * land in one list, which tells a fresh build from a cache hit. The cache belongs to the fixture
 * and not to a pane, so a second pane in the same test finds what the first one stored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "App/History/HistoryDetail.hpp"
#include "App/History/WordStats/HistoryWordStatsCacheKey.hpp"
#include "App/History/WordStats/HistoryWordStatsInspectorModel.hpp"
#include "App/History/WordStats/HistoryWordStatsMemoryCache.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Audio/FakeAudioOutput.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"

namespace lumenvale {
namespace {

// Text and recording id both change with n, while the duration stays at 60 and no sentence count
// is given. Equal n therefore gives an equal key, which lets a test look an entry up again without
// keeping the key.
HistoryWordStatsCacheKey wordStatsTestKey(int n) {
    return HistoryWordStatsCacheKey::make("text " + std::to_string(n), std::nullopt, 60, HistoryTestEnvironment::uuid(n));
}

// The token count serves as a tag that shows which stored value came back from the cache. The
// fixture's builder starts from this too, then overwrites the duration.
HistoryWordStats wordStatsWithTokens(int tokens) {
    HistoryWordStats stats;
    stats.languageCode = "en";
    stats.tokenCount = tokens;
    stats.durationSeconds = 30;
    return stats;
}

TEST(HistoryWordStatsMemoryCacheTests, KeepsTheTwelveMostRecentlyUsed) {
    HistoryWordStatsMemoryCache cache;
    // Thirteen insertions into twelve places: 1 is the least recently used when 13 arrives, so 1
    // is pushed out.
    for (int n = 1; n <= 13; ++n) cache.insert(wordStatsWithTokens(n), wordStatsTestKey(n));
    EXPECT_EQ(cache.size(), 12u);
    EXPECT_FALSE(cache.contains(wordStatsTestKey(1)));
    EXPECT_TRUE(cache.contains(wordStatsTestKey(13)));

    // A hit on the first before the thirteenth insertion keeps it; the second goes instead.
    HistoryWordStatsMemoryCache used;
    for (int n = 1; n <= 12; ++n) used.insert(wordStatsWithTokens(n), wordStatsTestKey(n));
    // Reading a value counts as a use. The order from oldest to newest becomes 2, 3, ... 12, 1, so
    // inserting 13 removes 2.
    ASSERT_EQ(used.value(wordStatsTestKey(1))->tokenCount, 1);
    used.insert(wordStatsWithTokens(13), wordStatsTestKey(13));
    EXPECT_TRUE(used.contains(wordStatsTestKey(1)));
    EXPECT_FALSE(used.contains(wordStatsTestKey(2)));
    EXPECT_EQ(used.value(wordStatsTestKey(2)), std::nullopt);
}

TEST(HistoryWordStatsMemoryCacheTests, KeysDifferByEveryInputAndSurviveAnUnusableDuration) {
    const auto id = HistoryTestEnvironment::uuid(1);
    // 12.3456 s is 12345.6 ms, which rounds to 12346. A missing sentence count is stored as -1,
    // and the length of 7 includes the line break.
    const auto key = HistoryWordStatsCacheKey::make("Hello.\n", std::nullopt, 12.3456, id);
    EXPECT_EQ(key.durationMillis, 12346);
    EXPECT_EQ(key.sentenceCount, -1);
    EXPECT_EQ(key.sourceLength, 7);
    EXPECT_EQ(key, HistoryWordStatsCacheKey::make("Hello.\n", std::nullopt, 12.3456, id));
    // A count of 0 must not share a key with no count at all, which is why the missing one is -1.
    EXPECT_NE(key, HistoryWordStatsCacheKey::make("Hello.\n", 0, 12.3456, id));
    // One more space makes another key: the text is not trimmed or normalized before it is keyed.
    EXPECT_NE(key, HistoryWordStatsCacheKey::make("Hello. \n", std::nullopt, 12.3456, id));
    EXPECT_NE(key, HistoryWordStatsCacheKey::make("Hello.\n", std::nullopt, 12.3456, std::nullopt));
    // None of these fits an integer number of milliseconds, and in C++ converting such a double to
    // an integer is undefined. They share one reserved value instead, so a key can still be made
    // and compared.
    for (const double odd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
        EXPECT_EQ(HistoryWordStatsCacheKey::make("x", std::nullopt, odd, id).durationMillis,
                  HistoryWordStatsCacheKey::unrepresentableDurationMillis);
    }
}

// The pane's statistics with a counting builder on manual executors.
class HistoryWordStatsInspectorModelTests : public ::testing::Test {
protected:
    // The builder captures the fixture and the environment points at its cache, so a pane must not
    // outlive the fixture. Panes held as locals in a test body are destroyed before it.
    std::unique_ptr<HistoryDetail> make(HistoryItem item) {
        return std::make_unique<HistoryDetail>(
            HistoryDetail::Environment{
                .mainExecutor = env.main,
                .timers = timers,
                .clock = clock,
                .outputs = FakeAudioOutput::factory(timers, output),
                .worker = worker,
                .catalog = env.catalog,
                .notifications = NotificationCenter::shared(),
                .events = events,
                .buildWordStats =
                    [this](std::string_view text, std::optional<int> sentences, std::optional<double> duration) {
                        // The token count is the byte length of the text, so a test can work out
                        // the expected rate from the transcript that row() writes. The counter
                        // goes up even when the result is dropped later.
                        ++builds;
                        HistoryWordStats stats = wordStatsWithTokens(static_cast<int>(text.size()));
                        // -1 marks that the pane passed no sentence count, which a plain 0 would
                        // hide.
                        stats.sentenceCount = sentences.value_or(-1);
                        stats.durationSeconds = duration;
                        return stats;
                    },
                .wordStatsCache = &cache,
            },
            std::move(item));
    }
    // Writes the transcript to disk as well, under the recording's uuid, because the pane reads
    // its text from there. Calling it again with the same n writes the same text, so the cache key
    // of that recording stays the same.
    HistoryItem row(int n) {
        HistoryItem item;
        item.id = HistoryTestEnvironment::uuid(n);
        item.recordingID = HistoryTestEnvironment::uuid(n);
        item.durationSeconds = 60;
        HistoryTestEnvironment::write(
            env.base() / "Transcripts" / (HistoryTestEnvironment::uuid(n).uuidString() + ".txt"),
            "The cat sat.\nThe dog ran.\n");
        return item;
    }
    // Work on one executor can queue work on the other, so a single pass over both is not enough.
    // The loop ends after a round in which neither ran anything; the order of the two calls within
    // a round does not matter.
    void settle() {
        while (worker.runUntilIdle() + env.main.runUntilIdle() > 0) {
        }
    }
    std::size_t count(std::string_view name) const {
        return static_cast<std::size_t>(std::count_if(runtimeRecords.begin(), runtimeRecords.end(),
                                                      [&](const auto& record) { return record.first == name; }));
    }

    // Members are built in this order and destroyed in reverse: the clock has to stand before the
    // timers made from it, and the records before the event log whose callback appends to them.
    HistoryTestEnvironment env;
    ManualExecutor worker;
    VirtualClock clock;
    ManualTimerService timers{clock};
    std::shared_ptr<FakeAudioOutput::Record> output = std::make_shared<FakeAudioOutput::Record>();
    HistoryWordStatsMemoryCache cache;
    int builds = 0;
    std::vector<std::pair<std::string, nlohmann::json>> runtimeRecords;
    // The name arrives as a view, so it is copied into a string before it is kept.
    HistoryEventLog events{{{}, [this](std::string_view name, const nlohmann::json& fields) {
                                runtimeRecords.emplace_back(std::string(name), fields);
                            }}};
};

TEST_F(HistoryWordStatsInspectorModelTests, HidingBeforeTheBuildEndsDropsItsResultAndShowingAgainRebuilds) {
    auto detail = make(row(1));
    detail->setWordStatsInspectorPresented(true);
    detail->appear();
    worker.runUntilIdle();  // the sidecars are read; the build starts once they are shown
    env.main.runUntilIdle();
    HistoryWordStatsInspectorModel& stats = detail->wordStats();
    // The worker has not run since the build was queued: a build exists, but there is no result
    // yet.
    EXPECT_TRUE(stats.hasBuild());
    EXPECT_EQ(stats.wordStats(), std::nullopt);

    detail->setWordStatsInspectorPresented(false);
    EXPECT_FALSE(stats.hasBuild());
    settle();  // the first build finishes now, after it was cancelled
    // Cancelling does not keep the builder from running. Its result is what gets dropped: it
    // reaches neither the pane, nor the cache, nor the log.
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(stats.wordStats(), std::nullopt);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(count("detail.wordStatsBuilt"), 0u);

    detail->setWordStatsInspectorPresented(true);
    // Nothing was cached by the cancelled build, so showing the inspector again has to run the
    // builder a second time.
    settle();
    EXPECT_EQ(builds, 2);
    ASSERT_TRUE(stats.wordStats());
    EXPECT_EQ(stats.wordStats()->sentenceCount, -1);  // no word timeline: no count given
    EXPECT_EQ(count("detail.wordStatsBuilt"), 1u);
    const auto built = std::find_if(runtimeRecords.begin(), runtimeRecords.end(),
                                    [](const auto& record) { return record.first == "detail.wordStatsBuilt"; });
    // The transcript has 26 bytes, which the builder reports as 26 tokens, over the row's 60
    // seconds.
    EXPECT_EQ(built->second["speechRateWPM"], 26 * 60.0 / 60.0);
    EXPECT_EQ(built->second["rowRecordingID"], HistoryTestEnvironment::uuid(1).uuidString());

    // Another pane for the same recording: at once from the cache, logged as a hit, not built.
    auto again = make(row(1));
    again->setWordStatsInspectorPresented(true);
    again->appear();
    settle();
    EXPECT_EQ(builds, 2);
    ASSERT_TRUE(again->wordStats().wordStats());
    EXPECT_FALSE(again->wordStats().hasBuild());
    EXPECT_EQ(count("detail.wordStatsCacheHit"), 1u);
    EXPECT_EQ(count("detail.wordStatsBuilt"), 1u);
}

TEST_F(HistoryWordStatsInspectorModelTests, AResultForARecordingNoLongerShownIsDropped) {
    auto detail = make(row(1));
    detail->setWordStatsInspectorPresented(true);
    detail->appear();
    // The worker has not run yet, so the reading for the first row is still queued when the row
    // changes below.
    env.main.runUntilIdle();
    // Row 2 has a transcript on disk just like row 1, so it is the live flag that keeps a build
    // from starting.
    HistoryItem live = row(2);
    live.live = true;
    detail->setRow(live);  // the live row starts no build and clears the statistics
    settle();
    EXPECT_EQ(detail->wordStats().wordStats(), std::nullopt);
    EXPECT_EQ(count("detail.wordStatsBuilt"), 0u);
}

TEST_F(HistoryWordStatsInspectorModelTests, OccurrenceJumpsWrapAroundWithAFreshRequestEachTime) {
    auto detail = make(row(1));
    HistoryWordStatsInspectorModel& stats = detail->wordStats();
    // The fields are the sentence index, the token's index in that sentence and the token as
    // written.
    const std::vector<HistoryWordStats::Occurrence> three = {{0, 1, "cat"}, {3, 0, "cat"}, {5, 2, "cat"}};
    std::vector<int> forward;
    std::vector<int> backward;
    // Two keys are stepped in turn to show that each has its own cursor. With no cursor yet, next
    // starts at the first occurrence and previous at the last; the fourth step over three
    // occurrences shows the wrap.
    for (int i = 0; i < 4; ++i) {
        stats.focusOccurrence("vocabulary:cat", three, HistoryWordStatsNavigationDirection::next);
        forward.push_back(*stats.cursor("vocabulary:cat"));
        stats.focusOccurrence("vocabulary:dog", three, HistoryWordStatsNavigationDirection::previous);
        backward.push_back(*stats.cursor("vocabulary:dog"));
    }
    EXPECT_EQ(forward, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(backward, (std::vector<int>{2, 1, 0, 2}));
    // The last jump was the fourth one back for the dog key. It wrapped to cursor 2, whose
    // occurrence lies in sentence 5.
    EXPECT_EQ(stats.activeWordJumpKey(), "vocabulary:dog");
    EXPECT_EQ(stats.sentenceFocusRequest()->sentenceIndex, 5);

    // One occurrence twice: two different requests.
    const std::vector<HistoryWordStats::Occurrence> one = {{4, 2, "sat"}};
    stats.focusOccurrence("vocabulary:sit", one, HistoryWordStatsNavigationDirection::next);
    // Copied, because the next jump replaces the stored request. Both jumps lead to the same
    // token, so the id is what tells the second from the first.
    const auto first = *stats.sentenceFocusRequest();
    stats.focusOccurrence("vocabulary:sit", one, HistoryWordStatsNavigationDirection::next);
    EXPECT_NE(first.id, stats.sentenceFocusRequest()->id);
    EXPECT_EQ(first.tokenIndexInSentence, 2);
    EXPECT_EQ(first.token, "sat");

    // A list that became shorter brings the stored cursor back into range; an empty one changes nothing.
    stats.focusOccurrence("vocabulary:cat", one, HistoryWordStatsNavigationDirection::next);
    // The cursor stood at 0 after four steps over three occurrences. One step on would be 1, past
    // the end of a list of one, so it wraps to 0.
    EXPECT_EQ(stats.cursor("vocabulary:cat"), 0);
    const auto jumps = count("detail.wordStatsOccurrenceJump");
    stats.focusOccurrence("vocabulary:cat", {}, HistoryWordStatsNavigationDirection::next);
    EXPECT_EQ(count("detail.wordStatsOccurrenceJump"), jumps);

    // Clearing another key still clears the active one and the request.
    stats.clearOccurrenceFocus("vocabulary:dog");
    // The active key is the cat key here, set by the jump before the empty one.
    EXPECT_EQ(stats.activeWordJumpKey(), std::nullopt);
    EXPECT_EQ(stats.sentenceFocusRequest(), std::nullopt);
    // The named key loses its stored cursor, while the cat key keeps its own although it is no
    // longer active.
    EXPECT_EQ(stats.cursor("vocabulary:dog"), std::nullopt);
    EXPECT_EQ(stats.cursor("vocabulary:cat"), 0);
    EXPECT_EQ(count("detail.wordStatsOccurrenceClear"), 1u);
}

}  // namespace
}  // namespace lumenvale
