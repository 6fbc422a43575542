#pragma once
#include <memory>

#include "App/Launch/Views/ApplicationController.hpp"
#include "App/Translation/Translator.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "Platform/Audio/AudioCaptureBackend.hpp"

namespace lumenvale {

class AppSettings;
class HistoryWindowModel;
struct HistoryItem;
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

    ApplicationController::Collaborators& collaborators();
    // Builds the delegate with the collaborators as they are now and starts the launch on the GUI thread.
    ApplicationController& launch();
    ApplicationController* delegate() const;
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
    // In the order the start-up runs them. First use of the settings: the services that read them — permissions,
    // the vocabulary preferences, the refinement and the import coordinator.
    void makeSettingsReaders();
    void makeIdleResourceRelease();
    void makeRefinementService();
    void makeImportCoordinator();
    // A start-up service: the subtitle window's screenshots while that setting is on.
    void startScreenshotObserver();
    // The menus, the status item and the shell's commands.
    LumenvaleShell& makeShell();
    // The subtitle window's content, through its steps in the order they run: the settings stores of the subtitle
    // window and its chrome state; the live session store over its capture-and-recogniser pipeline and its
    // diagnostics recorder; the menu bridge (the menus' commands on the session); the view.
    QWidget* makeSubtitleRootView();
    SubtitleChromeState& makeSubtitleStores();
    std::shared_ptr<LiveSystemAudioTranscriber> makeLivePipeline();
    std::unique_ptr<SessionDiagnosticsRecorder> makeDiagnosticsRecorder();
    LiveTranscriptStore& makeLiveTranscriptStore(SubtitleChromeState& chrome);
    void makeMenuBridge(LiveTranscriptStore& store);
    QWidget* makeSubtitleView(SubtitleChromeState& chrome, LiveTranscriptStore& store);
    // The history window's content over its model; a recording's detail when a row is chosen; its first frame.
    QWidget* makeHistoryRootView();
    void makeHistoryModel();
    QWidget* makeHistoryDetailView(const HistoryItem& row, HistoryWindowModel& view, QWidget* parent);
    void applyHistoryFirstShowFrame(WindowSystem::Window& window);
    // The settings window's content: the sidebar, the header and the panes of the sections.
    QWidget* makeSettingsRootView();
    // Hands the delegate each step above that a test did not fill in.
    void plugStartupSteps();

    struct Services;
    std::unique_ptr<Services> services_;
};

}  // namespace lumenvale
