/*
 * Builds a word timeline from hand-made transcription segments and checks the times, the kind of
 * timing named for the whole and for each sentence, and what happens at the edges: no onset, a
 * negative start, no words, no segments.
 */
#include "App/Refinement/FileTranscriptionWordTimeline.hpp"

#include <gtest/gtest.h>

namespace lumenvale {
namespace {

// Words stay where the recogniser heard them, whatever sounded before the first: a tone then silence before speech
// leaves the speech where it is.
TEST(FileTranscriptionWordTimeline, KeepsTheRecognisersTimesWhereverTheOnsetLies) {
    SpeechAnalyzerFileTranscriptionResult transcription;
    // One segment with words, one blank and one without words. All three become sentences, while
    // the two words come from the first alone.
    transcription.segments = {{"Hi there.", 2.3, 3.0, {{"Hi", 2.3, 2.6}, {"there.", 2.6, 3.0}}},
                              {"  ", 3.0, 3.1, {}},
                              {"Bye.", 4.0, 4.5, {}}};
    transcription.audioOnsetSeconds = 0.5;
    auto timeline = FileTranscriptionWordTimeline::build(transcription, "apple-analyzer-en");
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->schemaVersion, 2);
    EXPECT_EQ(timeline->recognitionOptionID, "apple-analyzer-en");
    EXPECT_EQ(timeline->timingKind, "audioWord");
    ASSERT_EQ(timeline->words.size(), 2u);
    EXPECT_NEAR(timeline->words[0].t, 2.3, 1e-9);
    EXPECT_NEAR(timeline->words[1].t, 2.6, 1e-9);
    ASSERT_EQ(timeline->sentences.size(), 3u);
    EXPECT_NEAR(timeline->sentences[0].start, 2.3, 1e-9);
    EXPECT_EQ(timeline->sentences[0].timingKind, "audioWord");
    EXPECT_NEAR(timeline->sentences[2].end, 4.5, 1e-9);
    // Without words of its own a sentence has just its segment's times, though the timeline as a
    // whole still counts as audioWord.
    EXPECT_EQ(timeline->sentences[2].timingKind, "audioSegment");

    transcription.audioOnsetSeconds.reset();
    EXPECT_EQ(FileTranscriptionWordTimeline::build(transcription, "x")->sentences[0].start, 2.3);
    // A start before the audio is raised to 0.
    transcription.segments[0].words[0].start = -1;
    EXPECT_EQ(FileTranscriptionWordTimeline::build(transcription, "x")->words[0].t, 0);
    transcription.segments = {{"Only.", 1, 2, {}}};
    EXPECT_EQ(FileTranscriptionWordTimeline::build(transcription, "x")->timingKind, "audioSegment");
    // Nothing heard gives no timeline rather than an empty one.
    transcription.segments.clear();
    EXPECT_EQ(FileTranscriptionWordTimeline::build(transcription, "x"), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
