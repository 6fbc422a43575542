/*
 * Tests the path from an audio file to timed transcript segments, first in pieces and then as a
 * whole. Text runs become timed words, a collector cuts results into sentence pieces and drops
 * repeats, and an onset scan finds where the sound starts. The later tests spawn the full
 * transcription against a fake analyser on a manual executor, so nothing advances until the
 * executor is run. A test scripts the fake through the backend first, then runs the harness,
 * checks that the handle is done, and only then reads its result.
 */
#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Speech/SpeechAnalyzerFileSegmentCollector.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriberError.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Speech/FakeSpeechAnalyzerBackend.hpp"
#include "Platform/Speech/SpeechAnalyzerError.hpp"
#include "Tests/App/Speech/SpeechAnalyzerTestHarness.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

using testing::EventRecorder;
namespace FT = SpeechAnalyzerFileTranscriber;
using Segment = SpeechAnalyzerFileTranscriptionResult::Segment;

// The middle member stays empty because these tests look only at the runs and at whether the
// result is final.
SpeechTranscriptionResult result(std::vector<SpeechTranscriptionRun> runs, bool isFinal) {
    return {std::move(runs), {}, isFinal};
}

// The callbacks capture this object's address, so it must stay in place and outlive the collector
// or harness that holds them. The vectors are not cleared between runs; counts add up if one
// object serves several.
struct Recorded {
    std::vector<SpeechAnalyzerFileResultSummary> summaries;
    std::vector<SpeechAnalyzerFileSplitObservation> splits;
    SpeechAnalyzerFileTranscriberDiagnostics diagnostics() {
        return {[this](const auto& s) { summaries.push_back(s); }, [this](const auto& o) { splits.push_back(o); }};
    }
};

TEST(SpeechAnalyzerFileTranscriber, SpreadsARunsTokensEvenlyOverItsTimeRange) {
    // The run lasts 0.9 s and holds three tokens, so each gets 0.3 s whatever its length: "one"
    // ends at 1.5 and "two" at 1.8.
    const auto words = FT::wordTimings(result({timed("one two three", 1.2, 2.1)}, true));
    ASSERT_EQ(words.size(), 3u);
    const double expected[][2] = {{1.2, 1.5}, {1.5, 1.8}, {1.8, 2.1}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(words[i].start, expected[i][0], 1e-9) << i;
        EXPECT_NEAR(words[i].end, expected[i][1], 1e-9) << i;
    }
    EXPECT_EQ(words[2].text, "three");
}

TEST(SpeechAnalyzerFileTranscriber, UntimedTokensSitAtTheEndOfThePreviousTimedRun) {
    // Five runs give four words, since the run holding a single space has no token. "then" has no
    // time of its own and gets a zero-length slot at 0.8, where " said" ended.
    const auto words = FT::wordTimings(
        result({untimed("first"), timed(" said", -0.5, 0.8), untimed(" "), untimed(" then"), timed(" end", 3, 2)},
               true));
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0].start, 0);  // before any timed run
    EXPECT_EQ(words[0].end, 0);
    EXPECT_EQ(words[1].start, 0);  // negative start raised to 0
    EXPECT_EQ(words[1].end, 0.8);
    EXPECT_EQ(words[2].start, 0.8);
    EXPECT_EQ(words[2].end, 0.8);
    EXPECT_EQ(words[3].start, 3);  // end below start raised to it
    EXPECT_EQ(words[3].end, 3);
    // A span needs at least one timed run. With several it reaches from the lowest start to the
    // highest end whatever their order, and a negative start is raised to 0: 4 to 5 and -1 to 2
    // give 0 to 5.
    EXPECT_EQ(FT::audioSpan(result({untimed("a")}, true)), std::nullopt);
    EXPECT_EQ(FT::audioSpan(result({timed("a", 4, 5), timed("b", -1, 2)}, true)), (FT::Span{0, 5}));
}

TEST(SpeechAnalyzerFileTranscriber, DropsDuplicatesOfTheSameAudioAndPunctuationOnlySegments) {
    // Two segments are twins only if their normalized text matches and their times meet. "good
    // morning" at 0.5 to 1.2 overlaps the first entry and is dropped, while the one at 9 to 10 is
    // not. The "Untimed." pair shows that two zero-length spans at the same point also count as
    // the same audio. The earlier segment survives with its own spelling, and the order is kept.
    std::vector<Segment> segments{{"Good morning.", 0, 1, {}},    {"Next one.", 1, 2, {}},
                                  {"…，。", 2, 3, {}},            {"good   morning", 0.5, 1.2, {}},
                                  {"Thank you.", 3, 4, {}},       {"good morning", 9, 10, {}},
                                  {"Thank you.", 5, 6, {}},       {"GOOD-MORNING!", 11, 12, {}},
                                  {"Untimed.", 0, 0, {}},         {"untimed", 0, 0, {}}};
    const auto kept = FT::coalesceDuplicateSegments(segments);
    std::vector<std::string> texts;
    for (const auto& segment : kept) texts.push_back(segment.text);
    // The overlapping twin of "Good morning." goes; the same words said again later stay, as does each "Thank
    // you."; the hyphen goes, so its words join: a different key.
    EXPECT_EQ(texts, (std::vector<std::string>{"Good morning.", "Next one.", "Thank you.", "good morning",
                                               "Thank you.", "GOOD-MORNING!", "Untimed."}));
    // Commas, question marks and long dashes vanish without leaving a space, so "Oui—oui" becomes
    // one word, but the guillemets stay. Runs of spaces shrink to one, the ends are trimmed, and
    // lowercasing must handle letters beyond ASCII such as "Ç".
    EXPECT_EQ(FT::normalizedSegmentKey(" Ça, «va»?  Oui—oui "), "ça «va» ouioui");
}

TEST(SpeechAnalyzerFileTranscriber, KeepsOnlyFinalSegmentsButReportsEveryResult) {
    Recorded recorded;
    EventRecorder events;
    SpeechAnalyzerFileSegmentCollector collector("en-US", recorded.diagnostics(), events.sink());
    // Two volatile results with text and a blank one come before the final result. They must reach
    // the diagnostics where they have text, yet leave no trace in the segments.
    collector.add(result({timed("hello", 0, 0.5)}, false), 10);
    collector.add(result({untimed("   ")}, false), 11);
    collector.add(result({timed("hello there", 0, 1)}, false), 12);
    collector.add(result({timed("Hello there.", 0, 1), timed(" General", 1, 1.5), timed(" Kenobi.", 1.5, 2)}, true),
                  13);
    const auto segments = collector.finish();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].text, "Hello there.");
    EXPECT_EQ(segments[0].start, 0);
    EXPECT_EQ(segments[0].end, 1);
    // The second sentence is put together from two runs. Its leading space is trimmed, and its
    // times come from its own words: start 1 from "General", end 2 from "Kenobi."
    EXPECT_EQ(segments[1].text, "General Kenobi.");
    EXPECT_EQ(segments[1].start, 1);
    EXPECT_EQ(segments[1].end, 2);
    ASSERT_EQ(recorded.summaries.size(), 3u);
    EXPECT_EQ(recorded.summaries[0].sequence, 1);
    EXPECT_EQ(recorded.summaries[1].sequence, 3);  // the blank result used up number 2
    EXPECT_EQ(recorded.summaries[2].sequence, 4);
    EXPECT_FALSE(recorded.summaries[1].isFinal);
    EXPECT_TRUE(recorded.summaries[2].isFinal);
    EXPECT_EQ(recorded.summaries[2].timedRunCount, 3);
    EXPECT_EQ(recorded.summaries[2].audioDurationSeconds, 2);
    EXPECT_EQ(recorded.summaries[2].requestedSpeechOptions, FT::requestedOptions());
    // Volatile results are split too: one piece for "hello", none for the blank, one for "hello
    // there" and two for the final result make four.
    EXPECT_EQ(recorded.splits.size(), 4u);
    // The fallback is reported only when it was used. Here a final result gave segments, so the
    // event must be absent.
    EXPECT_EQ(events.find("speechAnalyzer.fileRefine.usedVolatileFallback"), nullptr);
}

TEST(SpeechAnalyzerFileTranscriber, FallsBackOnTheLastPieceOfTheLastVolatileResult) {
    EventRecorder events;
    // Passing no diagnostics is allowed; the collector must still gather segments and send its
    // events.
    SpeechAnalyzerFileSegmentCollector collector("en-GB", std::nullopt, events.sink());
    collector.add(result({timed("One.", 0, 1)}, false), 1);
    // No final result ever arrives, so the collector has to fall back. This result splits into
    // "One." and "Two three", and only the last piece is returned. "One." is lost, as is the whole
    // first result.
    collector.add(result({timed("One. Two", 0, 1), timed(" three", 1, 2)}, false), 2);
    const auto segments = collector.finish();
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].text, "Two three");
    EXPECT_EQ(segments[0].start, 0.5);  // "Two" is the second half of the run "One. Two"
    const auto* event = events.find("speechAnalyzer.fileRefine.usedVolatileFallback");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->fields, (nlohmann::json{{"locale", "en-GB"}}));
    EXPECT_FALSE(event->important);
}

TEST(SpeechAnalyzerFileTranscriber, PiecesWithoutTimedWordsTakeTheResultsSpan) {
    Recorded recorded;
    SpeechAnalyzerFileSegmentCollector collector("en-US", recorded.diagnostics(), {});
    // Six blank results first, so the next one is result 7.
    for (int i = 0; i < 6; ++i) collector.add(result({}, true), i);
    // One whitespace token cut into three sentences: the words run out after the first piece.
    collector.add(result({timed("你好。再见。谢谢。", 2, 3)}, true), 7);
    // The text has no spaces, so it counts as a single word, and the first sentence takes it. The
    // other two have no words to take times from and fall back on the whole result's 2 to 3 s,
    // which makes them overlap on purpose.
    const auto segments = collector.finish();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0].words.size(), 1u);
    for (const auto& segment : {segments[1], segments[2]}) {
        EXPECT_TRUE(segment.words.empty());
        EXPECT_EQ(segment.start, 2);
        EXPECT_EQ(segment.end, 3);
    }
    ASSERT_EQ(recorded.splits.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(recorded.splits[i].resultSequence, 7);
        EXPECT_EQ(recorded.splits[i].pieceIndex, static_cast<std::int64_t>(i));
        EXPECT_EQ(recorded.splits[i].pieceCount, 3);
        // Blank results produce no summary, so the first summary belongs to result 7. The shared
        // hash is what lets a split be matched to the result it was cut from.
        EXPECT_EQ(recorded.splits[i].resultTextHash, recorded.summaries[0].textHash);
        EXPECT_EQ(recorded.splits[i].splitStrategy, "sentenceSegmenter.fileFinal");
    }
    EXPECT_EQ(recorded.splits[0].wordTimelineCount, 1);
    EXPECT_EQ(recorded.splits[2].wordTimelineCount, 0);
}

TEST(SpeechAnalyzerFileTranscriber, SummaryOfAnUntimedResultAndPreviewCut) {
    Recorded recorded;
    SpeechAnalyzerFileSegmentCollector collector("en-US", recorded.diagnostics(), {});
    // The preview keeps 220 characters. These 230 are cut and marked with an ellipsis; the next
    // text is 223 bytes with its surrounding whitespace but exactly 220 once trimmed, so it gets
    // no mark. Trimming must therefore come before both measuring and cutting.
    collector.add(result({untimed(std::string(230, 'a'))}, true), 1);
    collector.add(result({untimed("  " + std::string(220, 'b') + "\n")}, true), 2);
    ASSERT_EQ(recorded.summaries.size(), 2u);
    EXPECT_EQ(recorded.summaries[0].textPreview, std::string(220, 'a') + "…");
    EXPECT_EQ(recorded.summaries[1].textPreview, std::string(220, 'b'));
    EXPECT_EQ(recorded.summaries[1].utf8Count, 220);
    EXPECT_EQ(recorded.summaries[0].timedRunCount, 0);
    // The summary leaves the times of an untimed result empty, whereas a split has to carry
    // numbers and uses 0 for both ends. A 0 in a split can thus mean "no time known".
    EXPECT_FALSE(recorded.summaries[0].audioStartSeconds);
    EXPECT_FALSE(recorded.summaries[0].audioDurationSeconds);
    EXPECT_EQ(recorded.splits[0].startSeconds, 0);
    EXPECT_EQ(recorded.splits[0].endSeconds, 0);
}

TEST(SpeechAnalyzerFileTranscriber, SourceTextIsTheNonBlankSegmentsOneALine) {
    SpeechAnalyzerFileTranscriptionResult transcription;
    transcription.segments = {{"Hi there.", 2.3, 3.0, {{"Hi", 2.3, 2.6}, {"there.", 2.6, 3.0}}},
                              {"  ", 3.0, 3.1, {}},
                              {"Bye.", 4.0, 4.5, {}}};
    // The blank segment is skipped rather than written as an empty line, and the last line has no
    // newline after it.
    EXPECT_EQ(transcription.sourceText(), "Hi there.\nBye.");
}

TEST(SpeechAnalyzerFileTranscriber, OnsetIsTheStartOfTheFirstLoudChunk) {
    TemporaryFolder folder;
    const int rate = 16000;
    // At 16 kHz a 50 ms chunk is 800 samples, so these 20800 silent samples fill exactly 26
    // chunks. The tone begins on a chunk boundary, which is why the onset can be compared so
    // tightly.
    auto samples = std::vector<float>(static_cast<std::size_t>(1.3 * rate), 0.0f);
    const auto tone = testing::sineAtLevel(-20, 1.0, rate);
    samples.insert(samples.end(), tone.begin(), tone.end());
    testing::writeWav(folder / "tone.wav", samples, rate);
    // The tone begins 1.3 s in; chunks are 50 ms, so the first loud one starts at 1.3 s.
    EXPECT_NEAR(FT::firstAudioOnsetSeconds(folder / "tone.wav", FT::onsetRMSThreshold, 30).value_or(-1), 1.3, 1e-9);
    // A scan limit before the tone finds nothing.
    EXPECT_EQ(FT::firstAudioOnsetSeconds(folder / "tone.wav", FT::onsetRMSThreshold, 1.0), std::nullopt);

    // A file that stays below the threshold and a file that does not exist give the same empty
    // answer. The scan does not throw, so a caller cannot tell the two cases apart from this
    // value.
    testing::writeWav(folder / "quiet.wav", testing::sineAtLevel(-50, 2.0, rate), rate);
    EXPECT_EQ(FT::firstAudioOnsetSeconds(folder / "quiet.wav", FT::onsetRMSThreshold, 30), std::nullopt);
    EXPECT_EQ(FT::firstAudioOnsetSeconds(folder / "missing.wav", FT::onsetRMSThreshold, 30), std::nullopt);
}

// A whole transcription over the fake analyser, on one manual executor.
struct FileHarness {
    // Both executor slots get the same manual executor, so the two kinds of work interleave on the
    // test's thread in a repeatable order.
    FT::Environment environment() { return {backend, tasks, tasks, clock, events.sink()}; }
    // Returns once no task can go on, which is not always the end: an analyser that holds its
    // input leaves the handle unfinished. Callers check isDone() before they ask for the result.
    // The backend must be configured before this call, because the analyser is made during it.
    TaskHandle<SpeechAnalyzerFileTranscriptionResult> run(
        const std::filesystem::path& file, std::optional<SpeechAnalyzerFileTranscriberDiagnostics> diagnostics) {
        auto handle = spawn(tasks, FT::transcribe(environment(), file, "en-US", std::move(diagnostics)));
        tasks.runUntilIdle();
        return handle;
    }
    ManualExecutor tasks;
    VirtualClock clock;
    FakeSpeechAnalyzerBackend backend;
    EventRecorder events;
};

TEST(SpeechAnalyzerFileTranscriber, TranscribesADecodedFileThroughTheAnalyser) {
    TemporaryFolder folder;
    // 1 s of silence, then 2 s of tone, at 44.1 kHz stereo: decoded to the analyser's 16 kHz mono.
    auto samples = std::vector<float>(44100 * 2, 0.0f);
    const auto tone = testing::sineAtLevel(-20, 2.0, 44100, 2);
    samples.insert(samples.end(), tone.begin(), tone.end());
    testing::writeWav(folder / "talk.wav", samples, 44100, 2);

    // The result given at finish is final and repeats audio already covered: "good morning" at 1.3
    // to 1.8 lies inside "Good morning." at 1.2 to 1.9. It tests that duplicates are removed
    // across results, not just within one.
    auto script = [](FakeSpeechAnalyzer& analyzer) {
        analyzer.setScript({{1.0, result({timed("Good", 1.2, 1.5)}, false)},
                            {2.0, result({timed("Good morning.", 1.2, 1.9), timed(" Again", 2.0, 2.4)}, true)}});
        analyzer.setResultsAtFinish({result({timed("good morning", 1.3, 1.8)}, true)});
    };
    Recorded recorded;
    std::vector<SpeechAnalyzerFileTranscriptionResult> outcomes;
    // The same file is transcribed with and without diagnostics, each time in a new harness, to
    // show that observing the run does not change its outcome.
    for (bool withDiagnostics : {true, false}) {
        FileHarness harness;
        harness.backend.setConfigure(script);
        auto handle = harness.run(folder / "talk.wav",
                                  withDiagnostics ? std::optional(recorded.diagnostics()) : std::nullopt);
        ASSERT_TRUE(handle.isDone());
        outcomes.push_back(handle.result());
        const auto analyzer = harness.backend.analyzers().front();
        // The second of silence plus two of tone must arrive in full; the small tolerance leaves
        // room for the change of sample rate.
        EXPECT_NEAR(analyzer->fedAudioSeconds(), 3.0, 0.01);
        EXPECT_EQ(analyzer->preparedFormat(), (SpeechAnalyzerAudioFormat{16000, 1}));
        EXPECT_TRUE(analyzer->configuration().volatileResults);
        EXPECT_TRUE(analyzer->configuration().audioTimeRange);
        // Finishing is what makes the fake release its last results, so it has to be asked for
        // once and only once.
        EXPECT_EQ(analyzer->finishRequests(), 1);
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
    const auto& outcome = outcomes[0];
    EXPECT_EQ(outcome.localeIdentifier, "en-US");
    ASSERT_EQ(outcome.segments.size(), 2u);  // the final "good morning" repeats the first sentence's audio
    EXPECT_EQ(outcome.segments[1].text, "Again");
    EXPECT_EQ(outcome.sourceText(), "Good morning.\nAgain");
    EXPECT_NEAR(outcome.audioOnsetSeconds.value_or(-1), 1.0, 1e-9);
    // Only the first pass had diagnostics, so these are the counts of one run. Splits are reported
    // before duplicates are dropped: one for "Good", two for the long result and one for the
    // repeat, although just two segments remain.
    EXPECT_EQ(recorded.summaries.size(), 3u);
    EXPECT_EQ(recorded.splits.size(), 4u);
}

TEST(SpeechAnalyzerFileTranscriber, AQuietRecordingKeepsItsWordsWhereTheyWereSpoken) {
    TemporaryFolder folder;
    // Speech near -41 dBFS: no 50 ms chunk reaches the onset threshold.
    testing::writeWav(folder / "quiet.wav", testing::sineAtLevel(-41, 5.0, 16000), 16000);
    FileHarness harness;
    harness.backend.setConfigure([](FakeSpeechAnalyzer& analyzer) {
        analyzer.setScript({{4.0, result({timed("Soft words.", 3.2, 3.9)}, true)}});
    });
    auto handle = harness.run(folder / "quiet.wav", std::nullopt);
    ASSERT_TRUE(handle.isDone());
    // No onset, so the word timeline built from this result is not moved.
    EXPECT_EQ(handle.result().audioOnsetSeconds, std::nullopt);
    ASSERT_EQ(handle.result().segments.size(), 1u);
    EXPECT_NEAR(handle.result().segments[0].start, 3.2, 1e-9);
}

TEST(SpeechAnalyzerFileTranscriber, ReadsTheFileOnlyAsFastAsTheAnalyserTakesIt) {
    TemporaryFolder folder;
    testing::writeWav(folder / "long.wav", testing::sineAtLevel(-20, 20.0, 16000), 16000);
    FileHarness harness;
    harness.backend.setConfigure([](FakeSpeechAnalyzer& analyzer) {
        // The fake takes nothing from its input while this is set, so the queue between reader and
        // analyser can only fill up.
        analyzer.setHoldsInput(true);
        analyzer.setResultsAtFinish({result({timed("A long tone.", 0, 20)}, true)});
    });
    auto handle = harness.run(folder / "long.wav", std::nullopt);
    // A busy analyser: reading stops once the queue is full, long before the end of the file.
    EXPECT_FALSE(handle.isDone());
    const auto analyzer = harness.backend.analyzers().front();
    // The reader must be suspended at exactly the queue limit. This bounds the memory used for a
    // long file, whatever its length.
    EXPECT_EQ(analyzer->inputBacklog(), FT::maxQueuedInputChunks);
    EXPECT_EQ(analyzer->fedAudioSeconds(), 0);

    analyzer->setHoldsInput(false);
    // Letting go of the input does not run anything by itself; the executor has to be run again to
    // wake the waiting reader. The full 20 s then arrive, so the pause lost no audio.
    harness.tasks.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    EXPECT_NEAR(analyzer->fedAudioSeconds(), 20.0, 0.01);
    EXPECT_EQ(analyzer->finishRequests(), 1);
    EXPECT_EQ(handle.result().sourceText(), "A long tone.");
}

TEST(SpeechAnalyzerFileTranscriber, FailuresArePassedOn) {
    TemporaryFolder folder;
    testing::writeWav(folder / "short.wav", testing::sineAtLevel(-20, 0.5, 16000), 16000);
    TemporaryFolder::writeAll(folder / "junk.m4a", "not audio at all");

    {  // nothing recognised
        FileHarness harness;
        auto handle = harness.run(folder / "short.wav", std::nullopt);
        ASSERT_TRUE(handle.isDone());
        // The exception is caught by hand because its code and message are both checked, which
        // EXPECT_THROW alone would not do.
        try {
            handle.result();
            FAIL() << "expected emptyResult";
        } catch (const SpeechAnalyzerFileTranscriberError& error) {
            EXPECT_EQ(error.code(), SpeechAnalyzerFileTranscriberError::Code::emptyResult);
            EXPECT_STREQ(error.what(), "pocketsphinx 文件模式没有产出转写文本");
        }
    }
    {  // undecodable file: no analyser is made
        FileHarness harness;
        auto handle = harness.run(folder / "junk.m4a", std::nullopt);
        ASSERT_TRUE(handle.isDone());
        EXPECT_THROW(handle.result(), std::runtime_error);
        EXPECT_TRUE(harness.backend.analyzers().empty());
    }
    {  // the analyser cannot start: the session is finished at once
        FileHarness harness;
        harness.backend.setConfigure([](FakeSpeechAnalyzer& analyzer) {
            analyzer.setStartError(std::make_exception_ptr(
                SpeechAnalyzerError(SpeechAnalyzerError::Code::modelLoadFailed, "en-US")));
        });
        auto handle = harness.run(folder / "short.wav", std::nullopt);
        ASSERT_TRUE(handle.isDone());
        EXPECT_THROW(handle.result(), SpeechAnalyzerError);
        EXPECT_EQ(harness.backend.analyzers().front()->cancelAndFinishRequests(), 1);
    }
    {  // the result stream fails
        FileHarness harness;
        harness.backend.setConfigure([](FakeSpeechAnalyzer& analyzer) {
            // A final result is scripted as well, yet the failure decides the outcome: the caller
            // gets the exception and not a transcript that may be incomplete.
            analyzer.setScript({{0.1, result({timed("Hello.", 0, 0.1)}, true)}});
            analyzer.failResults(std::make_exception_ptr(std::runtime_error("stream broke")));
        });
        auto handle = harness.run(folder / "short.wav", std::nullopt);
        ASSERT_TRUE(handle.isDone());
        EXPECT_THROW(handle.result(), std::runtime_error);
    }
}

}  // namespace
}  // namespace lumenvale
