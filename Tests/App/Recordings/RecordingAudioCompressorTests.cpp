/*
 * Runs the compressor on real WAV files and a real catalog, and checks three things after each
 * outcome: the returned value, the index entries and the files on disk. On success the entry moves
 * to the new M4A and the WAV goes only if the caller asked for that. When the transcode fails or
 * the entry is gone, the WAV stays and no M4A is left behind. Recordings that are not WAV files,
 * or lie outside the recordings folder, come back unchanged.
 */
#include <gtest/gtest.h>

#include "App/Recordings/AudioExporter.hpp"
#include "App/Recordings/RecordingAudioCompressor.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using CompressionErrorKind = RecordingCompressionError::Kind;

class RecordingAudioCompressorTests : public ::testing::Test {
protected:
    // A stopped session: its WAV in Recordings and its entry in the index.
    RecordingMetadata session(const std::string& fileName, bool entered = true) {
        // A false result means no error. EXPECT is needed because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_FALSE(environment.catalog.prepareDirectoriesBlocking());
        const auto file = environment.catalog.paths().recordingsDirectory() / fileName;
        testing::writeWav(file, testing::sineAtLevel(-20, 2.0, 48000), 48000);
        RecordingMetadata recording;
        // The id is the same for each session, so a later upsert with this metadata replaces the
        // entry instead of adding one.
        recording.id = HistoryTestEnvironment::uuid(7);
        recording.startedAt = 1741050307;
        recording.endedAt = 1741050309;
        recording.filePath = file.string();
        recording.duration = 2.0;
        // Taken from the file just written, so the entry agrees with the disk before compression.
        recording.byteCount = static_cast<std::int64_t>(fs::file_size(file));
        recording.audioFormat = "wav/pcm_s16le";
        recording.sampleRate = 48000;
        recording.channelCount = 1;
        recording.note = "standup";
        // Without this step the file exists but the index does not know it, as after a deletion
        // that overtook the compression.
        if (entered) environment.run(environment.catalog.upsert(recording));
        return recording;
    }

    // Hands over the fixture's own catalog, so what the compressor writes shows up in
    // environment.entries().
    RecordingAudioCompressor::Environment compression() {
        return {environment.catalog, HistoryTestEnvironment::runtimeEvent()};
    }

    // GoogleTest builds a new fixture for each test, so no entries carry over from one test to the
    // next.
    HistoryTestEnvironment environment;
};

TEST_F(RecordingAudioCompressorTests, ReplacesTheWavByAnM4AAndPointsTheEntryAtIt) {
    const auto recording = session("20250304-090507-00000000.wav");
    const auto result = RecordingAudioCompressor::compressWAVToM4ANow(compression(), recording, true);
    ASSERT_TRUE(std::holds_alternative<RecordingMetadata>(result));
    const auto& updated = std::get<RecordingMetadata>(result);
    const auto m4a = environment.catalog.paths().recordingsDirectory() / "20250304-090507-00000000.m4a";
    EXPECT_EQ(updated.filePath, m4a.string());
    EXPECT_EQ(updated.byteCount, static_cast<std::int64_t>(fs::file_size(m4a)));
    EXPECT_EQ(updated.audioFormat, "m4a/aac");
    // The session was recorded at 48000 Hz: compression also resamples, and the metadata has to
    // follow.
    EXPECT_EQ(updated.sampleRate, 16000);
    EXPECT_EQ(updated.channelCount, 1);
    EXPECT_EQ(updated.id, recording.id);
    EXPECT_EQ(updated.startedAt, recording.startedAt);
    EXPECT_EQ(updated.endedAt, recording.endedAt);
    EXPECT_EQ(updated.duration, recording.duration);
    EXPECT_EQ(updated.note, recording.note);
    // Exactly one entry, equal to the returned metadata: the old one was replaced in place, not
    // joined by a second.
    EXPECT_EQ(environment.entries(), std::vector<RecordingMetadata>{updated});
    EXPECT_FALSE(fs::exists(recording.filePath));

    // Probes the file itself, since the checks above would pass even if the metadata did not match
    // the encoded audio.
    const auto probe = testing::probeAudio(m4a);
    EXPECT_EQ(probe.at("codec_name"), "aac");
    EXPECT_EQ(probe.at("sample_rate"), "16000");
    EXPECT_EQ(probe.at("channels"), "1");
}

TEST_F(RecordingAudioCompressorTests, KeepsTheWavWhenAskedAndWritesTheExtensionInLowerCase) {
    // The upper-case extension must still be recognised as a WAV; the stem keeps its case.
    const auto recording = session("LOUD.WAV");
    const auto result = RecordingAudioCompressor::compressWAVToM4ANow(compression(), recording, false);
    ASSERT_TRUE(std::holds_alternative<RecordingMetadata>(result));
    EXPECT_EQ(fs::path(std::get<RecordingMetadata>(result).filePath).filename(), "LOUD.m4a");
    EXPECT_TRUE(fs::exists(recording.filePath));
    // Keeping the WAV does not keep the entry on it: the index points at the M4A either way.
    EXPECT_EQ(environment.entries().at(0).filePath, std::get<RecordingMetadata>(result).filePath);
}

TEST_F(RecordingAudioCompressorTests, ARecordingDeletedMeanwhileStaysDeleted) {
    // Passing false leaves the recording out of the index, while its WAV is on disk.
    const auto recording = session("gone-from-index.wav", false);
    const auto result = RecordingAudioCompressor::compressWAVToM4ANow(compression(), recording, true);
    ASSERT_TRUE(std::holds_alternative<RecordingCompressionError>(result));
    const auto& error = std::get<RecordingCompressionError>(result);
    EXPECT_EQ(error.kind, CompressionErrorKind::indexNotUpdated);
    EXPECT_EQ(error.localizedDescription(), "录音索引中已没有这条录音：" + recording.filePath);
    // The entry must not be put back: updating is allowed only for a recording that the index
    // still has.
    EXPECT_TRUE(environment.entries().empty());
    // No orphan M4A; the WAV is left to whoever deletes recordings.
    EXPECT_FALSE(fs::exists(environment.catalog.paths().recordingsDirectory() / "gone-from-index.m4a"));
    EXPECT_TRUE(fs::exists(recording.filePath));
}

TEST_F(RecordingAudioCompressorTests, LeavesOtherFormatsAndMissingFilesAlone) {
    auto recording = session("already.wav");
    const auto m4a = environment.catalog.paths().recordingsDirectory() / "already.m4a";
    // Makes a genuine M4A without the compressor; an empty result means success. Only the local
    // metadata is pointed at it, so the index entry still names the WAV.
    ASSERT_EQ(AudioExporter::transcodeToM4ANow(recording.filePath, m4a), std::nullopt);
    recording.filePath = m4a.string();
    const auto before = environment.entries();
    const auto unchanged = RecordingAudioCompressor::compressWAVToM4ANow(compression(), recording, true);
    ASSERT_TRUE(std::holds_alternative<RecordingMetadata>(unchanged));
    // Nothing to do counts as success, with the metadata returned as it came in.
    EXPECT_EQ(std::get<RecordingMetadata>(unchanged), recording);
    EXPECT_EQ(environment.entries(), before);

    // A WAV path without a file is an error, unlike the M4A above, and the entry stays as it was.
    recording.filePath = (environment.catalog.paths().recordingsDirectory() / "vanished.wav").string();
    const auto missing = RecordingAudioCompressor::compressWAVToM4ANow(compression(), recording, true);
    ASSERT_TRUE(std::holds_alternative<RecordingCompressionError>(missing));
    EXPECT_EQ(std::get<RecordingCompressionError>(missing).localizedDescription(),
              "找不到待压缩录音：" + recording.filePath);
    EXPECT_EQ(environment.entries(), before);
}

TEST_F(RecordingAudioCompressorTests, AFailedTranscodeKeepsTheWavAndTheEntry) {
    auto recording = session("damaged.wav");
    // Overwrites the valid WAV with bytes that have no RIFF header, so the transcode fails as it
    // opens its source.
    TemporaryFolder::writeAll(recording.filePath, std::string(5000, '\x7f'));
    const auto before = environment.entries();
    const auto result = RecordingAudioCompressor::compressWAVToM4ANow(compression(), recording, true);
    ASSERT_TRUE(std::holds_alternative<RecordingCompressionError>(result));
    EXPECT_EQ(std::get<RecordingCompressionError>(result).kind, CompressionErrorKind::transcodeFailed);
    // The transcoder's own error is carried along, so a caller can tell why the step failed.
    EXPECT_EQ(std::get<RecordingCompressionError>(result).transcodeError->kind,
              AudioExportError::Kind::cannotCreateReader);
    EXPECT_EQ(environment.entries(), before);
    EXPECT_TRUE(fs::exists(recording.filePath));
    EXPECT_FALSE(fs::exists(environment.catalog.paths().recordingsDirectory() / "damaged.m4a"));
}

TEST_F(RecordingAudioCompressorTests, AWavOutsideRecordingsIsLeftAsItIs) {
    TemporaryFolder elsewhere;
    // Enters id 7 in the index and supplies a valid WAV to copy, so the location is the only
    // reason to leave the copies alone.
    const auto inside = session("inside.wav");
    // The entry in the index and an entry the index no longer has: neither may write or remove outside files.
    for (const bool entered : {true, false}) {
        // Each pass needs its own name: the first copy is still there, and copy_file throws when
        // its target exists.
        const auto outside = elsewhere.path() / (entered ? "song.wav" : "gone.wav");
        auto song = outside;
        song.replace_extension("m4a");
        fs::copy_file(inside.filePath, outside);
        // Occupies the name an M4A beside the WAV would get, so a stray write would show as
        // changed content.
        TemporaryFolder::writeAll(song, "my own song");
        auto recording = inside;
        recording.filePath = outside.string();
        // The first pass moves entry 7 to the outside path. In the second pass that entry still
        // names song.wav, so nothing in the index matches gone.wav.
        if (entered) environment.run(environment.catalog.upsert(recording));
        const auto before = environment.entries();

        const auto result = RecordingAudioCompressor::compressWAVToM4ANow(compression(), recording, true);
        // A file outside the folder is not an error; the caller gets its metadata back untouched.
        ASSERT_TRUE(std::holds_alternative<RecordingMetadata>(result)) << entered;
        EXPECT_EQ(std::get<RecordingMetadata>(result), recording);
        EXPECT_TRUE(fs::exists(outside));
        EXPECT_TRUE(TemporaryFolder::readAll(song) == "my own song");
        EXPECT_EQ(environment.entries(), before);
    }
}

TEST_F(RecordingAudioCompressorTests, TheAsyncFormResumesOnTheCallersExecutor) {
    const auto recording = session("async.wav");
    ManualExecutor main;
    auto handle = spawn(main, RecordingAudioCompressor::compressWAVToM4A(compression(), recording, true));
    // A limit on the wait, so that a coroutine that never resumes fails the test instead of
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!handle.isDone() && std::chrono::steady_clock::now() < deadline) {
        // The executor runs work only when pumped here, so the loop has to keep calling it; the
        // short sleep avoids spinning while there is nothing to run.
        if (main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // ASSERT, because the result below may be read only once the task is done.
    ASSERT_TRUE(handle.isDone());
    EXPECT_TRUE(std::holds_alternative<RecordingMetadata>(handle.result()));
}

}  // namespace
}  // namespace lumenvale
