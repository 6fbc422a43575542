// The sound server dies while a session listens: the application as shipped ends the session at once, closes the
// recording made so far, saves what was heard and says why below the captions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Subtitle/Views/ListeningPill.hpp"
#include "App/Subtitle/Views/SubtitleToolbar.hpp"
#include "Tests/App/EndToEnd/Support/EndToEndApp.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale::testing {
namespace {

constexpr const char* lostClip = "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0870.wav";
constexpr const char* interruptedPrefix = "系统声音的接收中断了：";

class SoundServerLoss : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app = EndToEndApp::start({}); }
    void SetUp() override { ASSERT_NE(app, nullptr) << EndToEndApp::startFailure(); }

    static inline EndToEndApp* app = nullptr;
};

TEST_F(SoundServerLoss, TheSessionEndsAtOnceKeepsItsRecordingAndSaysWhyBelowTheCaptions) {
    LiveTranscriptStore& store = app->store();
    auto* toolbar = app->widget<SubtitleToolbar>();
    ASSERT_NE(toolbar, nullptr);
    ASSERT_TRUE(app->pressListeningPill());
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return store.sessionPhase.get() == LiveSessionPhase::listening; }, 60))
        << "status " << store.statusMessage.get();
    ASSERT_TRUE(app->playIntoSink(lostClip));
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return !app->captionLines().empty(); }, 120));

    ASSERT_TRUE(app->soundServer()->killDaemon());
    const bool ended = EndToEndApp::waitUntil(
        [&] { return store.sessionPhase.get() == LiveSessionPhase::idle && !store.hasStopTask(); }, 60);
    ASSERT_TRUE(ended) << "phase " << toString(store.sessionPhase.get()) << ", status " << store.statusMessage.get();

    // The pill stopped counting; the reason is on the status line and a caption line under what was heard.
    EXPECT_TRUE(EndToEndApp::waitUntil([&] { return toolbar->pill()->labelText() == QStringLiteral("点击开始"); }, 10))
        << toolbar->pill()->labelText().toStdString();
    const std::string reason = store.statusMessage.get();
    EXPECT_TRUE(reason.starts_with(interruptedPrefix)) << reason;
    // The server's reason in the person's language, not the library's English.
    EXPECT_NE(reason.find("与声音服务器的连接已断开"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("Connection"), std::string::npos) << reason;
    std::vector<std::string> lines;
    EXPECT_TRUE(EndToEndApp::waitUntil(
        [&] {
            lines = app->captionLines();
            const auto shown = std::find(lines.begin(), lines.end(), reason);
            return shown != lines.end() && shown != lines.begin();
        },
        10))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(EndToEndApp::screenshot(app->subtitleWindow(), "EndToEnd-SoundServerLoss").has_value());

    // The recording made before the loss is closed and its transcript holds what was heard, not the reason.
    const RecordingCatalog& catalog = RecordingCatalog::shared();
    const auto index = RecordingIndexFile::read(catalog.paths().indexURL());
    ASSERT_EQ(index.entries.size(), 1u);
    const RecordingMetadata& recording = index.entries.front();
    EXPECT_TRUE(recording.endedAt.has_value());
    EXPECT_GT(std::filesystem::file_size(recording.filePath), 44u * 100);
    const std::string transcript = TemporaryFolder::readAll(catalog.paths().transcriptURL(recording.id));
    EXPECT_FALSE(transcript.empty());
    EXPECT_EQ(transcript.find(interruptedPrefix), std::string::npos) << transcript;

    // The server comes back and a new session listens: the old reason leaves the status line and the captions.
    ASSERT_TRUE(app->soundServer()->restartDaemon()) << app->soundServer()->error();
    ASSERT_TRUE(app->pressListeningPill());
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return store.sessionPhase.get() == LiveSessionPhase::listening; }, 60))
        << "status " << store.statusMessage.get();
    ASSERT_TRUE(app->playIntoSink(lostClip));
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return !app->captionLines().empty(); }, 120));
    const std::string listening = store.statusMessage.get();
    EXPECT_FALSE(listening.starts_with(interruptedPrefix)) << listening;
    lines = app->captionLines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), reason), lines.end()) << ::testing::PrintToString(lines);
    EXPECT_TRUE(EndToEndApp::screenshot(app->subtitleWindow(), "EndToEnd-SoundServerBack").has_value());
    app->pressListeningPill();
    EXPECT_TRUE(EndToEndApp::waitUntil(
        [&] { return store.sessionPhase.get() == LiveSessionPhase::idle && !store.hasStopTask(); }, 60));
}

}  // namespace
}  // namespace lumenvale::testing
