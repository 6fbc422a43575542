// A pipeline that cannot go on mid-session: the sound server goes away, or the disk refuses the recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "App/Session/LiveTranscriptStore.hpp"
#include "Tests/App/Audio/CaptureTestSupport.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using Access = LiveTranscriptStoreTestAccess;

// Real file operations whose PCM writes fail once the disk is full.
class FillingDisk final : public AudioSessionRecorder::FileOperations {
public:
    std::optional<std::error_code> writeAt(int fd, std::span<const std::uint8_t> bytes,
                                           std::uint64_t offset) override {
        if (offset != 0 && full) return std::make_error_code(std::errc::no_space_on_device);
        auto failure = FileOperations::writeAt(fd, bytes, offset);
        if (offset != 0 && !failure) ++pcmWrites;
        return failure;
    }
    std::atomic<bool> full = false;
    std::atomic<int> pcmWrites = 0;
};

class LiveTranscriptStoreFailureTests : public LiveTranscriptStoreFixture {
protected:
    LiveTranscriptStoreFailureTests() {
        settings->recordWhileCaptioning = true;
        microphoneAuthorization.answers.answerOnRequest = AuthorizationStatus::authorized;
    }

    // A listening session with its recording, some sound, a committed sentence and words still in the live line.
    void talkingSession(AudioSource source) {
        store->selectSource(source);
        store->startListening(LiveSessionControlTrigger::toolbarPill());
        ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == LiveSessionPhase::listening; }))
            << toString(store->sessionPhase.get()) << " " << store->statusMessage.get();
        awaitCurrentRecording();
        recordingID = *store->recordingTracker().currentID();
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(server->deliver(bufferFor(source)));
        transcribers.back()->onEvent(
            ASREvent::final("Hello there.", clock.wallNow() - 1, clock.wallNow(), EndpointReason::silence));
        transcribers.back()->onEvent(ASREvent::partial("and then", 1, clock.wallNow()));
        main.runUntilIdle();
    }
    // A second of sound: the recorder hands its audio to the writer a second's worth at a time.
    static AudioPCMBuffer bufferFor(const AudioSource& source) {
        return source.isMicrophone() ? testing::sineBuffer(0.5, {48000, 1}, 48000)
                                     : testing::sineBuffer(0.5, {44100, 1}, 44100);
    }
    bool sessionEnded() {
        return runUntil([&] { return !store->hasStopTask() && store->sessionPhase.get() == LiveSessionPhase::idle; });
    }
    // The rows a person sees, the live line last.
    std::vector<std::string> shownRows() {
        const auto& frame = display.frame.get();
        std::vector<std::string> rows;
        for (const auto& segment : frame.sourceTextTail) rows.push_back(segment.sourceText);
        for (const auto& segment : frame.liveTailRows) rows.push_back(segment.sourceText);
        if (frame.livePartialRow) rows.push_back(frame.livePartialRow->sourceText);
        return rows;
    }
    std::optional<RecordingMetadata> entry() {
        for (const auto& recording : catalogEntries()) {
            if (recording.id == recordingID) return recording;
        }
        return std::nullopt;
    }

    Uuid recordingID;
};

TEST_F(LiveTranscriptStoreFailureTests, TheServerGoingAwayEndsTheSessionSavesWhatWasHeardAndSaysSo) {
    struct Case {
        AudioSource source;
        std::string message;
    };
    const std::vector<Case> cases = {
        {AudioSource::systemAudio(), "系统声音的接收中断了：fake error 6。"},
        {AudioSource::microphone(), "麦克风的接收中断了：fake error 6。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.logName());
        makeAgain();
        talkingSession(c.source);
        ASSERT_TRUE(server->loseStream(6));
        ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() != LiveSessionPhase::listening; }));
        // At once: the pill stops and the text is on the status line and below the captions.
        EXPECT_FALSE(store->isListening.get());
        EXPECT_EQ(store->statusMessage.get(), c.message);
        EXPECT_EQ(shownRows().back(), c.message);

        ASSERT_TRUE(sessionEnded());
        const auto requested = findEvent("listen.stop.requested");
        ASSERT_TRUE(requested);
        EXPECT_EQ(requested->fields["trigger"], "audio.pipeline.failure");
        EXPECT_EQ(findEvent("listen.pipeline.failed")->fields["error"], c.message);
        EXPECT_EQ(store->statusMessage.get(), c.message);
        EXPECT_EQ(shownRows(), (std::vector<std::string>{"Hello there.", "and then", c.message}));
        EXPECT_TRUE(store->hasVisibleSourceTextFlag.get());

        // The recording is closed and what was heard, and only that, is its transcript.
        const auto recording = entry();
        ASSERT_TRUE(recording);
        EXPECT_TRUE(recording->endedAt);
        EXPECT_GT(recording->duration, 0.0);
        const std::string transcript = TemporaryFolder::readAll(catalog.paths().transcriptURL(recordingID));
        EXPECT_NE(transcript.find("Hello there."), std::string::npos);
        EXPECT_NE(transcript.find("and then"), std::string::npos);
        EXPECT_EQ(transcript.find("中断"), std::string::npos);

        // A late report of the ended session changes nothing; the next start begins clean.
        Access::handlePipelineFailure(*store, "late");
        EXPECT_EQ(store->statusMessage.get(), c.message);
        startListening();
        EXPECT_TRUE(shownRows().empty());
        EXPECT_EQ(store->statusMessage.get(), "");
    }
}

// The capture keeps sound from the start while the recogniser still loads; a failure then, of the sound server or of
// the recogniser, ends the start but keeps what was heard: a closed recording in the list, handed to the refinement,
// and the window says what failed.
TEST_F(LiveTranscriptStoreFailureTests, AFailureWhileTheRecogniserLoadsKeepsWhatWasHeardAndSaysWhatFailed) {
    struct Case {
        const char* name;
        bool serverFails;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"sound server", true, "系统声音的接收中断了：fake error 6。"},
        {"recogniser", false, "语音识别模型加载失败。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeAgain();
        refinements.clear();
        auto held = std::make_shared<HeldAudioTranscriber>("held", journal);
        heldStarts.push_back(held);
        store->startListening(LiveSessionControlTrigger::toolbarPill());
        ASSERT_TRUE(runUntil([&] { return held->gate.hasPending(); }));
        EXPECT_EQ(store->sessionPhase.get(), LiveSessionPhase::loading);
        awaitCurrentRecording();
        recordingID = *store->recordingTracker().currentID();
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(server->deliver(bufferFor(AudioSource::systemAudio())));

        if (c.serverFails) {
            ASSERT_TRUE(server->loseStream(6));
            ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == LiveSessionPhase::stopping; }));
            held->gate.answer(true);
        } else {
            held->gate.answer(false);
        }
        ASSERT_TRUE(runUntil([&] {
            return !store->hasStopTask() && (store->sessionPhase.get() == LiveSessionPhase::idle ||
                                              store->sessionPhase.get() == LiveSessionPhase::failed);
        }));
        ASSERT_TRUE(runUntil([&] { return entry() && entry()->endedAt; }));
        EXPECT_NE(store->statusMessage.get().find(c.message), std::string::npos) << store->statusMessage.get();

        // Listed, closed, with the three seconds heard, and its audio handed to the refinement.
        const auto recording = entry();
        EXPECT_NEAR(recording->duration, 3.0, 0.05);
        EXPECT_TRUE(std::filesystem::exists(recording->filePath));
        ASSERT_TRUE(runUntil([&] { return !refinements.empty(); }));
        ASSERT_TRUE(refinements.back());
        EXPECT_EQ(refinements.back()->recordingID, recordingID);
        EXPECT_EQ(refinements.back()->audioPath, recording->filePath);
    }
}

TEST_F(LiveTranscriptStoreFailureTests, AFullDiskEndsTheSessionAndShowsWhyWhateverTheCaptionAreaHolds) {
    auto disk = std::make_shared<FillingDisk>();
    recorderOptions.fileOperations = disk;
    make();
    talkingSession(AudioSource::systemAudio());
    // The transcripts cannot be written either.
    fs::create_directories(catalog.paths().bilingualTranscriptURL(recordingID) / "occupied");
    // The disk fills once the session's sound is written.
    ASSERT_TRUE(runUntil([&] { return disk->pcmWrites.load() == 4; }));
    disk->full = true;
    for (int i = 0; i < AudioSessionRecorder::maxConsecutiveWriteFailures; ++i)
        ASSERT_TRUE(server->deliver(bufferFor(AudioSource::systemAudio())));
    ASSERT_TRUE(sessionEnded());

    const std::string failure = "录音写入失败：磁盘已满。已保留目前已写入的录音。";
    EXPECT_EQ(findEvent("listen.stop.requested")->fields["trigger"], "audio.pipeline.failure");
    EXPECT_EQ(findEvent("listen.stop.finalize.done")->fields["transcriptPersisted"], false);
    const std::string shown = failure + " 转写保存失败，请检查磁盘空间。";
    EXPECT_EQ(store->statusMessage.get(), shown);
    EXPECT_EQ(display.frame.get().statusMessage, shown);
    // The recorder's notices took the live line's place while the session ran (the recogniser's drain gives its
    // words back as a final); none of them was sealed into the session's text.
    EXPECT_EQ(shownRows(), (std::vector<std::string>{"Hello there.", shown}));
    EXPECT_EQ(Access::exportTranscriptSnapshot(*store).sourceText.find("录音"), std::string::npos);

    // The recording keeps the sound written before the disk filled and is closed.
    const auto recording = entry();
    ASSERT_TRUE(recording);
    EXPECT_TRUE(recording->endedAt);
    EXPECT_GT(recording->duration, 0.0);

    // Clearing the captions takes the failure away with them.
    store->clearLive();
    EXPECT_TRUE(shownRows().empty());
}

TEST_F(LiveTranscriptStoreFailureTests, ARecordingTheListCannotTakeStaysOnDiskAndItsStopSaysWhy) {
    make();
    talkingSession(AudioSource::systemAudio());
    const auto recording = entry();
    ASSERT_TRUE(recording);
    // A sync tool puts a folder where the list is.
    fs::remove(catalog.paths().indexURL());
    fs::create_directories(catalog.paths().indexURL());
    store->stopListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(sessionEnded());

    const auto status = store->statusMessage.get();
    EXPECT_NE(status.find("录音已保存在磁盘上，但没能记入录音列表。"), std::string::npos) << status;
    EXPECT_NE(status.find("是一个文件夹"), std::string::npos) << status;
    // That the audio is safe is said once.
    EXPECT_EQ(status.find("保存在磁盘上"), status.rfind("保存在磁盘上")) << status;
    EXPECT_EQ(display.frame.get().statusMessage, status);
    ASSERT_TRUE(findEvent("listen.stop.recordingNotListed"));
    EXPECT_TRUE(fs::is_directory(catalog.paths().indexURL()));
    EXPECT_GT(fs::file_size(recording->filePath), 44u);
}

}  // namespace
}  // namespace lumenvale
