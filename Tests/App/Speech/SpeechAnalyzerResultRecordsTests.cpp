/*
 * Tests how recogniser results are turned into JSON records: a raw record with its runs and
 * alternatives, and a shorter summary made from a reconciled candidate. Both take an engine
 * snapshot, whose audio epoch turns times within the audio into epoch times. The rule checked
 * throughout is that an unknown value leaves its key out instead of writing a null or a made-up
 * number, while empty lists are still written. Long text is cut with a visible mark.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "App/Speech/SpeechAnalyzerResultRecords.hpp"
#include "Core/Runtime/Json/Json.hpp"

namespace lumenvale {
namespace {

namespace Records = SpeechAnalyzerResultRecords;
using RawRecord = RecogniserRawResultRecord;

// NaN compares unequal even to itself, so the tests below check whether a key is present and not
// what value it has.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const std::vector<std::string> timeKeys = {
    "audioStartSeconds",        "audioEndSeconds",       "audioDurationSeconds",  "audioStartCMTimeValue",
    "audioStartCMTimeScale",    "audioEndCMTimeValue",   "audioEndCMTimeScale",   "audioDurationCMTimeValue",
    "audioDurationCMTimeScale", "mappedStartEpochSeconds", "mappedEndEpochSeconds"};

// Only the audio epoch varies between tests; 0 stands for "no audio yet" and turns mapping off.
// The fixed numbers come back in later checks, such as 12.5 as the latest audio time and 2 as the
// revision.
AnalyzerEngineSnapshot snapshot(double audioEpoch) {
    return AnalyzerEngineSnapshot{3, audioEpoch, 12.5, 1'700'000'000.0, 2,
                                  {"reporting.volatileResults", "attribute.audioTimeRange"}};
}

SpeechTranscriptionRun run(std::string text, std::optional<SpeechAudioTimeRange> range = std::nullopt,
                           std::optional<double> confidence = std::nullopt) {
    return SpeechTranscriptionRun{std::move(text), range, confidence};
}

TEST(SpeechAnalyzerResultRecords, TruncatedMarksTheCutWithAnEllipsis) {
    EXPECT_EQ(Records::truncated("abcd", 4), "abcd");
    EXPECT_EQ(Records::truncated("abcde", 4), "abcd\u2026<truncated 1 chars>");
    // One flag is two code points but a single visible character. The limit counts visible
    // characters, so two of three flags stay whole and the mark reports one removed; counting code
    // points or bytes would split a flag.
    const std::string flag = "\U0001F1EF\U0001F1F5";
    EXPECT_EQ(Records::truncated(flag + flag + flag, 2), flag + flag + "\u2026<truncated 1 chars>");
    EXPECT_EQ(Records::truncated(std::string(300, 'w'), 220), std::string(220, 'w') + "\u2026<truncated 80 chars>");
}

TEST(SpeechAnalyzerResultRecords, RawRunsWriteOnlyTheTimesThatExist) {
    // The three runs cover a complete run, one without a range and one with half a range. The
    // values are exact in binary, so the doubles can be compared without a tolerance.
    const auto runs = Records::rawRuns({run("Hello", SpeechAudioTimeRange{1.25, 1.75}, 0.5),
                                        run(" big", std::nullopt, nan),
                                        run(" 世界", SpeechAudioTimeRange{nan, 2.5})},
                                       true, 1'700'000'100.0);
    ASSERT_EQ(runs.size(), 3u);
    const auto first = runs[0].toJSON();
    EXPECT_EQ(first["characterStart"], 0);
    EXPECT_EQ(first["characterEnd"], 5);
    EXPECT_EQ(first["confidence"], 0.5);
    EXPECT_EQ(first["audioStartSeconds"], 1.25);
    EXPECT_EQ(first["audioDurationSeconds"], 0.5);
    // Raw times are whole numbers over a scale of 1000: 1.25 s is stored as 1250. The mapped times
    // add the epoch, so 1'700'000'100 plus 1.25 ends in 101.25.
    EXPECT_EQ(first["audioStartCMTimeValue"], 1250);
    EXPECT_EQ(first["audioStartCMTimeScale"], 1000);
    EXPECT_EQ(first["audioEndCMTimeValue"], 1750);
    EXPECT_EQ(first["audioDurationCMTimeValue"], 500);
    EXPECT_EQ(first["mappedStartEpochSeconds"], 1'700'000'101.25);
    EXPECT_EQ(first["mappedEndEpochSeconds"], 1'700'000'101.75);
    EXPECT_TRUE(first.contains("debugDescription"));

    // No range: none of the eleven time keys. A confidence that is not a number is had but not written.
    const auto second = runs[1].toJSON();
    // Character positions run on across the runs: "Hello" takes 0 to 5, so " big" starts at 5. Its
    // leading space counts as a character but not as a word.
    EXPECT_EQ(second["characterStart"], 5);
    EXPECT_EQ(second["characterCount"], 4);
    EXPECT_EQ(second["wordCount"], 1);
    EXPECT_EQ(second["hasConfidence"], true);
    EXPECT_FALSE(second.contains("confidence"));
    EXPECT_EQ(second["hasAudioTimeRange"], false);
    for (const auto& key : timeKeys) EXPECT_FALSE(second.contains(key)) << key;

    // A start that is not finite loses its seconds and its mapped time, not its raw time.
    const auto third = runs[2].toJSON();
    EXPECT_EQ(third["characterCount"], 3);
    // One byte for the space and three for each of the two Chinese characters. Character and byte
    // counts must not be mixed up.
    EXPECT_EQ(third["utf8Count"], 7);
    EXPECT_FALSE(third.contains("audioStartSeconds"));
    EXPECT_FALSE(third.contains("audioDurationSeconds"));
    EXPECT_FALSE(third.contains("mappedStartEpochSeconds"));
    EXPECT_TRUE(third.contains("audioStartCMTimeValue"));
    EXPECT_TRUE(third.contains("audioStartCMTimeScale"));
    // The end is valid on its own and is kept with its mapped time. Only the duration needs both
    // ends, so it goes when either is missing.
    EXPECT_EQ(third["audioEndSeconds"], 2.5);
    EXPECT_TRUE(third.contains("mappedEndEpochSeconds"));
    // The encoder returns an optional, so this shows that the NaN start did not leave the record
    // impossible to encode.
    EXPECT_TRUE(Json::encodeCompact(third).has_value());

    // Before any audio there is no epoch, so nothing is mapped; without debug, no descriptions.
    const auto early = Records::rawRuns({run("Hello", SpeechAudioTimeRange{1.25, 1.75})}, false, 0);
    EXPECT_FALSE(early[0].mappedStartEpochSeconds || early[0].mappedEndEpochSeconds || early[0].debugDescription);
}

TEST(SpeechAnalyzerResultRecords, RawRecordKeepsEightAlternativesAndReadsBack) {
    SpeechTranscriptionResult result;
    result.runs = {run(" Hello", SpeechAudioTimeRange{1.0, 1.5}, 0.9), run(" there ", SpeechAudioTimeRange{1.5, 2.0})};
    result.isFinal = true;
    // Nine alternatives go in, one more than a record keeps. The count still says nine, so a
    // reader can tell that some were left out.
    for (int i = 0; i < 9; ++i) result.alternatives.push_back(" reading " + std::to_string(i) + " ");
    const auto record = Records::rawRecord(result, "Hello there", true, 1'700'000'050.5, 4, "en-US", snapshot(0), true);

    EXPECT_EQ(record.schemaVersion, 2);
    EXPECT_EQ(record.kind, "appleSpeechTranscriberResult");
    EXPECT_EQ(record.alternativeCount, 9);
    ASSERT_EQ(record.alternatives.size(), 8u);
    EXPECT_EQ(record.alternatives[7].index, 7);
    EXPECT_EQ(record.alternatives[7].text, "reading 7");
    EXPECT_EQ(record.alternatives[7].wordCount, 2);
    ASSERT_EQ(record.alternatives[7].runs.size(), 1u);
    // The alternative's own text is trimmed, but its run keeps the spaces as they came. Its runs
    // also carry no debug description, unlike the runs of the main result.
    EXPECT_EQ(record.alternatives[7].runs[0].text, " reading 7 ");
    EXPECT_FALSE(record.alternatives[7].runs[0].debugDescription);
    EXPECT_EQ(record.runCount, 2);
    EXPECT_EQ(record.timedRunCount, 2);
    EXPECT_EQ(record.wordCount, 2);
    // Measured on the "Hello there" passed in, not on the joined runs, which hold 13 bytes with
    // their outer spaces.
    EXPECT_EQ(record.utf8Count, 11);
    EXPECT_TRUE(record.runs[1].debugDescription);
    EXPECT_EQ(record.engineState,
              (RawRecord::EngineState{3, 0, 12.5, 1'700'000'000.0, 2, true, 0.055, 0.085}));
    EXPECT_EQ(record.requestedSpeechOptions, snapshot(0).requestedSpeechOptions);
    EXPECT_TRUE(record.note.starts_with(
        "Apple SpeechTranscriber.Result expanded before Lumenvale partial coalescing, boundary/freeze, translation, "
        "and history processing. schemaVersion 2 adds per-run transcriptionConfidence + n-best alternatives "
        "(requested only when raw diagnostics active). "));
    std::vector<std::optional<std::string>> labels;
    for (const auto& child : record.resultMirrorChildren) labels.push_back(child.label);
    EXPECT_EQ(labels, (std::vector<std::optional<std::string>>{"runs", "alternatives", "isFinal"}));
    EXPECT_NE(record.resultDebugDescription.find("\" Hello\""), std::string::npos);

    // The record must survive being written and read back. A field added to the record and its
    // comparison has to go into both toJSON and fromJSON, or this check fails once the field holds
    // something other than its default.
    const auto line = Json::encodeCompact(record.toJSON());
    ASSERT_TRUE(line);
    EXPECT_EQ(RawRecord::fromJSON(*Json::parse(*line)), record);

    // With nothing to list, the arrays are written empty with a count of 0. This differs from
    // unknown times, whose keys are left out.
    result.alternatives.clear();
    result.runs.clear();
    const auto empty = Records::rawRecord(result, "x", false, 0, 1, "en-US", snapshot(0), false).toJSON();
    EXPECT_EQ(empty["alternatives"], nlohmann::ordered_json::array());
    EXPECT_EQ(empty["alternativeCount"], 0);
    EXPECT_EQ(empty["runs"], nlohmann::ordered_json::array());
    EXPECT_EQ(empty["runCount"], 0);
}

TEST(SpeechAnalyzerResultRecords, DescriptionsAreCutAtTheirLimits) {
    SpeechTranscriptionResult result;
    result.runs = {run(std::string(20000, 'a'))};
    const auto record = Records::rawRecord(result, "a", false, 0, 1, "en-US", snapshot(0), false);
    // The limit applies to the kept text and the mark comes on top. For a five-digit count the
    // mark takes 26 bytes (3 for the ellipsis, 23 for the rest), which fits the 32 allowed. As the
    // long text is plain ASCII, bytes and characters agree.
    EXPECT_LE(record.resultDebugDescription.size(), 8000u + 32u);
    EXPECT_NE(record.resultDebugDescription.find("\u2026<truncated "), std::string::npos);
    EXPECT_LE(record.textDebugDescription.size(), 12000u + 32u);
    EXPECT_LE(record.runs[0].debugDescription->size(), 4000u + 32u);
    EXPECT_LE(record.resultMirrorChildren[0].valuePreview.size(), 1000u + 32u);
}

TEST(SpeechAnalyzerResultRecords, SummaryCopiesTheCandidateAndMapsItsTimes) {
    // The end lies before the start on purpose, to see how the summary treats a range that runs
    // backwards.
    const auto runs = RecogniserResultMapping::aggregate({{2.0, 1.5, std::nullopt}});
    const auto candidate = Records::reconcileCandidate("Héllo there", false, 1'700'000'020.0, 5, runs, snapshot(0));
    // A fixed value, so a change to the hash or to the text fed into it shows up here. The "é" is
    // one character but two bytes, which gives 11 characters here and 12 bytes in the summary.
    EXPECT_EQ(candidate.textHash, "075d10ce66017b2a");
    EXPECT_EQ(candidate.characterCount, 11);
    EXPECT_EQ(candidate.wordCount, 2);
    EXPECT_EQ(candidate.latestAudioTimeSeconds, 12.5);

    // No epoch: audio times without mapped ones; an end before the start gives a duration of 0.
    auto summary = Records::summaryRecord(candidate, 3, "en-GB", snapshot(0), true);
    auto json = summary.toJSON();
    EXPECT_EQ(json["utf8Count"], 12);
    EXPECT_EQ(json["audioStartSeconds"], 2.0);
    // 1.5 minus 2.0 would be -0.5; the duration is held at 0, while the start and end are not
    // changed to fit.
    EXPECT_EQ(json["audioDurationSeconds"], 0.0);
    EXPECT_FALSE(json.contains("mappedStartEpochSeconds") || json.contains("mappedEndEpochSeconds"));
    EXPECT_FALSE(json.contains("minConfidence") || json.contains("avgConfidence"));
    EXPECT_EQ(json["alternativeCount"], 3);
    EXPECT_EQ(json["localeIdentifier"], "en-GB");
    EXPECT_EQ(json["revisionBeforeLumenvaleProcessing"], 2);
    EXPECT_EQ(json["pendingPartialBeforeLumenvaleProcessing"], true);
    EXPECT_EQ(json["sequence"], 5);

    // The candidate was made without an epoch, yet its times are mapped now: the epoch comes from
    // the snapshot given to the summary. Each end is mapped by itself, so the mapped end stays
    // half a second before the mapped start.
    summary = Records::summaryRecord(candidate, 0, "en-GB", snapshot(1'700'000'000.0), false);
    EXPECT_EQ(summary.mappedStartEpochSeconds, 1'700'000'002.0);
    EXPECT_EQ(summary.mappedEndEpochSeconds, 1'700'000'001.5);

    // Untimed: none of the five audio-time keys.
    const auto untimed =
        Records::reconcileCandidate("x", true, 0, 6, RecogniserResultMapping::aggregate({{}}), snapshot(1));
    // The epoch is not 0 here, so the mapped keys are absent because the audio times are, not
    // because mapping is off.
    json = Records::summaryRecord(untimed, 0, "en-GB", snapshot(1), false).toJSON();
    for (const char* key : {"audioStartSeconds", "audioEndSeconds", "audioDurationSeconds", "mappedStartEpochSeconds",
                            "mappedEndEpochSeconds"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
}

}  // namespace
}  // namespace lumenvale
