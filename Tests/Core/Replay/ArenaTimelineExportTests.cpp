/*
 * Checks the path from caption segments and word events to an exported JSON document and back.
 * `buildEngine` turns absolute times into offsets from a reference, `encode` writes the file as
 * text, and `decode` or `fromJson` reads it again. The helpers build one known segment, engine and
 * file, and each test changes the part it is about. Much of the checking concerns absent values:
 * which inputs count as unknown, how they are left out of the JSON, and which members a reader
 * insists on.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Core/Replay/ArenaTimelineExport.hpp"
#include "Core/Runtime/Json/Json.hpp"

namespace lumenvale {
namespace {

using namespace ArenaTimelineExport;

// Near this value neighbouring doubles are about 2.4e-7 apart, so sums such as `t0 + 1.2` are
// rounded. That is why relative times are compared with a tolerance of 1e-6.
constexpr double t0 = 1'700'000'000.0;

// All times hang on `offset`. With offset 1 the segment starts at 1, is first seen at 1.25, ends
// at 2.5 and is committed at 3, relative to `t0`.
CaptionSegment segmentAt(double offset, std::string text) {
    CaptionSegment segment;
    segment.sourceText = std::move(text);
    segment.state = CaptionSegmentState::final;
    segment.freezeKind = FreezeKind::ours;
    segment.startedAt = t0 + offset;
    segment.endedAt = t0 + offset + 1.5;
    segment.firstSeenAt = t0 + offset + 0.25;
    segment.committedAt = t0 + offset + 2;
    segment.revisionCount = 3;
    return segment;
}

// Sets two capabilities and leaves the others at their defaults; `reference` is the moment that
// becomes time zero in the export.
Engine engineOf(const std::vector<CaptionSegment>& segments, const WordEventMap& words, double reference = t0) {
    EngineCapabilities caps;
    caps.punctuatesNatively = true;
    caps.isOnline = true;
    return buildEngine("events", "events title", caps, Config{true, true, false, true, 0.6, 150, false}, segments,
                       words, reference);
}

File fileOf(Engine engine) {
    File file;
    file.run = {"replay-events-freeze0.6", t0, "session.wav", 12.5, "replay", 0};
    file.engines.push_back(std::move(engine));
    return file;
}

TEST(ArenaTimelineExportTests, BuildEngineMakesTimesRelativeAndCopiesTheRest) {
    auto segment = segmentAt(1, "Hello there.");
    segment.translatedText = "你好。";
    segment.freezeKind = FreezeKind::engine;
    WordEventMap words;
    // The three words cover different audio cases: no times, real times, and 0.0, which also means
    // unknown. Had 0.0 been taken as a real time, the segment's audio end would come out near
    // -1.7e9 instead of 1.7.
    words[segment.id] = {{"Hello", t0 + 1.2, t0 + 1.3, std::nullopt, std::nullopt},
                         {"there.", t0 + 1.55, std::nullopt, t0 + 1.4, t0 + 1.7},
                         {"x", std::nullopt, std::nullopt, 0.0, 0.0}};
    const auto engine = engineOf({segment}, words);

    EXPECT_EQ(engine.optionID, "events");
    EXPECT_EQ(engine.title, "events title");
    // The first and last flags are the two that `engineOf` switches on.
    EXPECT_EQ(engine.caps, (Caps{true, false, false, false, true}));
    EXPECT_EQ(engine.config, (Config{true, true, false, true, 0.6, 150, false}));
    ASSERT_EQ(engine.segments.size(), 1u);
    const auto& out = engine.segments[0];
    EXPECT_EQ(out.id, segment.id.uuidString());
    EXPECT_EQ(out.text, "Hello there.");
    EXPECT_EQ(out.translatedText, "你好。");
    EXPECT_EQ(out.translationError, std::nullopt);
    EXPECT_EQ(out.freezeKind, "engine");
    EXPECT_NEAR(out.startedAt, 1, 1e-6);
    EXPECT_NEAR(*out.endedAt, 2.5, 1e-6);
    EXPECT_NEAR(*out.firstSeenAt, 1.25, 1e-6);
    EXPECT_NEAR(*out.committedAt, 3, 1e-6);
    EXPECT_EQ(out.revisionCount, 3);
    // The first word has no audio time; the segment takes the first and last words that have one.
    EXPECT_NEAR(*out.audioStart, 1.4, 1e-6);
    EXPECT_NEAR(*out.audioEnd, 1.7, 1e-6);
    ASSERT_TRUE(out.words);
    ASSERT_EQ(out.words->size(), 3u);
    EXPECT_EQ((*out.words)[0].w, "Hello");
    EXPECT_NEAR(*(*out.words)[0].revealedAt, 1.3, 1e-6);
    EXPECT_EQ((*out.words)[0].audioStart, std::nullopt);
    EXPECT_EQ((*out.words)[2].audioStart, std::nullopt);
}

// A zero time means unknown and must not become `0 - t0`. The required `startedAt` stays 0, while
// the optional `endedAt` turns into no value.
TEST(ArenaTimelineExportTests, UnknownTimesAndMissingWordEntries) {
    auto unknown = segmentAt(0, "No times.");
    unknown.startedAt = 0;
    unknown.endedAt = 0.0;
    unknown.firstSeenAt.reset();
    unknown.committedAt.reset();
    auto empty = segmentAt(2, "Empty words.");
    WordEventMap words;
    // An entry with an empty list is not the same as no entry. This segment exports `words` as an
    // empty array, while `unknown`, which has no entry, exports no `words` member.
    words[empty.id] = {};

    const auto engine = engineOf({unknown, empty}, words);
    EXPECT_EQ(engine.segments[0].startedAt, 0);
    EXPECT_EQ(engine.segments[0].endedAt, std::nullopt);
    EXPECT_EQ(engine.segments[0].firstSeenAt, std::nullopt);
    EXPECT_EQ(engine.segments[0].committedAt, std::nullopt);
    EXPECT_EQ(engine.segments[0].words, std::nullopt);
    EXPECT_EQ(engine.segments[1].words, std::vector<Word>{});

    const auto json = toJson(fileOf(engine));
    const auto& segments = json["engines"][0]["segments"];
    EXPECT_FALSE(segments[0].contains("words"));
    EXPECT_FALSE(segments[0].contains("endedAt"));
    EXPECT_EQ(segments[1]["words"], nlohmann::json::array());
    EXPECT_FALSE(segments[1].contains("audioStart"));

    // The same segment without its map entry loses the list altogether, so the difference comes
    // from the map and not from the segment.
    const auto noMap = engineOf({empty}, {});
    EXPECT_EQ(noMap.segments[0].words, std::nullopt);
    EXPECT_EQ(noMap.segments[0].audioStart, std::nullopt);
}

// Times before the reference are kept as negative numbers, not clamped to 0: the start is 1 - 10 =
// -9 and the commit is 3 - 10 = -7.
TEST(ArenaTimelineExportTests, LaterT0GivesNegativeTimes) {
    const auto engine = engineOf({segmentAt(1, "Early.")}, {}, t0 + 10);
    EXPECT_NEAR(engine.segments[0].startedAt, -9, 1e-6);
    EXPECT_NEAR(*engine.segments[0].committedAt, -7, 1e-6);
}

TEST(ArenaTimelineExportTests, EncodesSortedPrettyJsonThatReadsBack) {
    auto segment = segmentAt(1, "Path a/b.");
    WordEventMap words;
    words[segment.id] = {{"Path", t0 + 1.2, std::nullopt, t0 + 1.1, t0 + 1.3}};
    const File file = fileOf(engineOf({segment}, words));

    const auto text = encode(file);
    ASSERT_TRUE(text);
    // Fixes the layout: a two-space indent and a blank before the colon. The expected prefix is
    // exactly 15 characters long, counting the line break.
    EXPECT_EQ(text->substr(0, 15), "{\n  \"engines\" :");
    const auto top = Json::parse(*text);
    ASSERT_TRUE(top);
    std::vector<std::string> keys;
    for (const auto& [key, value] : top->items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"engines", "reference", "run", "schemaVersion"}));
    // Searches the text itself, since the key order of a parsed object need not be the order in
    // which it was written. It also shows that an empty `reference` is still written as `{}`.
    EXPECT_LT(text->find("\"engines\""), text->find("\"reference\" : {}"));
    EXPECT_LT(text->find("\"reference\" : {}"), text->find("\"run\""));
    EXPECT_LT(text->find("\"audioDurationSec\""), text->find("\"audioFile\""));
    EXPECT_EQ((*top)["schemaVersion"], 1);
    // This comparison has no tolerance, so the numbers must survive writing and reading unchanged.
    EXPECT_EQ(decode(*text), file);
}

// JSON has no form for NaN. One such value makes `encode` return nothing, rather than a document
// with a null or a gap in it.
TEST(ArenaTimelineExportTests, NonFiniteNumberFailsTheWholeDocument) {
    File file = fileOf(engineOf({segmentAt(1, "x")}, {}));
    file.run.audioDurationSec = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(encode(file), std::nullopt);
}

TEST(ArenaTimelineExportTests, ReadingRequiresEveryNonOptionalMember) {
    const auto text = encode(fileOf(engineOf({segmentAt(1, "x")}, {})));
    ASSERT_TRUE(text);
    auto json = *Json::parse(*text);
    // A null optional member reads as no value, and an unknown member is ignored. This altered
    // document still reads, so each failure below comes from the one further change made to it.
    json["engines"][0]["segments"][0]["endedAt"] = nullptr;
    json["unknown"] = 1;
    const auto withNull = fromJson(json);
    ASSERT_TRUE(withNull);
    EXPECT_EQ(withNull->engines[0].segments[0].endedAt, std::nullopt);

    for (const char* path : {"/run/sampleRate", "/engines/0/config/smoothPaceMS", "/engines/0/segments/0/freezeKind",
                             "/engines/0/caps/isOnline", "/reference"}) {
        // Starts from a fresh copy each time, so exactly one member is missing. For `/reference`
        // the parent is the document root, and the member is required even though it is written as
        // an empty object.
        auto broken = json;
        const nlohmann::json::json_pointer pointer(path);
        broken[pointer.parent_pointer()].erase(pointer.back());
        EXPECT_EQ(fromJson(broken), std::nullopt) << path;
    }
    auto wrongType = json;
    // A count with a fraction is refused, not rounded or cut to 1.
    wrongType["engines"][0]["segments"][0]["revisionCount"] = 1.5;
    EXPECT_EQ(fromJson(wrongType), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
