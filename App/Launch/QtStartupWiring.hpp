#pragma once
#include <memory>

#include "App/Launch/Views/AppDelegate.hpp"
#include "App/Translation/Translator.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "Platform/Audio/AudioCaptureBackend.hpp"

namespace lumenvale {

class AppSettings;
class LiveSystemAudioTranscriber;
class LiveTranscriptStore;
class LumenvaleShell;
class SessionDiagnosticsRecorder;
class SpeechAnalyzerBackend;
class SubtitleChromeState;

// Builds the windowed application's long-lived services with their production collaborators, once, in the order
// they depend on each other, and the application delegate over them. Made after the QApplication, on the GUI
// thread; lives until the process ends. Later parts plug their views and commands into collaborators() before
// launch() runs.
class QtStartupWiring {
public:
    // The platform services a test may swap; each left empty is the device's own.
    struct Overrides {
        // Live sessions, the model warm-up and the refinement; pocketsphinx when null. Outlives the wiring.
        SpeechAnalyzerBackend* speech = nullptr;
        // Live capture; the PulseAudio server's when empty.
        AudioCaptureBackendFactory captureBackends;
        // The translators of live sessions and of the refinement, confined to the executor given; apertium's when
        // empty.
        std::function<std::shared_ptr<Translator>(Executor&)> makeTranslator;
    };

    QtStartupWiring();
    explicit QtStartupWiring(Overrides overrides);
    ~QtStartupWiring();
    QtStartupWiring(const QtStartupWiring&) = delete;
    QtStartupWiring& operator=(const QtStartupWiring&) = delete;

    AppDelegate::Collaborators& collaborators();
    // Builds the delegate with the collaborators as they are now and starts the launch on the GUI thread.
    AppDelegate& launch();
    AppDelegate* delegate() const;
    // Puts what is still queued on disk (the defaults, the runtime log); the process ends after it without
    // tearing the services down.
    void flushBeforeExit();
    // The menus, the status item, the shortcuts, the Dock stand-in and quitting; made by launch().
    LumenvaleShell& shell();

    // The settings store, built on first use (the start-up services make that use).
    AppSettings& settings();
    // Caption flushes on the GUI thread's timers, for the live session store.
    const CaptionCore::FlushScheduler& captionScheduler() const;

private:
    // The subtitle window's content; makes the subtitle stores, the chrome state, the live session store and the
    // menu bridge first, in that order.
    QWidget* makeSubtitleRootView();
    // Its steps, in the order they run: the settings stores of the subtitle window and its chrome state; the live
    // session store over its capture-and-recogniser pipeline and its diagnostics recorder; the menu bridge; the view.
    SubtitleChromeState& makeSubtitleStores();
    std::shared_ptr<LiveSystemAudioTranscriber> makeLivePipeline();
    std::unique_ptr<SessionDiagnosticsRecorder> makeDiagnosticsRecorder();
    LiveTranscriptStore& makeLiveTranscriptStore(SubtitleChromeState& chrome);
    void makeMenuBridge(LiveTranscriptStore& store);
    QWidget* makeSubtitleView(SubtitleChromeState& chrome, LiveTranscriptStore& store);
    // The history window's content over its model, and its first frame when it shows.
    QWidget* makeHistoryRootView();
    void applyHistoryFirstShowFrame(WindowSystem::Window& window);
    // The settings window's content: the sidebar, the header and the panes of the sections.
    QWidget* makeSettingsRootView();

    struct Services;
    std::unique_ptr<Services> services_;
};

}  // namespace lumenvale
