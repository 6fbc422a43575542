/*
 * Drives the import of an audio file against a real catalog in a temporary folder: the file is
 * chosen, copied, entered in the index, selected and handed over for transcription. The panel is
 * fake, and what the coordinator asks for or announces lands in the fixture's vectors. Later tests
 * follow the transcribing and failed marks, cancelling, trying again and what a start takes up
 * from the index. Both executors run only when a test drains them, so after a notification is
 * posted main must be drained before the marks are read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Recordings/StorageRefusal.hpp"
#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "App/Refinement/HistoryImportCoordinator.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Desktop/FakeFilePanel.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/RunToEnd.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using Request = HistoryRefinementService::Request;

// The members the coordinator is constructed from stand before it, so they exist when it is built
// and are destroyed after it. No refinement service runs here: tests post the notifications that
// one would send.
class HistoryImportCoordinatorTests : public ::testing::Test {
protected:
    void SetUp() override {
        // The subscription is kept in a member so that it lasts as long as the test. The payload
        // must be exactly a Uuid; any_cast throws on any other type.
        selectionObserver = notifications.addObserver(
            std::string(historyImportSelectRecording),
            [&](const std::any& payload) { selected.push_back(std::any_cast<Uuid>(payload)); });
    }

    // Picks `file` in the panel and runs the import through: it ends in a selection or a refusal, once the copy
    // (on the worker) and the index entry (on the catalog's queue) are done.
    void importFile(const fs::path& file) {
        panel.choice = file;
        // Selections and notices are counted together before the import starts, so outcomes left
        // from earlier imports in the same test do not end the wait.
        const auto outcomes = selected.size() + failures.size();
        coordinator.importAudio();
        // Real time, since the virtual clock stands still. When the 15 s run out the helper
        // returns without a word, and the test's own expectations then fail.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (selected.size() + failures.size() == outcomes && std::chrono::steady_clock::now() < deadline) {
            // Work passes between the worker, main and the catalog's queue, so both executors are
            // drained in every turn. The thread sleeps when neither had anything to do, which
            // leaves time for the queue.
            if (worker.runUntilIdle() + main.runUntilIdle() == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    std::vector<fs::path> recordings() const {
        std::vector<fs::path> files;
        std::error_code error;
        // With the error code a folder that does not exist yet gives an empty list instead of an
        // exception.
        for (const auto& entry : fs::directory_iterator(environment.catalog.paths().recordingsDirectory(), error))
            files.push_back(entry.path());
        return files;
    }

    HistoryTestEnvironment environment;
    TemporaryFolder outside;
    ManualExecutor main;
    ManualExecutor worker;
    // Stands still, so an import's startedAt can be compared exactly.
    VirtualClock clock{1741050307.0};
    NotificationCenter notifications;
    testing::FakeFilePanel panel;
    std::vector<Uuid> selected;
    Subscription selectionObserver;
    // Tests may change this before an import, because the settings callback below reads it when it
    // is called.
    std::string optionID = ModelCatalog::recognitionOptions().front().id;
    std::vector<Request> scheduled;
    // What the person is told, as the box shows it: its title and its text.
    std::vector<HistoryImportCoordinator::Notice> notices;
    // An import that succeeds with a warning puts its text here too, so an entry does not by
    // itself mean that the file was refused.
    std::vector<std::string> failures;  // the notices' texts
    FileTranscriptionProgress progress{clock};
    HistoryImportCoordinator coordinator{{panel, main, worker, clock, notifications,
                                          [this] {
                                              return HistoryImportCoordinator::Settings{optionID, "苹果", "zh-Hans"};
                                          },
                                          [this](const Request& request) { scheduled.push_back(request); },
                                          [this](const HistoryImportCoordinator::Notice& notice) {
                                              notices.push_back(notice);
                                              failures.push_back(notice.text);
                                          },
                                          environment.catalog, HistoryTestEnvironment::runtimeEvent(),
                                          [this](const Uuid& id) {
                                              // Records the request and accepts it. Nothing is
                                              // really stopped, so a test that cancels must also
                                              // post the notice that clears the mark.
                                              cancelled.push_back(id);
                                              return true;
                                          },
                                          &progress}};
    std::vector<Uuid> cancelled;
};

TEST_F(HistoryImportCoordinatorTests, CopiesRegistersSelectsAndSchedulesTheTranscription) {
    const auto wav = outside.path() / "source.wav";
    testing::writeWav(wav, testing::sineAtLevel(-20, 2.5, 22050, 2), 22050, 2);
    const auto mp3 = outside.path() / "Lecture.MP3";
    // The format is given outright, so the encoding does not hang on the upper-case extension.
    ASSERT_TRUE(testing::runProgram(
        {"ffmpeg", "-v", "error", "-i", wav.string(), "-c:a", "libmp3lame", "-f", "mp3", mp3.string()}));
    importFile(mp3);

    EXPECT_EQ(panel.openRequests.at(0).title, "导入音频");
    EXPECT_EQ(panel.openRequests.at(0).prompt, "导入");
    EXPECT_EQ(panel.openRequests.at(0).allowedType, FilePanel::ContentType::audio);
    // The message is evaluated only when the assertion fails, that is when failures has a front to
    // read.
    ASSERT_TRUE(failures.empty()) << failures.front();
    const auto entries = environment.entries();
    ASSERT_EQ(entries.size(), 1u);
    const auto& entry = entries[0];
    // The copy is named after the recording's id and keeps the extension in the case it came with,
    // while audioFormat below is in lower case.
    EXPECT_EQ(fs::path(entry.filePath),
              environment.catalog.paths().recordingsDirectory() / (entry.id.uuidString() + ".MP3"));
    // The file is copied byte for byte, not encoded again.
    EXPECT_EQ(TemporaryFolder::readAll(entry.filePath), TemporaryFolder::readAll(mp3));
    EXPECT_EQ(entry.audioFormat, "mp3");
    // The note is the source's name without its extension, since the copy's own name no longer
    // tells what it was.
    EXPECT_EQ(entry.note, "Lecture");
    EXPECT_EQ(entry.startedAt, 1741050307.0);
    EXPECT_NEAR(entry.duration, 2.5, 0.1);  // MP3 frames round the length up
    EXPECT_NEAR(*entry.endedAt, 1741050307.0 + 2.5, 1.0);
    EXPECT_EQ(entry.sampleRate, 22050);
    EXPECT_EQ(entry.channelCount, 2);
    EXPECT_EQ(entry.byteCount, static_cast<std::int64_t>(fs::file_size(mp3)));

    EXPECT_EQ(selected, std::vector<Uuid>{entry.id});
    ASSERT_EQ(scheduled.size(), 1u);
    const auto option = *ModelCatalog::recognitionOption(optionID);
    // The locale comes from the option's engine; the option and the last two strings come from the
    // settings.
    EXPECT_EQ(scheduled[0],
              (Request{entry.id, entry.filePath, optionID, option.engine.localeIdentifier, "苹果", "zh-Hans"}));
    EXPECT_EQ(coordinator.transcribingIDs().get(), std::set<Uuid>{entry.id});
    const auto created = environment.events().named("history.import.created");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].at("recordingID"), entry.id.uuidString());
    // The event carries whole seconds: 2.5 s and a little is logged as 2.
    EXPECT_EQ(created[0].at("durationSeconds"), 2);
    EXPECT_EQ(created[0].at("format"), "mp3");
}

TEST_F(HistoryImportCoordinatorTests, StoresTheDecodedLengthWhereTheContainerOnlyEstimatesIt) {
    const auto unannounced = outside.path() / "unannounced.mp3";
    ASSERT_TRUE(testing::writeMp3WithoutLengthHeader(unannounced));
    const auto cut = outside.path() / "cut.mp3";
    ASSERT_TRUE(testing::writeMp3CutShort(cut));
    for (const auto& file : {unannounced, cut}) {
        // Decoding the file gives a length that does not rest on what its container states, which
        // is the figure under test.
        const double decoded = testing::decodedSeconds(file);
        // Makes sure there is enough audio for a tolerance of 0.05 s to tell a right length from a
        // wrong one.
        ASSERT_GT(decoded, 1.0) << file;
        // Called directly, without panel or executors. It returns the recording, or a string with
        // the reason it was refused.
        const auto outcome = HistoryImportCoordinator::makeRecording(
            environment.catalog, HistoryTestEnvironment::runtimeEvent(), file, 1741050307.0);
        ASSERT_TRUE(std::holds_alternative<RecordingMetadata>(outcome)) << file;
        const auto& recording = std::get<RecordingMetadata>(outcome);
        EXPECT_NEAR(recording.duration, decoded, 0.05) << file;
        EXPECT_NEAR(*recording.endedAt, 1741050307.0 + decoded, 0.05) << file;
    }
}

TEST_F(HistoryImportCoordinatorTests, AFileCutShortIsImportedAsFarAsItHoldsAndThePersonLearnsHowMuchIsMissing) {
    // A WAV cut inside a sample (odd) and on one (even) both import what they hold, as does an MP3 that lost its end.
    const auto wav = outside.path() / "tone.wav";
    testing::writeWav(wav, testing::sineAtLevel(-20, 10.0, 16000), 16000);
    const auto bytes = TemporaryFolder::readAll(wav);
    // 44 bytes of header and 2 s of 16000 samples at 2 bytes each: 64044 bytes, where the header
    // still announces 10 s.
    const std::size_t twoSeconds = 44 + 2 * 16000 * 2;
    const auto odd = outside.path() / "odd.wav";
    // One byte more than whole samples, 64045, so the file ends in the middle of a sample.
    TemporaryFolder::writeAll(odd, bytes.substr(0, twoSeconds + 1));
    const auto even = outside.path() / "even.wav";
    TemporaryFolder::writeAll(even, bytes.substr(0, twoSeconds));
    const auto mp3 = outside.path() / "cut.mp3";
    ASSERT_TRUE(testing::writeMp3CutShort(mp3));  // states 7.2 s, holds a third of them
    const struct {
        fs::path file;
        // The length the entry must state: what decodes, not what the header promises.
        double holds;
        std::string text;
    } cases[] = {
        {odd, 2.0, "这个文件标明长 10 秒，实际只有 2 秒，缺少最后的 8 秒，可能没有下载或复制完整。已导入现有的部分。"},
        {even, 2.0, "这个文件标明长 10 秒，实际只有 2 秒，缺少最后的 8 秒，可能没有下载或复制完整。已导入现有的部分。"},
        {mp3, testing::decodedSeconds(mp3),
         "这个文件标明长 7 秒，实际只有 2 秒，缺少最后的 5 秒，可能没有下载或复制完整。已导入现有的部分。"},
    };
    for (const auto& c : cases) {
        // Notices start afresh for each file, while selections and index entries pile up. That is
        // why the count is compared with the one before, and the entry is looked up by its id.
        notices.clear();
        const auto before = selected.size();
        importFile(c.file);
        ASSERT_EQ(selected.size(), before + 1) << c.file << (notices.empty() ? "" : notices[0].text);
        const auto entries = environment.entries();
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == selected.back(); });
        ASSERT_NE(entry, entries.end());
        EXPECT_NEAR(entry->duration, c.holds, 0.05) << c.file;
        ASSERT_EQ(notices.size(), 1u) << c.file;
        EXPECT_EQ(notices[0].title, "音频已导入，但不完整") << c.file;
        EXPECT_EQ(notices[0].text, c.text) << c.file;
    }
    EXPECT_EQ(environment.events().named("history.import.incomplete").size(), 3u);

    // A whole file says nothing.
    notices.clear();
    importFile(wav);
    // The three cut files and this whole one.
    EXPECT_EQ(selected.size(), 4u);
    EXPECT_TRUE(notices.empty());
}

TEST_F(HistoryImportCoordinatorTests, AnMp3DamagedInItsMiddleIsImportedAndTheHoleIsNamedByWhereItIs) {
    const auto whole = outside.path() / "whole.mp3";
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=20:r=22050", "-c:a",
                                     "libmp3lame", "-b:a", "64k", whole.string()}));
    // Bytes without a frame's sync word from 8 s to about 12 s: the decoder skips them.
    std::string bytes = TemporaryFolder::readAll(whole);
    // At a constant 64 kbit/s a second takes 8000 bytes, so a place in the file stands for a time:
    // 8 s lies at byte 64000 and 12 s at 96000.
    const std::size_t perSecond = 64000 / 8;
    // Filling past the end of the bytes would write outside the string.
    ASSERT_GT(bytes.size(), 12 * perSecond);
    // An MP3 frame begins with a byte of 0xFF, which this filling never contains, so the decoder
    // finds no frame until the hole ends.
    std::fill(bytes.begin() + 8 * perSecond, bytes.begin() + 12 * perSecond, '\x42');
    const auto damaged = outside.path() / "damaged.mp3";
    TemporaryFolder::writeAll(damaged, bytes);

    importFile(damaged);
    ASSERT_EQ(selected.size(), 1u) << (notices.empty() ? "" : notices[0].text);
    ASSERT_EQ(environment.entries().size(), 1u);
    // 20 s less the 4 s hole: the duration counts what can be heard, not the span of the original.
    EXPECT_NEAR(environment.entries()[0].duration, 16.0, 0.3);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "音频已导入，但有一段损坏");
    EXPECT_EQ(notices[0].text, "这个文件在 00:08 处有损坏，约 4 秒的音频读不出来，已跳过。其余部分都已导入。");
}

TEST_F(HistoryImportCoordinatorTests, TheTranscribingMarkGoesWithTheFirstTranscriptOrAFailedRefinement) {
    const auto a = outside.path() / "a.wav";
    const auto b = outside.path() / "b.wav";
    testing::writeWav(a, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    testing::writeWav(b, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    importFile(a);
    importFile(b);
    ASSERT_EQ(scheduled.size(), 2u);
    const Uuid first = scheduled[0].recordingID;
    const Uuid second = scheduled[1].recordingID;
    EXPECT_EQ(coordinator.transcribingIDs().get(), (std::set<Uuid>{first, second}));

    // An update for a recording that is not being transcribed changes nothing.
    notifications.post(std::string(recordingTranscriptDidUpdate), HistoryTestEnvironment::uuid(99));
    main.runUntilIdle();
    EXPECT_EQ(coordinator.transcribingIDs().get(), (std::set<Uuid>{first, second}));

    // The first saved transcript clears its recording, posted from the refinement's own thread.
    std::thread([&] { notifications.post(std::string(recordingTranscriptDidUpdate), first); }).join();
    main.runUntilIdle();
    EXPECT_EQ(coordinator.transcribingIDs().get(), std::set<Uuid>{second});

    // A refinement that fails saves no transcript; its failure notice clears the mark.
    std::thread([&] { notifications.post(std::string(recordingRefinementDidFail), second); }).join();
    main.runUntilIdle();
    EXPECT_TRUE(coordinator.transcribingIDs().get().empty());
}

// Only an import being transcribed can be cancelled; the refinement's notice then clears its mark, and the
// recording stays listed.
TEST_F(HistoryImportCoordinatorTests, AnImportInFlightCanBeCancelledAndStaysListed) {
    const auto a = outside.path() / "a.wav";
    testing::writeWav(a, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    importFile(a);
    ASSERT_EQ(scheduled.size(), 1u);
    const Uuid id = scheduled[0].recordingID;
    // An id that is not being transcribed is refused before the cancel callback is reached, so
    // nothing is recorded.
    EXPECT_FALSE(coordinator.cancelTranscription(HistoryTestEnvironment::uuid(99)));
    EXPECT_TRUE(cancelled.empty());
    EXPECT_TRUE(coordinator.cancelTranscription(id));
    EXPECT_EQ(cancelled, std::vector<Uuid>{id});
    // Posted by hand in the refinement's place; the mark goes with this notice.
    notifications.post(std::string(recordingRefinementDidFail), id);
    main.runUntilIdle();
    EXPECT_TRUE(coordinator.transcribingIDs().get().empty());
    // With the mark gone there is nothing left to cancel, so a second request is refused.
    EXPECT_FALSE(coordinator.cancelTranscription(id));
    // Reads through the catalog, running main until the load has finished, to show that the entry
    // outlived the cancel.
    const auto listed = testing::runToEnd(main, environment.catalog.load());
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const RecordingMetadata& r) { return r.id == id; }));
}

// From its first save the entry owes the transcription: a kill while it runs leaves it for the next start.
TEST_F(HistoryImportCoordinatorTests, AnImportIsOwedItsTranscriptionFromItsFirstSave) {
    const auto a = outside.path() / "a.wav";
    testing::writeWav(a, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    importFile(a);
    const auto entries = environment.entries();
    ASSERT_EQ(entries.size(), 1u);
    // The option and languages are saved with the entry, so a later start can repeat the request
    // even if the settings have changed since.
    EXPECT_EQ(entries[0].transcription,
              (RecordingTranscription{RecordingTranscription::State::pending, optionID, "苹果", "zh-Hans"}));
}

// The next start carries out what the last one owed, with the choices it was asked with (a session a crash ended
// with those of now, when stopped sessions are refined), and shows again what was cancelled or failed.
TEST_F(HistoryImportCoordinatorTests, TheNextStartCarriesOutWhatWasOwedAndShowsCancelsAndFailures) {
    // The audio files are written straight into the recordings folder, which must exist first. The
    // call returns something only when it fails.
    ASSERT_FALSE(environment.catalog.prepareDirectoriesBlocking());
    const auto audio = [&](int n) {
        const auto file = environment.catalog.paths().recordingsDirectory() / ("take-" + std::to_string(n) + ".wav");
        testing::writeWav(file, testing::sineAtLevel(-20, 1.0, 16000), 16000);
        EXPECT_TRUE(fs::exists(file));
        return file.string();
    };
    const auto option = *ModelCatalog::recognitionOption(optionID);
    const std::string otherOption = ModelCatalog::recognitionOptions().back().id;
    // Saves one entry directly in the catalog. The number gives its id, its file and its start, so
    // a higher one is newer: entry 2 starts at 1002, entry 1 at 1001.
    const auto entry = [&](int n, std::optional<RecordingTranscription> transcription) {
        RecordingMetadata record;
        record.id = HistoryTestEnvironment::uuid(n);
        record.startedAt = 1000 + n;
        record.endedAt = 1001 + n;
        record.filePath = audio(n);
        record.duration = 1;
        record.transcription = std::move(transcription);
        environment.catalog.upsertBlocking(record);
        return record;
    };
    // Loads the index again instead of trusting the objects in hand, to see what a further start
    // would find.
    const auto storedOf = [&](const Uuid& id) {
        const auto entries = testing::runToEnd(main, environment.catalog.load());
        const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.id == id; });
        EXPECT_NE(found, entries.end());
        return found == entries.end() ? std::nullopt : found->transcription;
    };
    using State = RecordingTranscription::State;
    const auto interrupted = entry(1, RecordingTranscription{State::pending, otherOption, "关闭", "ja"});
    // A default value names no option or language: this is how a session that a crash ended looks.
    // It takes those of the settings.
    const auto crashed = entry(2, RecordingTranscription{});
    const auto cancelledOne = entry(3, RecordingTranscription{State::cancelled, optionID, "苹果", "es"});
    const auto failed = entry(4, RecordingTranscription{State::failed, optionID, "苹果", "es"});
    // Nothing owed, so the start must leave it alone.
    const auto done = entry(5, std::nullopt);
    // Its option is unknown and its file is removed next. The missing audio is what gets reported.
    const auto gone = entry(6, RecordingTranscription{State::pending, "no-such-option", "苹果", "es"});
    fs::remove(gone.filePath);

    testing::runToEnd(main, coordinator.resumeOwedTranscriptions());
    const auto other = *ModelCatalog::recognitionOption(otherOption);
    // In the index's order, newest first.
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0],
              (Request{crashed.id, crashed.filePath, optionID, option.engine.localeIdentifier, "苹果", "zh-Hans"}));
    // The request repeats the entry's own option and languages, which differ from the current
    // settings in every one of them.
    EXPECT_EQ(scheduled[1], (Request{interrupted.id, interrupted.filePath, otherOption, other.engine.localeIdentifier,
                                     "关闭", "ja"}));
    EXPECT_EQ(coordinator.transcribingIDs().get(), (std::set<Uuid>{interrupted.id, crashed.id}));
    // One failed in an earlier run, the other fails now because its audio is gone.
    EXPECT_EQ(coordinator.failedTranscriptionIDs().get(), (std::set<Uuid>{failed.id, gone.id}));
    ASSERT_TRUE(progress.shown(cancelledOne.id));
    EXPECT_EQ(FileTranscriptionProgress::line(*progress.shown(cancelledOne.id)), "已取消转录，没有保存文字");
    EXPECT_FALSE(progress.shown(done.id));
    // One whose audio went can never be done: said, and kept as failed for that, so its row tells why.
    const auto missing = environment.events().named("history.transcription.audioMissing");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].at("recordingID"), gone.id.uuidString());
    // The expected value is the old one with two fields changed, so this also checks that the
    // choices it was asked with are kept.
    auto goneNow = *gone.transcription;
    goneNow.state = State::failed;
    goneNow.audioMissing = true;
    EXPECT_EQ(storedOf(gone.id), goneNow);
    // Showing a cancelled entry again must not change what is stored for it.
    EXPECT_EQ(storedOf(cancelledOne.id), cancelledOne.transcription);

    // Without refinements of stopped sessions, a crashed one is left as a stop would leave it.
    scheduled.clear();
    // A second coordinator on the same index plays the following start. The false in its settings
    // turns off the refinement of stopped sessions, and it has no callbacks for notices or
    // cancels.
    HistoryImportCoordinator nextStart{{panel, main, worker, clock, notifications,
                                        [this] {
                                            return HistoryImportCoordinator::Settings{optionID, "苹果", "zh-Hans", false};
                                        },
                                        [this](const Request& request) { scheduled.push_back(request); },
                                        {}, environment.catalog, HistoryTestEnvironment::runtimeEvent()}};
    testing::runToEnd(main, nextStart.resumeOwedTranscriptions());
    // The interrupted import is still pending in the index, since nothing here carried it out, so
    // it is asked for again. The crashed session is not.
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].recordingID, interrupted.id);
    EXPECT_EQ(storedOf(crashed.id), std::nullopt);
}

// Each save rewrites the whole index, of tens of megabytes in a library of years: what the start settles is saved
// once, however many recordings it settles.
TEST_F(HistoryImportCoordinatorTests, WhatTheStartSettlesIsSavedInOneWriteOfTheIndex) {
    ASSERT_FALSE(environment.catalog.prepareDirectoriesBlocking());
    std::vector<RecordingMetadata> entries;
    for (int n = 1; n <= 4; ++n) {
        RecordingMetadata record;
        record.id = HistoryTestEnvironment::uuid(n);
        record.startedAt = 1000 + n;
        record.endedAt = 1001 + n;
        record.filePath =
            (environment.catalog.paths().recordingsDirectory() / ("take-" + std::to_string(n) + ".wav")).string();
        record.duration = 1;
        // Three sessions a crash ended, which a start that refines no stopped session leaves; one whose audio went.
        record.transcription = RecordingTranscription{};
        // The fourth entry names an option, as an import does, and gets no audio file. The start
        // must mark it as failed, while the other three merely lose their owed transcription.
        if (n == 4) record.transcription->recognitionOptionID = optionID;
        if (n != 4) testing::writeWav(record.filePath, testing::sineAtLevel(-20, 1.0, 16000), 16000);
        entries.push_back(record);
    }
    // All entries are written at once and before the watch is set, so this write is not counted.
    HistoryTestEnvironment::write(environment.catalog.paths().indexURL(), *RecordingIndexFile::encode(entries));

    // Every save puts a whole new file in the index's place. Its temporary's creation is watched too: the system
    // merges a change with the unread one before it when they are the same.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The folder is watched rather than the index: a rename puts another file in its place, and a
    // watch on the old file would not see the next one.
    ASSERT_GE(::inotify_add_watch(watch, environment.catalog.paths().appSupportBase().c_str(), IN_MOVED_TO | IN_CREATE),
              0);
    HistoryImportCoordinator start{{panel, main, worker, clock, notifications,
                                    [this] {
                                        return HistoryImportCoordinator::Settings{optionID, "苹果", "zh-Hans", false};
                                    },
                                    [this](const Request& request) { scheduled.push_back(request); },
                                    {}, environment.catalog, HistoryTestEnvironment::runtimeEvent()}};
    testing::runToEnd(main, start.resumeOwedTranscriptions());
    int indexWrites = 0;
    // The bytes are read as inotify_event structures, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* change = reinterpret_cast<const inotify_event*>(at);
            // A finished save shows as a move onto the index's name. The creations merely stand
            // between two moves so that they are not merged, and are not counted.
            if ((change->mask & IN_MOVED_TO) && change->len > 0 && std::string(change->name) == "recordings.json") {
                ++indexWrites;
            }
            // Events vary in length: the fixed part is followed by len bytes, which hold the name
            // and its padding.
            at += sizeof(inotify_event) + change->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(indexWrites, 1);
    EXPECT_TRUE(scheduled.empty());
    for (const auto& stored : environment.entries()) {
        // The three crashed sessions owe nothing any more. The fourth, at index 3, keeps its
        // transcription because its failure is recorded there.
        EXPECT_EQ(stored.transcription.has_value(), stored.id == entries[3].id);
    }
}

// A copy of an entry (a sync tool's merge, a hand edit) is one recording: its owed transcription runs once.
TEST_F(HistoryImportCoordinatorTests, ARecordingListedTwiceInTheIndexIsTranscribedOnce) {
    ASSERT_FALSE(environment.catalog.prepareDirectoriesBlocking());
    RecordingMetadata record;
    record.id = HistoryTestEnvironment::uuid(1);
    record.startedAt = 1000;
    record.endedAt = 1001;
    record.filePath = (environment.catalog.paths().recordingsDirectory() / "take.wav").string();
    record.duration = 1;
    testing::writeWav(record.filePath, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    // Copied before the transcription is set: the first entry alone owes it, and the copy alone
    // has the note. Neither holds everything.
    RecordingMetadata copy = record;
    copy.note = "Kept from the copy";
    record.transcription = RecordingTranscription{RecordingTranscription::State::pending, optionID, "苹果", "ja"};
    const auto bytes = RecordingIndexFile::encode({record, copy});
    ASSERT_TRUE(bytes);
    HistoryTestEnvironment::write(environment.catalog.paths().indexURL(), *bytes);

    testing::runToEnd(main, coordinator.resumeOwedTranscriptions());
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].recordingID, record.id);
    EXPECT_EQ(environment.events().named("history.transcription.resume").size(), 1u);
    const auto entries = environment.entries();
    // The two entries with one id are read back as one, which has the transcription of the first
    // and the note of the second.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].transcription, record.transcription);
    EXPECT_EQ(entries[0].note, "Kept from the copy");
}

// A kill during a long copy must leave nothing: the copy takes the recording's name only once it is whole and
// decodes, and the start sweeps the temporary a kill leaves.
TEST_F(HistoryImportCoordinatorTests, TheCopyHasNoRecordingsNameUntilItIsWhole) {
    const auto source = outside.path() / "stream.wav";
    // A pipe lets the test hold the copy part-way: its reader waits for more bytes until the
    // writer closes its end.
    ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
    std::vector<std::string> namesDuringCopy;
    std::thread writer([&] {
        // Opens once the copy opens its end.
        const int fd = ::open(source.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        // 48 KiB fits into the 64 KiB a pipe holds by default on Linux, so the write does not have
        // to wait for the reader.
        const std::string chunk(48 * 1024, 'x');
        (void)::write(fd, chunk.data(), chunk.size());
        // The copy holds what it read so far, and waits for more: what does the folder show meanwhile?
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (namesDuringCopy.empty() && std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            std::uintmax_t held = 0;
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(environment.catalog.paths().recordingsDirectory(), error)) {
                names.push_back(entry.path().filename().string());
                held += entry.file_size(error);
            }
            // The names count once the folder's files hold the whole chunk. At that moment the
            // copy has written what it was given and is still waiting for the end.
            if (held >= chunk.size()) namesDuringCopy = names;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ::close(fd);
    });
    // The copy runs on this thread when the worker is drained, and blocks there until the writer
    // closes the pipe. That is why the writer needs a thread of its own.
    importFile(source);
    // The names are filled in by the other thread, so they are read after it has ended.
    writer.join();
    ASSERT_FALSE(namesDuringCopy.empty());
    for (const auto& name : namesDuringCopy) {
        EXPECT_TRUE(name.starts_with(".") && name.find(".tmp-") != std::string::npos) << name;
    }
    // What came is no audio: refused, and nothing stays.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(recordings().empty());
    EXPECT_TRUE(environment.entries().empty());
}

// A cancelled import is transcribed again from the history, as an import is; not while it is being transcribed.
TEST_F(HistoryImportCoordinatorTests, ACancelledImportIsTranscribedAgain) {
    const auto a = outside.path() / "a.wav";
    testing::writeWav(a, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    importFile(a);
    ASSERT_EQ(scheduled.size(), 1u);
    const Uuid id = scheduled[0].recordingID;
    const std::string path = scheduled[0].audioPath;
    EXPECT_FALSE(coordinator.transcribeAgain(id, path));  // in flight
    ASSERT_TRUE(coordinator.cancelTranscription(id));
    // The accepted cancel alone leaves the mark in place; this notice clears it, and until then
    // another transcription would be refused.
    notifications.post(std::string(recordingRefinementDidFail), id);
    main.runUntilIdle();
    EXPECT_TRUE(coordinator.transcribingIDs().get().empty());

    // Without its audio a recording cannot be transcribed, so the path is checked before anything
    // is scheduled.
    EXPECT_FALSE(coordinator.transcribeAgain(id, (outside.path() / "missing.wav").string()));
    EXPECT_TRUE(coordinator.transcribeAgain(id, path));
    ASSERT_EQ(scheduled.size(), 2u);
    // The settings have not changed, so the new request equals the first in every field.
    EXPECT_EQ(scheduled[1], scheduled[0]);
    EXPECT_EQ(coordinator.transcribingIDs().get(), std::set<Uuid>{id});
    // Three calls were made, and the two that were refused log nothing under this name.
    EXPECT_EQ(environment.events().named("history.transcribeAgain").size(), 1u);
}

TEST_F(HistoryImportCoordinatorTests, AFileWithoutExtensionIsStoredAsM4A) {
    const auto file = outside.path() / "voice memo";
    testing::writeWav(file, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    importFile(file);
    const auto entries = environment.entries();
    ASSERT_EQ(entries.size(), 1u);
    // The content is WAV all the same: without an extension both the file's name and audioFormat
    // fall back to m4a, whatever the bytes are.
    EXPECT_EQ(fs::path(entries[0].filePath).extension(), ".m4a");
    EXPECT_EQ(entries[0].audioFormat, "m4a");
    EXPECT_EQ(entries[0].note, "voice memo");
}

TEST_F(HistoryImportCoordinatorTests, RefusesTruncatedOrGarbageFilesAndAddsNothing) {
    const auto wav = outside.path() / "tone.wav";
    testing::writeWav(wav, testing::sineAtLevel(-20, 2.0, 16000), 16000);
    const auto whole = outside.path() / "whole.m4a";
    ASSERT_TRUE(testing::runProgram({"ffmpeg", "-v", "error", "-i", wav.string(), "-c:a", "aac", whole.string()}));
    const auto bytes = TemporaryFolder::readAll(whole);
    const auto truncated = outside.path() / "truncated.m4a";
    // ffmpeg puts the index of an M4A at its end by default, so the first third has samples that
    // cannot be located. A cut WAV, by contrast, still plays up to the cut.
    TemporaryFolder::writeAll(truncated, bytes.substr(0, bytes.size() / 3));
    const auto garbage = outside.path() / "garbage.mp3";
    // One repeated byte has no frame in it, so the name is the only thing that looks like an MP3.
    TemporaryFolder::writeAll(garbage, std::string(20000, '\x42'));

    for (const auto& file : {truncated, garbage}) {
        failures.clear();
        importFile(file);
        ASSERT_EQ(failures.size(), 1u) << file;
        EXPECT_EQ(failures[0], "无法读取这个文件中的音频。");
    }
    EXPECT_TRUE(environment.entries().empty());
    EXPECT_TRUE(recordings().empty()) << "no copy stays behind";
    EXPECT_TRUE(selected.empty());
    EXPECT_TRUE(scheduled.empty());
}

TEST_F(HistoryImportCoordinatorTests, AFileWhoseDecodingBreaksOffPartWayIsRefusedAndAddsNothing) {
    // Stereo MP3 frames followed by mono ones: the decoder stops where the channels change.
    const auto file = fs::path(LUMENVALE_FIXTURES_DIR) / "audio" / "channels-switch-part-way.mp3";
    // Without audio ahead of the break this would be the same case as a file with nothing to
    // decode, which gets another message.
    ASSERT_GT(testing::decodedSeconds(file), 0.5) << "audio decodes before the break";
    importFile(file);
    ASSERT_EQ(failures.size(), 1u);
    // Just the beginning of the message is compared, since a position in the file follows. rfind
    // from 0 succeeds only at the very start.
    EXPECT_EQ(failures[0].rfind("这个文件从 ", 0), 0u) << failures[0];
    // The break gets an event of its own, and no part is kept, unlike a file that merely ends too
    // soon.
    EXPECT_EQ(environment.events().named("history.import.decodeFailed").size(), 1u);
    EXPECT_TRUE(environment.entries().empty());
    EXPECT_TRUE(recordings().empty());
    EXPECT_TRUE(selected.empty());
    EXPECT_TRUE(scheduled.empty());
}

TEST_F(HistoryImportCoordinatorTests, AFailedTranscriptionIsKeptUntilATranscriptIsSaved) {
    const Uuid id = HistoryTestEnvironment::uuid(5);
    // A skipped refinement is no failure.
    notifications.post(std::string(recordingRefinementDidFail), id);
    main.runUntilIdle();
    EXPECT_TRUE(coordinator.failedTranscriptionIDs().get().empty());
    std::thread([&] { notifications.post(std::string(recordingTranscriptionDidFail), id); }).join();
    main.runUntilIdle();
    EXPECT_EQ(coordinator.failedTranscriptionIDs().get(), std::set<Uuid>{id});
    // A saved transcript makes the failure out of date, so the id leaves the set.
    notifications.post(std::string(recordingTranscriptDidUpdate), id);
    main.runUntilIdle();
    EXPECT_TRUE(coordinator.failedTranscriptionIDs().get().empty());
}

TEST_F(HistoryImportCoordinatorTests, ACopyThatFailsIsLoggedAndRefused) {
    // A folder with an audio file's name: it can be chosen and exists, but its bytes cannot be
    // read, so the copying itself fails.
    const auto folder = outside.path() / "folder.wav";
    fs::create_directories(folder);
    importFile(folder);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "无法导入音频");
    // The cause follows inside the brackets, so the beginning is compared here and the event is
    // asked for a cause that is not empty.
    EXPECT_EQ(notices[0].text.rfind("复制文件失败（", 0), 0u) << notices[0].text;
    const auto events = environment.events().named("history.import.copyFailed");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("source"), folder.string());
    EXPECT_FALSE(events[0].at("error").get<std::string>().empty());
    EXPECT_TRUE(environment.entries().empty());
    EXPECT_TRUE(recordings().empty());
}

TEST_F(HistoryImportCoordinatorTests, AWriteTheDiskRefusesNamesItsCauseInChinese) {
    // The file size limit stands in for a full disk: the write of the copy fails part-way, as it would there.
    const auto file = outside.path() / "long.wav";
    testing::writeWav(file, testing::sineAtLevel(-20, 4.0, 16000), 16000);
    struct sigaction ignore {};
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, which the code can report.
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    // Lowering the soft limit alone allows it to be raised again without privileges. 4096 bytes
    // are far below the 128044 of the source, so the copy breaks off early.
    limit.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The limit holds for the whole process, so the source is written before it is set, and it is
    // lifted again before any expectation can end the test.
    const auto outcome = HistoryImportCoordinator::makeRecording(
        environment.catalog, HistoryTestEnvironment::runtimeEvent(), file, 1741050307.0);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
    EXPECT_EQ(std::get<std::string>(outcome), "复制文件失败（文件太大）。");
    EXPECT_TRUE(recordings().empty()) << "the part copied is gone";
}

// A folder for the copies that refuses it says so as a session's recording does: the folder, the cause, what to do;
// never that the file itself could not be read.
TEST_F(HistoryImportCoordinatorTests, ARecordingsFolderThatRefusesTheCopyIsNamedWithItsCause) {
    const auto file = outside.path() / "talk.wav";
    testing::writeWav(file, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    ASSERT_FALSE(environment.catalog.prepareDirectoriesBlocking());
    const auto folder = environment.catalog.paths().recordingsDirectory();
    // Root writes anywhere: as root this thread looks at files as another user (the folders handed to it), who may
    // read the file but not write into the folder.
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    for (const fs::path& top : {outside.path(), environment.base()}) {
        ASSERT_EQ(::chown(top.c_str(), user, static_cast<gid_t>(-1)), 0);
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            // Both folders change hands with everything in them, so the other user can reach the
            // source and owns the destination. lchown changes a link itself, not what it points
            // to.
            ASSERT_EQ(::lchown(entry.path().c_str(), user, static_cast<gid_t>(-1)), 0);
        }
    }
    // Its owner may list and enter the folder but not create anything in it. This comes after the
    // change of owner, since the owner's bits are the ones that must apply.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // Changes the user for file access on this thread alone, and returns the one before. Leaving
    // root this way also takes away its right to pass over permissions.
    const int previousUser = ::setfsuid(user);
    const auto outcome = HistoryImportCoordinator::makeRecording(
        environment.catalog, HistoryTestEnvironment::runtimeEvent(), file, 1741050307.0);
    ::setfsuid(static_cast<uid_t>(previousUser));
    // Writing is allowed again so that the temporary folder can be removed at the end.
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
    const std::string& text = std::get<std::string>(outcome);
    EXPECT_TRUE(text.starts_with("无法写入“")) << text;
    // The message shows the path in its shortened form, so the test shortens it the same way
    // before looking for it.
    EXPECT_NE(text.find(StorageRefusal::shortenedPath(folder.string())), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("”：没有写入权限。请给这个文件夹写入权限后再试。")) << text;
    EXPECT_TRUE(recordings().empty());
}

TEST_F(HistoryImportCoordinatorTests, WithoutAUsableOptionTheRecordingIsKeptButNotTranscribed) {
    // Takes effect although the coordinator is already built, because the settings are asked for
    // at the import.
    optionID = "no-such-option";
    const auto file = outside.path() / "talk.wav";
    testing::writeWav(file, testing::sineAtLevel(-20, 1.0, 16000), 16000);
    importFile(file);
    const auto entries = environment.entries();
    ASSERT_EQ(entries.size(), 1u);
    // The import itself counts as done: the recording is listed and selected, no request is made,
    // no mark is set, and an event tells why.
    EXPECT_EQ(selected, std::vector<Uuid>{entries[0].id});
    EXPECT_TRUE(scheduled.empty());
    EXPECT_TRUE(coordinator.transcribingIDs().get().empty());
    const auto events = environment.events().named("history.import.transcribeUnavailable");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("recordingID"), entries[0].id.uuidString());
}

TEST_F(HistoryImportCoordinatorTests, ACancelledPanelDoesNothing) {
    // The panel has no choice set, which is how it reports a cancel. importFile is not used, as it
    // would wait 15 s for an outcome that never comes.
    coordinator.importAudio();
    // A sum of 0 means that neither executor was given a task, so the import ended at the panel.
    EXPECT_EQ(worker.runUntilIdle() + main.runUntilIdle(), 0u);
    EXPECT_EQ(panel.openRequests.size(), 1u);
    EXPECT_TRUE(environment.entries().empty());
    EXPECT_TRUE(failures.empty());
}

}  // namespace
}  // namespace lumenvale
