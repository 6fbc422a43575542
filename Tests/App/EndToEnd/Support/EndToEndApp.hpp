#pragma once
#include <sys/types.h>

#include <QString>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/Launch/QtStartupWiring.hpp"

namespace lumenvale {
class ApplicationController;
class LiveTranscriptStore;
class LumenvaleApplication;
class LumenvaleShell;
}  // namespace lumenvale

namespace lumenvale::testing {

class PulseAudioTestServer;

// The windowed application as the program builds it (QtApplicationBuilder), in the test process on the offscreen
// platform: HOME and the XDG folders point into a temporary folder before anything reads them, a private PulseAudio
// daemon serves its sound (or none does), stored options are on disk before the start, and the platform services of
// QtStartupWiring::Overrides are swapped where a test asks.
//
// One application per process, as in the program: its services are process-wide. ctest runs each suite in its own
// process, so a suite starts it once (SetUpTestSuite) with its own options and its tests share it; a second start
// with other options in the same process fails. It is never torn down: the test program's main() ends the process
// after the tests (EndToEndApp::endProcess).
class EndToEndApp {
public:
    struct Options {
        // A private PulseAudio daemon: the null sink "lumenvale_test_sink" is the default output (its monitor is the
        // system audio), a sine source the default input, and a speech source (speechSourceDescription) plays what
        // is played into its feed sink. Without it the sound clients reach a socket nobody listens on.
        bool soundServer = true;
        // Stored options present before the start, as the defaults file holds them ({"translationTargetLanguage":
        // "es"}).
        nlohmann::json defaults = nlohmann::json::object();
        QtStartupWiring::Overrides overrides;
    };

    static constexpr const char* speechSourceName = "lumenvale_e2e_speech";
    static constexpr const char* speechSourceDescription = "Lumenvale Test Speech";
    static constexpr const char* speechFeedSinkName = "lumenvale_e2e_speech_feed";

    // Builds the application and waits (up to 120 s) until its subtitle window shows; later calls of the same suite
    // answer the same application. Null when it could not, or when another suite of this process started one, with
    // the reason in startFailure().
    static EndToEndApp* start(Options options);
    static const std::string& startFailure();
    // Ends the test process with `status` after writing what is queued; the daemon and the folders go with it.
    [[noreturn]] static void endProcess(int status);

    LumenvaleApplication& application() const;
    QtStartupWiring& wiring() const;
    ApplicationController& delegate() const;
    LumenvaleShell& shell() const;
    LiveTranscriptStore& store() const;
    QWidget& subtitleWindow() const;
    // Null without a sound server.
    PulseAudioTestServer* soundServer() const;
    // The temporary home; the XDG folders are below it.
    const std::filesystem::path& home() const;
    // ${XDG_DATA_HOME}/Lumenvale
    std::filesystem::path appSupportBase() const;

    // Runs the event loop until `done` holds or `seconds` have passed; answers `done`. Generous limits: under the
    // sanitizers on a loaded machine decoding runs several times slower.
    static bool waitUntil(const std::function<bool()>& done, double seconds = 60);

    // Starts `arguments` (an argument vector, found on PATH) with this process's environment, so sound clients
    // reach the private daemon; -1 when it could not start.
    static pid_t startProcess(const std::vector<std::string>& arguments);
    // Waits for a child of startProcess while the event loop runs; true when it exited with status 0.
    static bool waitForProcess(pid_t child, double seconds = 120);
    // Plays a sound file into a sink of the private daemon (the default one: the system audio) and waits for it.
    bool playIntoSink(const std::filesystem::path& file, const std::string& sink = "lumenvale_test_sink") const;

    // The pointer comes over the subtitle window, so its chrome shows, and the listening pill is clicked (QTest).
    // False when the pill did not show within 10 s.
    bool pressListeningPill() const;

    // The widgets of type W below `root`, in tree order. The views have no Q_OBJECT of their own, so findChildren<W>
    // cannot tell them apart from a plain QWidget.
    template <class W>
    static std::vector<W*> widgets(QWidget& root) {
        std::vector<W*> found;
        for (QWidget* child : root.findChildren<QWidget*>()) {
            if (auto* widget = dynamic_cast<W*>(child)) found.push_back(widget);
        }
        return found;
    }
    template <class W>
    W* widget() const {
        const auto found = widgets<W>(subtitleWindow());
        return found.empty() ? nullptr : found.front();
    }

    // The texts of the caption lines shown in the subtitle window, top to bottom (widgets hidden are left out).
    std::vector<std::string> captionLines() const;
    // The same below one widget (a caption list); nothing when it is hidden or null.
    static std::vector<std::string> captionLines(QWidget* within);
    // Saves the widget under the screenshots folder as <name>@1x.png and @2x.png; the @1x path, or none.
    static std::optional<std::filesystem::path> screenshot(QWidget& widget, const std::string& name);

private:
    EndToEndApp() = default;

    struct State;
    static State& state();
};

}  // namespace lumenvale::testing
