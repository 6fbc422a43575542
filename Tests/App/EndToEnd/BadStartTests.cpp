// Starts that cannot work, as a new user meets them in the application as shipped: no sound server, no speech
// model, a translation target no translator serves. A failed start leaves nothing half-started and says why in the
// caption area; an unsupported target still captions the source and says why nothing is translated.
#include <gtest/gtest.h>
#include <pulse/error.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "App/Preferences/AppSettings.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Session/Diagnostics/LiveDiagnosticsBridge.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Session/Persistence/LiveRecordingTracker.hpp"
#include "App/Subtitle/SubtitleChromeState.hpp"
#include "App/Subtitle/Views/ListeningPill.hpp"
#include "App/Subtitle/Views/LiveCaptionList.hpp"
#include "App/Subtitle/Views/SubtitleCaptionContent.hpp"
#include "App/Subtitle/Views/SubtitleToolbar.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/Speech/PocketSphinxDecoderPool.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Tests/App/EndToEnd/Support/EndToEndApp.hpp"

extern char** environ;

namespace lumenvale::testing {
namespace badStart {

namespace fs = std::filesystem;

std::string shown(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (const auto& line : lines) out << "[" << line << "] ";
    return out.str();
}

bool anyLineIs(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& line : lines) {
        if (line == text) return true;
    }
    return false;
}

// The capture streams clients hold on the private daemon now, each with its description; none when pactl failed.
// Streams of the daemon's own modules (the fixture's remapped speech source) have no client and are left out.
std::optional<std::vector<std::string>> clientCaptureStreams() {
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::array<std::string, 3> texts = {"pactl", "list", "source-outputs"};
    std::vector<char*> argv;
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string listing;
    char buffer[512];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) listing.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    // Each stream's description begins "Source Output #<index>" and names its client.
    std::vector<std::string> streams;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Source Output #", 0) == 0) {
            streams.push_back(line);
        } else if (!streams.empty()) {
            streams.back() += "\n" + line;
        }
    }
    std::erase_if(streams, [](const std::string& stream) { return stream.find("\tClient: n/a") != std::string::npos; });
    return streams;
}

// Presses the listening pill, as the user does, where it offers a start.
ListeningPill& pressThePill(EndToEndApp& app) {
    auto* toolbar = app.widget<SubtitleToolbar>();
    EXPECT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->pill()->labelText().toStdString(), "点击开始");
    EXPECT_TRUE(app.pressListeningPill());
    return *toolbar->pill();
}

// The window as the user sees it once the pointer has left it: captions alone, no toolbar band over the first line.
void screenshotWithoutChrome(EndToEndApp& app, const std::string& name) {
    SubtitleChromeState::shared().setBodyHovering(false);
    auto* toolbar = app.widget<SubtitleToolbar>();
    EXPECT_TRUE(EndToEndApp::waitUntil([&] { return toolbar == nullptr || !toolbar->isVisible(); }, 10));
    EXPECT_TRUE(EndToEndApp::screenshot(app.subtitleWindow(), name).has_value());
    SubtitleChromeState::shared().setBodyHovering(true);
}

// A start that failed with `message`: the session failed, the pill offers a start again, the status line and the
// caption area say why, and nothing of the start is left: no recording, no diagnostics run, no capture stream.
void expectFailedStart(EndToEndApp& app, ListeningPill& pill, const std::string& message) {
    LiveTranscriptStore& store = app.store();
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return store.sessionPhase.get() == LiveSessionPhase::failed; }, 120))
        << "phase " << toString(store.sessionPhase.get()) << ", status " << store.statusMessage.get();
    EXPECT_FALSE(store.isListening.get());
    EXPECT_TRUE(EndToEndApp::waitUntil([&] { return pill.labelText() == QStringLiteral("点击开始"); }, 10))
        << pill.labelText().toStdString();
    EXPECT_TRUE(pill.isEnabled());
    EXPECT_EQ(store.statusMessage.get(), message);
    EXPECT_TRUE(EndToEndApp::waitUntil([&] { return anyLineIs(app.captionLines(), message); }, 10))
        << "caption lines: " << shown(app.captionLines());

    EXPECT_FALSE(store.recordingTracker().hasCurrentRecording());
    EXPECT_FALSE(store.diagnosticsBridge().coordinator().isRunning());
    const RecordingCatalog& catalog = RecordingCatalog::shared();
    // The recording a start made is deleted on the catalog's queue.
    const auto recordingsLeft = [&] {
        std::error_code error;
        const bool files = fs::exists(catalog.paths().recordingsDirectory(), error) &&
                           !fs::is_empty(catalog.paths().recordingsDirectory(), error);
        return files || !RecordingIndexFile::read(catalog.paths().indexURL()).entries.empty();
    };
    EXPECT_TRUE(EndToEndApp::waitUntil([&] { return !recordingsLeft(); }, 30));
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(catalog.paths().diagnosticsDirectory(), error)) {
        EXPECT_NE(entry.path().filename().string().rfind("Live-", 0), 0u) << entry.path();
    }
    // A stream kept paused for the next start hears nothing; one still flowing is a capture left behind.
    if (app.soundServer() != nullptr) {
        auto streams = clientCaptureStreams();
        ASSERT_TRUE(streams.has_value());
        std::erase_if(*streams, [](const std::string& stream) {
            return stream.find("\tCorked: yes") != std::string::npos;
        });
        EXPECT_TRUE(streams->empty()) << shown(*streams);
    }
}

}  // namespace badStart

namespace {

namespace fs = std::filesystem;
using badStart::anyLineIs;
using badStart::expectFailedStart;
using badStart::pressThePill;

// The default source is the system audio, and the defaults record while captioning: the recogniser and the
// recording are up before the capture fails.
class BadStartWithoutSoundServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        app = EndToEndApp::start({.soundServer = false, .defaults = {{"recordWhileCaptioning", true}}});
    }
    void SetUp() override { ASSERT_NE(app, nullptr) << EndToEndApp::startFailure(); }

    static inline EndToEndApp* app = nullptr;
};

TEST_F(BadStartWithoutSoundServer, FailsWithTheServersReasonAndLeavesNothingStarted) {
    ASSERT_TRUE(AppSettings::shared().recordWhileCaptioning.get());
    ListeningPill& pill = pressThePill(*app);
    // Nobody listens on the socket the sound clients are pointed at.
    const std::string reason = PulseAudioCaptureBackend().errorText(PA_ERR_CONNECTIONREFUSED);
    ASSERT_FALSE(reason.empty());
    expectFailedStart(*app, pill, "无法连接声音服务器：" + reason + "。");
    badStart::screenshotWithoutChrome(*app, "EndToEnd-BadStart-NoSoundServer");

    // The next press tries again, and fails the same way.
    std::vector<LiveSessionPhase> phases;
    Subscription watch =
        app->store().sessionPhase.subscribe([&phases](const LiveSessionPhase& phase) { phases.push_back(phase); });
    ASSERT_TRUE(app->pressListeningPill());
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return phases.size() >= 2; }, 120));
    EXPECT_EQ(phases.front(), LiveSessionPhase::preparing);
    expectFailedStart(*app, pill, "无法连接声音服务器：" + reason + "。");
}

// A speech service whose model folder is empty: the computer lacks the model package.
class BadStartWithoutSpeechModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/lumenvale-no-models-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        modelFolder = pattern;
        // It serves every session of the process, which outlives the tests.
        static auto* withoutModels = new PocketSphinxSpeechBackend(PocketSphinxDecoderPool::shared(), modelFolder);
        app = EndToEndApp::start({.overrides = {.speech = withoutModels}});
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!modelFolder.empty()) fs::remove_all(modelFolder, ignored);
    }
    void SetUp() override { ASSERT_NE(app, nullptr) << EndToEndApp::startFailure(); }

    static inline EndToEndApp* app = nullptr;
    static inline std::string modelFolder;
};

TEST_F(BadStartWithoutSpeechModel, FailsAskingForTheModelPackageAndOpensNoCapture) {
    ASSERT_NE(app->soundServer(), nullptr);
    ListeningPill& pill = pressThePill(*app);
    expectFailedStart(*app, pill, "本机未安装该语言的语音模型（en-US），请安装 pocketsphinx-en-us 软件包");
    badStart::screenshotWithoutChrome(*app, "EndToEnd-BadStart-NoSpeechModel");
}

// Japanese is a target the settings offer, but no apertium pair serves English to Japanese.
class UnsupportedTranslationTarget : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        app = EndToEndApp::start({.defaults = {{"translationBackend", "苹果"}, {"translationTargetLanguage", "ja"}}});
    }
    void SetUp() override { ASSERT_NE(app, nullptr) << EndToEndApp::startFailure(); }

    static inline EndToEndApp* app = nullptr;
};

// "he was not an ill disposed young man unless to be rather cold hearted and rather selfish is to be ill disposed"
constexpr const char* unsupportedTargetClip =
    "/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0880.wav";

// How many words of the clip the lines show, as whole words in any case.
int clipWordsShown(const std::vector<std::string>& lines) {
    std::string text = " ";
    for (const auto& line : lines) {
        for (const char c : line) {
            text += std::isalpha(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : ' ';
        }
        text += ' ';
    }
    int found = 0;
    for (const char* word : {"was", "not", "ill", "disposed", "young", "man", "unless", "rather", "cold", "hearted",
                             "selfish"}) {
        found += text.find(std::string(" ") + word + " ") != std::string::npos ? 1 : 0;
    }
    return found;
}

TEST_F(UnsupportedTranslationTarget, CaptionsTheSourceAndSaysTheDirectionIsNotSupported) {
    LiveTranscriptStore& store = app->store();
    AppSettings::shared().subtitleLayoutMode.set(SubtitleLayoutMode::lyrics);
    pressThePill(*app);
    ASSERT_TRUE(EndToEndApp::waitUntil([&] { return store.sessionPhase.get() == LiveSessionPhase::listening; }, 120))
        << "phase " << toString(store.sessionPhase.get()) << ", status " << store.statusMessage.get();
    // The one capture a session holds: what a failed start must not leave behind.
    const auto streams = badStart::clientCaptureStreams();
    ASSERT_TRUE(streams.has_value());
    EXPECT_EQ(streams->size(), 1u) << badStart::shown(*streams);
    ASSERT_TRUE(app->playIntoSink(unsupportedTargetClip));

    const std::string status = "翻译失败：不支持的翻译方向: en → ja";
    auto* content = app->widget<SubtitleCaptionContent>();
    ASSERT_NE(content, nullptr);
    const auto sourceColumn = [&] { return EndToEndApp::captionLines(content->sourceList()); };
    const auto translationColumn = [&] { return EndToEndApp::captionLines(content->translationList()); };
    ASSERT_TRUE(EndToEndApp::waitUntil(
        [&] { return clipWordsShown(sourceColumn()) >= 3 && anyLineIs(translationColumn(), status); }, 120))
        << "source column: " << badStart::shown(sourceColumn())
        << "translation column: " << badStart::shown(translationColumn());
    EXPECT_EQ(store.subtitleTranslationStatusViewState().text, status);
    badStart::screenshotWithoutChrome(*app, "EndToEnd-BadStart-UnsupportedTarget-Lyrics");

    AppSettings::shared().subtitleLayoutMode.set(SubtitleLayoutMode::bilingualCompare);
    const auto compared = [&] { return EndToEndApp::captionLines(content->compareList()); };
    ASSERT_TRUE(EndToEndApp::waitUntil(
        [&] { return clipWordsShown(compared()) >= 3 && anyLineIs(compared(), status); }, 30))
        << "compared rows: " << badStart::shown(compared());
    badStart::screenshotWithoutChrome(*app, "EndToEnd-BadStart-UnsupportedTarget-Bilingual");
    // Nothing was translated: no row carries a text of its own beside the source.
    for (const auto& segment : store.visibleSourceSegments()) {
        EXPECT_TRUE(segment.translatedText.value_or("").empty()) << *segment.translatedText;
    }
}

}  // namespace
}  // namespace lumenvale::testing
