// A session on a microphone chosen in the toolbar's source menu: synthesised speech on a source of the private sound
// server comes out as caption rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "App/AppState/LiveTranscriptStore.hpp"
#include "App/Services/AudioInputDevices.hpp"
#include "App/Subtitle/SubtitleChromeState.hpp"
#include "App/Subtitle/Views/ListeningPill.hpp"
#include "App/Subtitle/Views/SubtitleToolbar.hpp"
#include "App/Subtitle/Views/ToolbarMenuButton.hpp"
#include "Tests/App/EndToEnd/Support/EndToEndApp.hpp"

namespace lumenvale::testing {
namespace {

constexpr const char* sentence = "the weather is nice today and we will go to the park";

std::set<std::string> sentenceWordsShown(const std::vector<std::string>& lines) {
    std::set<std::string> sentenceWords;
    std::istringstream words(sentence);
    for (std::string word; words >> word;) {
        if (word.size() > 2) sentenceWords.insert(word);
    }
    std::set<std::string> shown;
    for (const auto& line : lines) {
        std::string word;
        for (const char c : line + " ") {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            } else {
                if (sentenceWords.count(word) != 0) shown.insert(word);
                word.clear();
            }
        }
    }
    return shown;
}

class MicrophoneRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() { app = EndToEndApp::start({}); }
    void SetUp() override { ASSERT_NE(app, nullptr) << EndToEndApp::startFailure(); }

    static inline EndToEndApp* app = nullptr;
};

TEST_F(MicrophoneRoad, SpeechOnTheSourceChosenInTheToolbarBecomesCaptions) {
    const auto speech = app->home() / "speech.wav";
    const pid_t synthesiser = EndToEndApp::startProcess(
        {"espeak-ng", "-v", "en-us", "-s", "140", "-w", speech.string(), sentence});
    ASSERT_TRUE(EndToEndApp::waitForProcess(synthesiser));

    LiveTranscriptStore& store = app->store();
    auto* toolbar = app->widget<SubtitleToolbar>();
    ASSERT_NE(toolbar, nullptr);
    SubtitleChromeState::shared().setBodyHovering(true);
    // The device list arrives from the sound server after the window shows.
    QAction* speechSource = nullptr;
    ASSERT_TRUE(EndToEndApp::waitUntil(
        [&] {
            if (toolbar->sourceMenu() == nullptr) return false;
            for (QAction* action : toolbar->sourceMenu()->dropDown()->actions()) {
                if (action->text().contains(QString::fromUtf8(EndToEndApp::speechSourceDescription))) {
                    speechSource = action;
                }
            }
            return speechSource != nullptr;
        },
        30));
    speechSource->trigger();
    const AudioSource chosen =
        AudioSource::microphone(AudioInputDevices::deviceID(EndToEndApp::speechSourceName));
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return store.selectedSource.get() == chosen; }, 10));

    QTest::mouseClick(toolbar->pill(), Qt::LeftButton);
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return store.sessionPhase.get() == LiveSessionPhase::listening; }, 60))
        << "phase " << toString(store.sessionPhase.get()) << ", status " << store.statusMessage.get();
    ASSERT_TRUE(app->playIntoSink(speech, EndToEndApp::speechFeedSinkName));

    const bool captioned =
        EndToEndApp::waitUntil([&] { return sentenceWordsShown(app->captionLines()).size() >= 3; }, 120);
    std::ostringstream shown;
    for (const auto& line : app->captionLines()) shown << "[" << line << "] ";
    EXPECT_TRUE(captioned) << "caption lines: " << shown.str();
    EndToEndApp::screenshot(app->subtitleWindow(), "EndToEnd-Microphone");

    QTest::mouseClick(toolbar->pill(), Qt::LeftButton);
    EXPECT_TRUE(EndToEndApp::waitUntil([&] { return store.sessionPhase.get() == LiveSessionPhase::idle; }, 60));
}

}  // namespace
}  // namespace lumenvale::testing
