/*
 * Checks that pieces of a file's transcription outlive the process that heard them. The first test
 * writes pieces through one store, cuts the file as a crash would, and reads it through others
 * opened for the same subject and for different ones. The second hooks a store into the real
 * transcriber over a fake recogniser: what pieceHeard saves in one run, heardBefore hands to the
 * next. A store is opened before it is asked for anything.
 */
#include "App/Refinement/FileTranscriptionPieceStore.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Speech/SpeechAnalyzerFileTranscriber.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/Speech/FakeSpeechAnalyzerBackend.hpp"
#include "Tests/App/Speech/SpeechAnalyzerTestHarness.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
namespace FT = SpeechAnalyzerFileTranscriber;
using FileTranscriptionPieces::Piece;
using FileTranscriptionPieces::TimedResult;

// One final result as the store keeps it: a single timed run, one alternative reading, and the
// moment it was heard.
TimedResult said(std::string text, double start, double end, double at) {
    return {SpeechTranscriptionResult{{timed(std::move(text), start, end, 0.75)}, {"other reading"}, true}, at};
}

// Kept pieces come back for the same audio and language only; a line a crash cut short is not read.
TEST(FileTranscriptionPieceStoreTests, KeptPiecesComeBackOnlyForTheSameTranscription) {
    TemporaryFolder folder;
    const fs::path file = folder / "Transcripts" / "id.pieces.ndjson";
    const FileTranscriptionPieceStore::Subject subject{"/r/a.wav", 1234, "en-US"};
    const Piece first{0, 30, 0, 30};
    const Piece second{30, 60, 27, 63};
    // The second result has no times, no alternatives and is not final, so the comparison with
    // heard below also covers the empty and absent fields.
    const std::vector<TimedResult> heard{said("Hello.", 1, 2, 2.5),
                                         {SpeechTranscriptionResult{{untimed("so")}, {}, false}, 3}};
    {
        FileTranscriptionPieceStore store(file, subject);
        store.open();
        EXPECT_EQ(store.earlierPieces(), 0u);
        ASSERT_TRUE(store.keep(first, heard));
        ASSERT_TRUE(store.keep(second, {said("Again.", 31, 32, 33)}));
    }
    // The second piece's line cut short by a crash.
    const std::string bytes = TemporaryFolder::readAll(file);
    // Ten bytes are fewer than the last line holds, so the first piece's line stays whole and the
    // second's can no longer be parsed.
    TemporaryFolder::writeAll(file, bytes.substr(0, bytes.size() - 10));

    FileTranscriptionPieceStore next(file, subject);
    next.open();
    EXPECT_EQ(next.earlierPieces(), 1u);
    EXPECT_EQ(next.heard(first), heard);
    EXPECT_EQ(next.heard(second), std::nullopt);

    struct Case {
        const char* name;
        FileTranscriptionPieceStore::Subject other;
    };
    // Each case changes one field of the subject: path, size or language. A difference in any of
    // them must be enough to refuse the pieces.
    for (const auto& c : {Case{"another file", {"/r/b.wav", 1234, "en-US"}}, Case{"grown", {"/r/a.wav", 99, "en-US"}},
                          Case{"another language", {"/r/a.wav", 1234, "zh-CN"}}}) {
        SCOPED_TRACE(c.name);
        // Opening with another subject deletes the file, so the whole one is put back for every
        // case.
        TemporaryFolder::writeAll(file, bytes);
        FileTranscriptionPieceStore other(file, c.other);
        other.open();
        EXPECT_EQ(other.earlierPieces(), 0u);
        EXPECT_EQ(other.heard(first), std::nullopt);
        EXPECT_FALSE(fs::exists(file));
    }
    next.remove();
    EXPECT_FALSE(fs::exists(file));
}

// A transcription cut short after four of its five pieces goes on from them: one piece is heard again, and the
// text is the same as a whole run's.
TEST(FileTranscriptionPieceStoreTests, ATranscriptionCutShortGoesOnFromThePiecesItHeard) {
    TemporaryFolder folder;
    // Five spoken stretches of 5 s, each followed by a second of quiet where the pieces meet.
    std::vector<float> samples;
    // Each turn adds 80000 samples of tone and 16000 of silence, 6 s in all, so the file lasts 30
    // s.
    for (int i = 0; i < 5; ++i) {
        const auto tone = testing::sineAtLevel(-20, 5.0, 16000);
        samples.insert(samples.end(), tone.begin(), tone.end());
        samples.insert(samples.end(), 16000, 0.0f);
    }
    const fs::path audio = folder / "talk.wav";
    testing::writeWav(audio, samples, 16000);

    struct Run {
        ManualExecutor tasks;
        VirtualClock clock;
        FakeSpeechAnalyzerBackend backend;
        std::size_t kept = 0;
        // The hooks keep the store's pointer and this Run's address, so both must outlive the
        // transcription that uses the environment.
        FT::Environment environment(FileTranscriptionPieceStore* store) {
            backend.setConfigure([](FakeSpeechAnalyzer& analyzer) {
                analyzer.setResultsAtFinish({SpeechTranscriptionResult{{timed("Word.", 1.0, 1.5)}, {}, true}});
            });
            FT::Environment environment{backend, tasks, tasks, clock, {}};
            // With one decoder the pieces are heard one after another, which lets the cut run stop
            // at an exact count.
            environment.decoders = 1;
            // Pieces of 6 s match the 6 s stride of the audio, so 30 s gives five, and the search
            // for a pause finds the silent second near each boundary.
            environment.pieces = {.pieceSeconds = 6, .minPieceSeconds = 2, .pauseSearchSeconds = 2};
            if (store != nullptr) {
                environment.heardBefore = [store](const Piece& piece) { return store->heard(piece); };
                environment.pieceHeard = [this, store](const Piece& piece, const std::vector<TimedResult>& results) {
                    if (store->keep(piece, results)) ++kept;
                };
            }
            return environment;
        }
        // A piece taken from the store gets no analyzer, so this sum measures the audio really
        // heard in this run.
        double fedSeconds() const {
            double fed = 0;
            for (const auto& analyzer : backend.analyzers()) fed += analyzer->fedAudioSeconds();
            return fed;
        }
    };

    Run whole;
    auto wholeRun = spawn(whole.tasks, FT::transcribe(whole.environment(nullptr), audio, "en-US", std::nullopt));
    whole.tasks.runUntilIdle();
    ASSERT_TRUE(wholeRun.isDone());
    ASSERT_EQ(whole.backend.analyzers().size(), 5u);
    const std::string text = wholeRun.result().sourceText();

    const fs::path file = folder / "Transcripts" / "id.pieces.ndjson";
    const FileTranscriptionPieceStore::Subject subject{audio.string(), fs::file_size(audio), "en-US"};
    {
        // The process leaves after the fourth piece.
        Run cut;
        FileTranscriptionPieceStore store(file, subject);
        store.open();
        auto handle = spawn(cut.tasks, FT::transcribe(cut.environment(&store), audio, "en-US", std::nullopt));
        // Runs single tasks, and looks at the count before each, so nothing more runs once the
        // fourth piece is saved. Draining the executor here would hear the fifth too.
        while (cut.kept < 4 && cut.tasks.runOne()) {
        }
        ASSERT_EQ(cut.kept, 4u);
        // The cancelled transcription is run to its end while the store and the environment it
        // refers to still exist.
        handle.cancel();
        cut.tasks.runUntilIdle();
    }

    Run resumed;
    FileTranscriptionPieceStore store(file, subject);
    store.open();
    EXPECT_EQ(store.earlierPieces(), 4u);
    auto handle = spawn(resumed.tasks, FT::transcribe(resumed.environment(&store), audio, "en-US", std::nullopt));
    resumed.tasks.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    EXPECT_EQ(handle.result().sourceText(), text);
    // A fifth of the work: one piece of five heard again.
    EXPECT_EQ(resumed.backend.analyzers().size(), 1u);
    // One piece of five is 0.2 of the audio; the margin allows for pieces that are not fed equal
    // lengths.
    EXPECT_NEAR(resumed.fedSeconds() / whole.fedSeconds(), 0.2, 0.05);
}

}  // namespace
}  // namespace lumenvale
