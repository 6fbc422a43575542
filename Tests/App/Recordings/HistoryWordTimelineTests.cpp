/*
 * Pins how HistoryWordTimeline gives each word and sentence of a recording a time in seconds from
 * the recording's start. The build takes caption segments and, by segment id, optional word
 * records; recorded times win where they may be used, and the remaining words are spread evenly
 * over their segment. Further tests cover the JSON form, its strict and bounded reading, and the
 * sentences derived from words alone when none are stored.
 */
#include "App/Recordings/HistoryWordTimeline.hpp"

#include <gtest/gtest.h>

#include <unordered_map>

#include "Core/Runtime/Json/JsonBoundedReader.hpp"

namespace lumenvale {
namespace {

using WordEvents = std::unordered_map<Uuid, std::vector<CaptionCore::WordEvent>>;

// A word record with only the times the build reads (the word itself is paired by position, not by text).
CaptionCore::WordEvent times(std::optional<double> firstSeenAt, std::optional<double> audioStart,
                             std::optional<double> audioEnd) {
    return {"ignored", firstSeenAt, std::nullopt, audioStart, audioEnd};
}

// The recording's start on the absolute clock. Segments and word records use that clock while the
// timeline is relative to the start, so base + 10 comes out as 10.
constexpr double base = 1000;

// The id is left as CaptionSegment sets it; tests read it back to key word records or to compare.
// Without endedAt the build has to find the end elsewhere.
CaptionSegment segment(std::string text, double startedAt, std::optional<double> endedAt = std::nullopt) {
    CaptionSegment s;
    s.sourceText = std::move(text);
    s.startedAt = startedAt;
    s.endedAt = endedAt;
    return s;
}

std::vector<double> times(const HistoryWordTimeline& timeline) {
    std::vector<double> out;
    for (const auto& word : timeline.words) out.push_back(word.t);
    return out;
}

void expectTimes(const HistoryWordTimeline& timeline, const std::vector<double>& expected) {
    const auto actual = times(timeline);
    // A failed ASSERT leaves only this helper, not the calling test; it keeps the loop from
    // indexing past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "word " << i;
}

TEST(HistoryWordTimelineTests, InterpolatesWordsAcrossTheSegmentWithoutWordRecords) {
    const auto three = segment("one two three", base + 10, base + 13);
    const auto one = segment("  solo  ", base + 20, base + 25);
    const auto blank = segment(" \n ", base + 30, base + 31);
    // Three words over 10 to 13 fall at the start, the middle and the end: 10 + 3 * 1 / 2 = 11.5
    // for the second. A lone word takes the segment's start, and the blank segment yields neither
    // words nor a sentence.
    auto timeline = HistoryWordTimeline::build(base, "apple-analyzer-en", {three, one, blank}, WordEvents{});
    ASSERT_TRUE(timeline);
    expectTimes(*timeline, {10.0, 11.5, 13.0, 20.0});
    ASSERT_EQ(timeline->sentences.size(), 2u);
    EXPECT_EQ(timeline->sentences[1].source, "solo");
    EXPECT_EQ(timeline->sentences[0].segmentID, three.id);
    EXPECT_EQ(timeline->sentences[0].timingKind, "audioSegment");
    EXPECT_EQ(timeline->timingKind, "segmentInterpolated");
    EXPECT_EQ(timeline->schemaVersion, 2);
    // Words form one flat list across the sentences, so index 3 is the first word after the three
    // of the first segment.
    EXPECT_EQ(timeline->words[3].segmentID, one.id);
}

TEST(HistoryWordTimelineTests, UsesWordRecordsByPositionAndTheOptionDecidesAboutFirstSeenTimes) {
    const auto s = segment("a b c d", base + 10, base + 13);
    // Two records for four words: the list may be shorter than the segment's text, and the words
    // past its end are interpolated.
    const WordEvents events = {{s.id, {times(base + 10.2, std::nullopt, std::nullopt), times(std::nullopt, base - 5, std::nullopt)}}};

    auto other = HistoryWordTimeline::build(base, "whisper-en", {s}, events);
    ASSERT_TRUE(other);
    // Word 0 from its first-seen time, word 1 from an audio start before the recording (clamped to 0), words 2
    // and 3 interpolated at their own positions; the sentence starts at the first audio start.
    expectTimes(*other, {10.2, 0.0, 13.0 * 2 / 3, 13.0});
    // Interpolation runs from this start, not from the segment's startedAt: the third of four
    // words lands at 0 + 13 * 2 / 3, about 8.67.
    EXPECT_EQ(other->sentences[0].start, 0.0);
    EXPECT_EQ(other->sentences[0].timingKind, "audioWord");
    EXPECT_EQ(other->timingKind, "audioWord");

    const WordEvents firstSeenOnly = {{s.id, {times(base + 10.2, std::nullopt, std::nullopt)}}};
    auto apple = HistoryWordTimeline::build(base, "apple-analyzer-en", {s}, firstSeenOnly);
    EXPECT_EQ(apple->words[0].t, 10.0);  // interpolated, not the first-seen time
    // The option id is compared with case: a capital A is enough for the first-seen time to be
    // used, giving 10.2 instead of 10.0.
    auto notRecogniserOption = HistoryWordTimeline::build(base, "Apple-analyzer-en", {s}, firstSeenOnly);
    EXPECT_NEAR(notRecogniserOption->words[0].t, 10.2, 1e-9);
    // First-seen times move the words but do not count as audio times, so the sentence keeps a
    // segment kind while the timeline as a whole reports asrFirstSeen.
    EXPECT_EQ(notRecogniserOption->sentences[0].timingKind, "asrSegment");
    EXPECT_EQ(notRecogniserOption->timingKind, "asrFirstSeen");
}

TEST(HistoryWordTimelineTests, SegmentEndFallsBackInOrderAndNeverPrecedesTheStart) {
    // Ends five seconds before it starts; the end is raised to the start, giving 10 and not 5.
    auto early = segment("x", base + 10, base + 5);
    // Has no endedAt, so committedAt supplies the end.
    auto committed = segment("y", base + 20);
    committed.committedAt = base + 24;
    const auto audioEndOnly = segment("z", base + 30, base + 31);
    // The word's audio end at 33 wins over the segment's endedAt at 31, and an audio end without
    // an audio start is enough to make the sentence audioWord.
    const WordEvents events = {{audioEndOnly.id, {times(std::nullopt, std::nullopt, base + 33)}}};
    auto timeline = HistoryWordTimeline::build(base, "apple-analyzer-en", {early, committed, audioEndOnly}, events);
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->sentences[0].end, 10.0);
    EXPECT_EQ(timeline->sentences[1].end, 24.0);
    EXPECT_EQ(timeline->sentences[2].end, 33.0);
    EXPECT_EQ(timeline->sentences[2].timingKind, "audioWord");
    // One sentence with audio times is enough to label the whole timeline audioWord; the other two
    // segments have no word records.
    EXPECT_EQ(timeline->timingKind, "audioWord");
}

TEST(HistoryWordTimelineTests, BuildsNothingWithoutAStartOrAnythingToTime) {
    EXPECT_FALSE(HistoryWordTimeline::build(std::nullopt, "x", {segment("a", 1)}, WordEvents{}));
    EXPECT_FALSE(HistoryWordTimeline::build(base, "x", {segment("   ", 1)}, WordEvents{}));
    EXPECT_FALSE(HistoryWordTimeline::build(base, "x", {}, WordEvents{}));
}

TEST(HistoryWordTimelineTests, RoundTripsAndDecodesStrictly) {
    auto timeline = *HistoryWordTimeline::build(base, "apple-analyzer-en", {segment("hi there", base + 1, base + 2)},
                                                WordEvents{});
    EXPECT_EQ(HistoryWordTimeline::fromJSON(timeline.toJSON()), timeline);

    // Only the option id and the timing kind are required. A missing schemaVersion reads as 1, not
    // as the 2 that a new build carries.
    auto minimal = HistoryWordTimeline::fromJSON({{"recognitionOptionID", "x"}, {"timingKind", "audioSegment"}});
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->schemaVersion, 1);
    EXPECT_TRUE(minimal->words.empty() && minimal->sentences.empty());
    // An explicit null counts as an absent key for the optional members.
    EXPECT_TRUE(HistoryWordTimeline::fromJSON(
        {{"recognitionOptionID", "x"}, {"timingKind", "k"}, {"schemaVersion", nullptr}, {"words", nullptr}}));

    // In order: no timing kind, a timing kind of the wrong type, a word without a time, a segment
    // id that is not a UUID, and a sentence list that is a string. One bad word refuses the whole
    // document instead of being skipped.
    const nlohmann::json refused[] = {
        {{"recognitionOptionID", "x"}},
        {{"recognitionOptionID", "x"}, {"timingKind", 3}},
        {{"recognitionOptionID", "x"}, {"timingKind", "k"}, {"words", {{{"w", "a"}}}}},
        {{"recognitionOptionID", "x"}, {"timingKind", "k"}, {"words", {{{"w", "a"}, {"t", 1}, {"segmentID", "no"}}}}},
        {{"recognitionOptionID", "x"}, {"timingKind", "k"}, {"sentences", "none"}},
    };
    for (const auto& object : refused) EXPECT_FALSE(HistoryWordTimeline::fromJSON(object)) << object.dump();

    // The sidecar's text reads to the same records, and refuses the same documents.
    EXPECT_EQ(HistoryWordTimeline::fromJSONText(timeline.toJSON().dump(2)), timeline);
    for (const auto& object : refused) EXPECT_FALSE(HistoryWordTimeline::fromJSONText(object.dump())) << object.dump();
}

// The sidecar is read with its nesting and memory bounded, whatever it holds: a nest of brackets, or a list far
// larger than any timeline under a key nobody reads (built whole, it would take many times its size).
TEST(HistoryWordTimelineTests, ReadsTheSidecarsTextWithinBounds) {
    // Left open after a comma, so that each text below adds one more member and the closing brace.
    const std::string head = R"({"recognitionOptionID":"x","timingKind":"k","words":[{"w":"a","t":1}],)";
    // An unknown key with shallow nesting is accepted, which shows that the refusals below are not
    // about the key itself.
    EXPECT_TRUE(HistoryWordTimeline::fromJSONText(head + R"("extra":[[1]]})"));
    EXPECT_FALSE(HistoryWordTimeline::fromJSONText(std::string(1 << 20, '[')));
    // Properly closed brackets, so the depth of 100 is the reason for the refusal and not bad
    // syntax.
    EXPECT_FALSE(HistoryWordTimeline::fromJSONText(head + R"("extra":)" + std::string(100, '[') + "1" +
                                                   std::string(100, ']') + "}"));
    std::string junk = "[0";
    // Each step adds two characters per 32 bytes of the limit, so the text is only about a
    // sixteenth of it. The refusal therefore has to come from the size of the built values, not
    // from the length of the text.
    for (std::size_t i = 0; i < JsonBoundedReader::defaultMaxBuiltBytes / 32; ++i) junk += ",0";
    EXPECT_FALSE(HistoryWordTimeline::fromJSONText(head + R"("extra":)" + junk + "]}"));
}

TEST(HistoryWordTimelineTests, DerivesSentencesFromRunsOfWordsAndFindsTheActiveOne) {
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    HistoryWordTimeline timeline;
    // Segment a comes back after b, so it forms a third sentence rather than joining the first:
    // grouping goes by unbroken runs, not by id.
    timeline.words = {{"one", 0.0, a}, {"two", 1.0, a}, {"three", 2.0, b}, {"four", 5.0, a}, {"back", 4.0, a}};
    const auto derived = timeline.effectiveSentences();
    ASSERT_EQ(derived.size(), 3u);
    EXPECT_EQ(derived[0].source, "one two");
    EXPECT_EQ(derived[0].end, 1.0);
    EXPECT_EQ(derived[2].source, "four back");
    EXPECT_EQ(derived[2].end, 5.0);  // a last word before the first gives the first word's time
    EXPECT_EQ(derived[2].timingKind, "derivedFromWords");

    // The active sentence is the last one whose start has been reached, whatever its end: 1.9 is
    // past the first sentence's end at 1.0 but still gives 0, and 9.0 stays on the last. A time
    // before the first start, or NaN, gives none.
    const std::pair<double, std::optional<std::size_t>> cases[] = {
        {-0.1, std::nullopt}, {0.0, 0}, {1.9, 0}, {2.0, 1}, {9.0, 2}, {std::nan(""), std::nullopt}};
    for (const auto& [time, index] : cases) EXPECT_EQ(timeline.activeSentenceIndex(time), index) << time;

    // Words without a segment id cannot be grouped, so there are no sentences and nothing is
    // active.
    HistoryWordTimeline anonymous;
    anonymous.words = {{"a", 0, std::nullopt}, {"b", 1, std::nullopt}};
    EXPECT_TRUE(anonymous.effectiveSentences().empty());
    EXPECT_EQ(anonymous.activeSentenceIndex(0.5), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
