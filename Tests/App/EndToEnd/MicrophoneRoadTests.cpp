// A session on a microphone chosen in the toolbar's source menu: synthesised speech on a source of the private sound
// server comes out as caption rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "App/Audio/AudioInputDevices.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Subtitle/Views/ListeningPill.hpp"
#include "App/Subtitle/Views/SubtitleToolbar.hpp"
#include "App/Subtitle/Views/ToolbarMenuButton.hpp"
#include "Tests/App/EndToEnd/Support/EndToEndApp.hpp"

namespace lumenvale::testing {
namespace {

// Of the synthesised sentences tried, the one the recogniser hears best from the synthesiser's voice.
constexpr const char* sentence = "good morning everyone and welcome to the meeting";

// Whether the caption lines hold two words of the sentence, one of them longer than three letters (the recogniser
// hears the synthesiser's voice poorly: "morning" and "and" of it are typical).
bool showsWordsOfTheSentence(const std::vector<std::string>& lines) {
    std::set<std::string> sentenceWords;
    std::istringstream words(sentence);
    for (std::string word; words >> word;) sentenceWords.insert(word);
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
    return shown.size() >= 2 && std::any_of(shown.begin(), shown.end(), [](const auto& w) { return w.size() > 3; });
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
        {"espeak-ng", "-v", "en-us", "-s", "150", "-w", speech.string(), sentence});
    ASSERT_TRUE(EndToEndApp::waitForProcess(synthesiser));

    LiveTranscriptStore& store = app->store();
    auto* toolbar = app->widget<SubtitleToolbar>();
    ASSERT_NE(toolbar, nullptr);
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

    ASSERT_TRUE(app->pressListeningPill());
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return store.sessionPhase.get() == LiveSessionPhase::listening; }, 60))
        << "phase " << toString(store.sessionPhase.get()) << ", status " << store.statusMessage.get();
    // Said twice with a pause between: the recogniser's hearing of the synthetic voice varies from run to run.
    for (int time = 0; time < 2; ++time) ASSERT_TRUE(app->playIntoSink(speech, EndToEndApp::speechFeedSinkName));

    const bool captioned =
        EndToEndApp::waitUntil([&] { return showsWordsOfTheSentence(app->captionLines()); }, 120);
    std::ostringstream shown;
    for (const auto& line : app->captionLines()) shown << "[" << line << "] ";
    EXPECT_TRUE(captioned) << "caption lines: " << shown.str();
    EndToEndApp::screenshot(app->subtitleWindow(), "EndToEnd-Microphone");

    ASSERT_TRUE(app->pressListeningPill());
    EXPECT_TRUE(EndToEndApp::waitUntil([&] { return store.sessionPhase.get() == LiveSessionPhase::idle; }, 60))
        << "phase " << toString(store.sessionPhase.get()) << ", pill " << toolbar->pill()->labelText().toStdString()
        << ", status " << store.statusMessage.get();
}

}  // namespace
}  // namespace lumenvale::testing
