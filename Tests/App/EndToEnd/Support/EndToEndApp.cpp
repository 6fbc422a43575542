/*
 * Runs one application inside the test process, in a throwaway home folder, and drives it through
 * event-loop waits, child processes, clicks and reads of the visible captions. start() sets the
 * environment, then brings up the optional sound daemon and writes the stored defaults; only then
 * does it construct the application, which would otherwise see the user's own folders. Progress is
 * kept in one process-wide State, from which the accessors read. endProcess() takes that state
 * down by hand, because it leaves the process without running destructors.
 */
#include "Tests/App/EndToEnd/Support/EndToEndApp.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "App/Launch/QtApplicationBuilder.hpp"
#include "App/Launch/Views/ApplicationController.hpp"
#include "App/Launch/Views/LumenvaleShell.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Subtitle/SubtitleChromeState.hpp"
#include "App/Subtitle/Views/CaptionTextView.hpp"
#include "App/Subtitle/Views/ListeningPill.hpp"
#include "App/Subtitle/Views/SubtitleToolbar.hpp"
#include "App/Views/Application/LumenvaleApplication.hpp"
#include "App/Views/Window/LumenvaleHostWindow.hpp"
#include "Core/Log/LumenvaleFileLogger.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"

// POSIX leaves this declaration to the program. startProcess() hands it to children, so they see
// the variables that pointFoldersInto() set.
extern char** environ;

namespace lumenvale::testing {

// Lives apart from EndToEndApp because it must hold a failure text even when no instance was made.
// An application pointer beside an empty app marks a start that got as far as constructing the
// application but never saw its window.
struct EndToEndApp::State {
    std::unique_ptr<EndToEndApp> app;
    std::string suite;
    std::string failure;
    std::filesystem::path home;
    std::unique_ptr<PulseAudioTestServer> soundServer;
    LumenvaleApplication* application = nullptr;
    QtStartupWiring* wiring = nullptr;
};

EndToEndApp::State& EndToEndApp::state() {
    // The object is never deleted, so static destruction at exit cannot run its members'
    // destructors.
    static auto* state = new State();
    return *state;
}

namespace endToEndApp {

// Before anything reads them: the settings, the data folder, the runtime log, the single-instance socket.
bool pointFoldersInto(const std::filesystem::path& home, std::string& failure) {
    const std::pair<const char*, std::filesystem::path> folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home / ".config"},
        {"XDG_DATA_HOME", home / ".local/share"},
        {"XDG_STATE_HOME", home / ".local/state"},
        {"XDG_CACHE_HOME", home / ".cache"},
        {"XDG_RUNTIME_DIR", home / "runtime"},
    };
    // A failure returns at once, with the variables of earlier entries already changed. The mode
    // is narrowed to the owner, which the XDG specification demands of the runtime directory.
    for (const auto& [variable, folder] : folders) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            failure = "cannot create " + folder.string() + ": " + error.message();
            return false;
        }
        ::chmod(folder.c_str(), 0700);
        ::setenv(variable, folder.c_str(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Sound clients never start a daemon of their own, and never reach the user's.
    std::ofstream(home / "pulse-client.conf") << "autospawn = no\n";
    ::setenv("PULSE_CLIENTCONFIG", (home / "pulse-client.conf").c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + (home / "no-sound-server").string()).c_str(), 1);
    return true;
}

// The pointers lead into the strings of `texts`, so the caller must keep that vector alive and
// unchanged while they are in use. The closing null is how exec-style calls find the end: two
// texts give three pointers.
std::vector<char*> argumentPointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Answers the exit code (0 to 255), -1 when the child died of a signal or could not be waited for,
// and -2 while it still runs, which only happens with `block` false. Any exit code means the child
// has been reaped, so asking again for the same pid no longer finds it.
int exitStatusWhenDone(pid_t child, bool block) {
    int status = 0;
    const pid_t reaped = ::waitpid(child, &status, block ? 0 : WNOHANG);
    if (reaped == 0) return -2;  // still running
    if (reaped != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace endToEndApp

EndToEndApp* EndToEndApp::start(Options options) {
    State& s = state();
    const auto* running = ::testing::UnitTest::GetInstance()->current_test_suite();
    const std::string suite = running != nullptr ? running->name() : "";
    // The application pointer decides, not the app: a start that failed earlier, for instance at
    // mkdtemp or pactl, leaves it null, and the next call goes through all the steps again.
    if (s.application != nullptr) {
        if (suite != s.suite) {
            s.failure = "one application per process, started by " + s.suite +
                        ": run each suite in its own process (ctest does; or --gtest_filter=" + suite + ".*)";
            return nullptr;
        }
        if (!s.app) s.failure = "the application of this process failed to start before: " + s.failure;
        return s.app.get();
    }
    s.suite = suite;
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/lumenvale-e2e-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        s.failure = "mkdtemp failed";
        return nullptr;
    }
    s.home = pattern;
    // Has to come before the sound server block: it sets PULSE_SERVER to a socket without a
    // server, and the pactl children below inherit whatever that variable then holds.
    if (!endToEndApp::pointFoldersInto(s.home, s.failure)) return nullptr;

    if (options.soundServer) {
        s.soundServer = std::make_unique<PulseAudioTestServer>();
        if (!s.soundServer->ready()) {
            s.failure = "private PulseAudio daemon: " + s.soundServer->error();
            return nullptr;
        }
        // A source that is not a monitor, playing what the feed sink plays: a microphone the test can speak into.
        const std::vector<std::vector<std::string>> commands = {
            {"pactl", "load-module", "module-null-sink", std::string("sink_name=") + speechFeedSinkName, "rate=16000",
             "channels=1"},
            {"pactl", "load-module", "module-remap-source", std::string("source_name=") + speechSourceName,
             std::string("master=") + speechFeedSinkName + ".monitor",
             std::string("source_properties='device.description=\"") + speechSourceDescription + "\"'"},
        };
        // The order counts: the remap source names the feed sink's monitor as its master, and that
        // monitor exists only once the first module is loaded. Hence the blocking wait after each
        // command.
        for (const auto& command : commands) {
            const pid_t child = startProcess(command);
            // The pid test must come first, since waitpid(-1) would wait for any child of this
            // process.
            if (child <= 0 || endToEndApp::exitStatusWhenDone(child, true) != 0) {
                s.failure = "pactl " + command[2] + " failed; log: " + s.soundServer->log();
                return nullptr;
            }
        }
    }

    if (!options.defaults.empty()) {
        const auto file = s.home / ".config" / "Lumenvale" / "defaults.json";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << options.defaults.dump(4);
    }

    // Static because Qt keeps referring to argc and argv for as long as the application object
    // lives.
    static int argc = 1;
    static char name[] = "lumenvale";
    static char* argv[] = {name, nullptr};
    s.application = new LumenvaleApplication(argc, argv);
    s.wiring = &QtApplicationBuilder::build(*s.application, std::move(options.overrides));
    const bool shown = waitUntil(
        [&s] {
            auto* delegate = s.wiring->delegate();
            return delegate != nullptr && delegate->subtitleWindow() != nullptr &&
                   delegate->subtitleWindow()->isVisible() && LiveTranscriptStore::sharedIfCreated() != nullptr;
        },
        120);
    if (!shown) {
        s.failure = "the subtitle window did not show within 120 s";
        return nullptr;
    }
    // Set only after the window has shown, so a non-null app means a complete start. The
    // constructor is private, which rules out make_unique.
    s.app.reset(new EndToEndApp());
    return s.app.get();
}

const std::string& EndToEndApp::startFailure() { return state().failure; }

void EndToEndApp::endProcess(int status) {
    State& s = state();
    // The flush comes first, while the daemon and the home folder still exist; removing the folder
    // earlier would take away the place being written to. Each step checks its own state, so this
    // also works when start() failed or was never called.
    if (s.wiring != nullptr) s.wiring->flushBeforeExit();
    s.soundServer.reset();
    if (!s.home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(s.home, ignored);
    }
    // _Exit skips atexit handlers and stdio buffers, so buffered test output would be lost without
    // this.
    std::fflush(nullptr);
    std::_Exit(status);
}

// These dereference without a check: an instance is only created after start() has seen the
// delegate and its window.
LumenvaleApplication& EndToEndApp::application() const { return *state().application; }
QtStartupWiring& EndToEndApp::wiring() const { return *state().wiring; }
ApplicationController& EndToEndApp::delegate() const { return *state().wiring->delegate(); }
LumenvaleShell& EndToEndApp::shell() const { return state().wiring->shell(); }
LiveTranscriptStore& EndToEndApp::store() const { return LiveTranscriptStore::shared(); }
QWidget& EndToEndApp::subtitleWindow() const { return *delegate().subtitleWindow(); }
PulseAudioTestServer* EndToEndApp::soundServer() const { return state().soundServer.get(); }
const std::filesystem::path& EndToEndApp::home() const { return state().home; }
// Repeats the XDG_DATA_HOME path from pointFoldersInto(); the two must change together.
std::filesystem::path EndToEndApp::appSupportBase() const { return state().home / ".local/share" / "Lumenvale"; }

bool EndToEndApp::waitUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    // Wakes the waiting event loop, so it sleeps between events instead of spinning: the decoding threads need the
    // cores.
    QTimer tick;
    // The tick also bounds how late a condition without an event of its own, such as a child's
    // exit, is noticed: about 20 ms.
    tick.start(20);
    while (!done()) {
        // The condition gets a last look at the deadline. Time is checked only between rounds of
        // events, so one long handler can overrun the limit.
        if (elapsed.elapsed() > static_cast<qint64>(seconds * 1000)) return done();
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

pid_t EndToEndApp::startProcess(const std::vector<std::string>& arguments) {
    // posix_spawnp takes non-const character pointers, so it gets a copy of the arguments.
    std::vector<std::string> texts = arguments;
    auto argv = endToEndApp::argumentPointers(texts);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // pactl answers with numbers the test output has no use for; errors still show.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int result = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

bool EndToEndApp::waitForProcess(pid_t child, double seconds) {
    int status = -2;
    waitUntil(
        [&] {
            status = endToEndApp::exitStatusWhenDone(child, false);
            return status != -2;
        },
        seconds);
    // Time ran out. The blocking call reaps the killed child so that no zombie remains, and its
    // result is dropped: status stays -2 and the answer is false.
    if (status == -2) {
        ::kill(child, SIGKILL);
        endToEndApp::exitStatusWhenDone(child, true);
    }
    return status == 0;
}

bool EndToEndApp::playIntoSink(const std::filesystem::path& file, const std::string& sink) const {
    const pid_t child = startProcess({"paplay", "--device=" + sink, file.string()});
    // The event loop keeps running during playback, so the application can handle the sound while
    // it plays.
    return child > 0 && waitForProcess(child);
}

bool EndToEndApp::pressListeningPill() const {
    auto* toolbar = widget<SubtitleToolbar>();
    if (toolbar == nullptr) return false;
    // The offscreen platform has no pointer to enter the window with; the window's hover handler says the same.
    SubtitleChromeState::shared().setBodyHovering(true);
    if (!waitUntil([toolbar] { return toolbar->pill()->isVisible(); }, 10)) return false;
    QTest::mouseClick(toolbar->pill(), Qt::LeftButton);
    return true;
}

std::vector<std::string> EndToEndApp::captionLines() const { return captionLines(&subtitleWindow()); }

std::vector<std::string> EndToEndApp::captionLines(QWidget* within) {
    // Callers can rely on a hidden list reading as empty, which tells them which layout is
    // showing.
    if (within == nullptr || !within->isVisible()) return {};
    QWidget& window = *within->window();
    std::vector<std::pair<int, std::string>> lines;
    for (auto* view : widgets<CaptionTextView>(*within)) {
        if (!view->isVisible()) continue;
        const QPoint at = view->mapTo(&window, QPoint(0, 0));
        // Packs the position into one sort key, row first and then column: (300, 40) gives 400300
        // and (0, 41) gives 410000, so the lower line follows. This holds while x stays below
        // 10000.
        lines.emplace_back(at.y() * 10000 + at.x(), view->plainText().toStdString());
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> texts;
    for (auto& line : lines) texts.push_back(std::move(line.second));
    return texts;
}

std::optional<std::filesystem::path> EndToEndApp::screenshot(QWidget& widget, const std::string& name) {
    if (!saveScreenshots(widget, name)) return std::nullopt;
    return screenshotsDirectory() / (name + "@1x.png");
}

}  // namespace lumenvale::testing
