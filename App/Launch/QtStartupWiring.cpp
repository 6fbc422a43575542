/*
 * Assembles the windowed application around one Services object, which the methods fill in stages.
 * The constructor installs process-wide probes and prepares the speech assets and start-up
 * services; the first call of settings() creates the settings store and then the services that
 * read it. launch() fills the empty controller steps, creates the controller and starts its
 * coroutine, whose steps call back into the window builders here. The subtitle window has to be
 * built before History, because it creates the session store that History uses. Parts made late
 * are reached through callbacks that look them up when called.
 */
#include "App/Launch/QtStartupWiring.hpp"

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "App/Audio/AudioInputDevices.hpp"
#include "App/Audio/SystemAudioPermissionProber.hpp"
#include "App/Desktop/QtClipboard.hpp"
#include "App/Desktop/QtDesktopOpener.hpp"
#include "App/Desktop/QtFilePanel.hpp"
#include "App/Desktop/QtGlyphProbe.hpp"
#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Desktop/QtTimerService.hpp"
#include "App/Desktop/QtX11Compositor.hpp"
#include "App/Diagnostics/DiagnosticsRunContextSnapshots.hpp"
#include "App/Diagnostics/ScreenshotService.hpp"
#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "App/History/HistoryPronunciationAudioPlayer.hpp"
#include "App/History/HistoryWindowModel.hpp"
#include "App/History/Shared/HistoryEventLog.hpp"
#include "App/History/Shared/HistoryMasteredMarkCommitter.hpp"
#include "App/History/Views/HistoryDetailView.hpp"
#include "App/History/Views/HistorySpaceKeyFilter.hpp"
#include "App/History/Views/HistoryTranscribingSpinner.hpp"
#include "App/History/Views/HistoryTranscriptContent.hpp"
#include "App/History/Views/HistoryWindowView.hpp"
#include "App/History/Views/QtHistoryWindowLayout.hpp"
#include "App/History/Views/WordStats/HistoryWordStatsPanel.hpp"
#include "App/History/WordStats/HistoryWordStatsMemoryCache.hpp"
#include "App/Launch/LumenvaleStartupServices.hpp"
#include "App/Launch/QtProcessMonitors.hpp"
#include "App/Launch/QtScreenshotCapture.hpp"
#include "App/Launch/Views/LumenvaleShell.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/PermissionsManager.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "App/Refinement/HistoryImportCoordinator.hpp"
#include "App/Refinement/HistoryRefinementService.hpp"
#include "App/Session/Diagnostics/IdleResourceRelease.hpp"
#include "App/Session/Diagnostics/LiveResourceCleanup.hpp"
#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Settings/ColorPicker/QtScreenColorSampler.hpp"
#include "App/Settings/LiveTranscriptStoreSettingsSession.hpp"
#include "App/Settings/Views/SettingsPaneTable.hpp"
#include "App/Settings/Views/SettingsView.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "App/Speech/SpeechAnalyzerAssetStore.hpp"
#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "App/Speech/SpeechModelPreheater.hpp"
#include "App/Subtitle/LiveCaptionFollowEventRecorder.hpp"
#include "App/Subtitle/MenuBridge.hpp"
#include "App/Subtitle/QtGnomeReduceMotionPreference.hpp"
#include "App/Subtitle/SubtitleCaptionSettingsStore.hpp"
#include "App/Subtitle/SubtitleChromeState.hpp"
#include "App/Subtitle/SubtitleToolbarSettingsStore.hpp"
#include "App/Subtitle/SubtitleToolbarState.hpp"
#include "App/Subtitle/SubtitleWindowSettingsStore.hpp"
#include "App/Subtitle/Views/MenuTrackingMonitor.hpp"
#include "App/Subtitle/Views/QtSubtitlePointer.hpp"
#include "App/Subtitle/Views/SubtitleToolbar.hpp"
#include "App/Subtitle/Views/SubtitleView.hpp"
#include "App/Translation/ApertiumTranslator.hpp"
#include "App/Translation/InstalledTranslationTargets.hpp"
#include "App/Updates/QtSoftwareUpdate.hpp"
#include "App/Updates/SoftwareUpdateController.hpp"
#include "App/Views/Application/LumenvaleApplication.hpp"
#include "App/Views/Application/LumenvaleEventHook.hpp"
#include "App/Views/Window/QtWindowSystem.hpp"
#include "App/Views/Window/WindowNotice.hpp"
#include "App/Window/QtGnomeTitleBarDoubleClickPreference.hpp"
#include "App/Words/QtAlertSound.hpp"
#include "App/Words/QtVocabularyStoreResourceSource.hpp"
#include "App/Words/VocabularyPreferences.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Core/Caption/EmojiFlagSupport.hpp"
#include "Core/Log/LumenvaleFileLogger.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Log/RuntimeEventLogSink.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/SharedTicker.hpp"
#include "Core/Runtime/Executors/BackgroundPriority.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/Audio/PulseAudioMicrophoneAuthorization.hpp"
#include "Platform/Audio/PulseAudioOutput.hpp"
#include "Platform/Language/WordNetLemmatizer.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/System/JsonDefaultsStore.hpp"
#include "Platform/System/OnDeviceSpeechAuthorization.hpp"
#include "Platform/System/PavucontrolSettingsOpener.hpp"
#include "Platform/System/XdgAutostartLoginItem.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"

namespace lumenvale {

namespace {

// A one-thread pool whose thread runs below the program's priority, so background work yields to captions and the
// interface.
std::unique_ptr<ThreadPool> lowPriorityPool(const std::string& label) {
    // The pool has a single thread, so the first job posted lowers the very thread that runs the
    // later ones. With a second thread this one job would lower just one of them.
    auto pool = std::make_unique<ThreadPool>(1, label);
    pool->post([] { lowerCurrentThreadToBackground(); });
    return pool;
}

// Until the person chooses a target, the one in effect follows the installed pairs.
Task<void> offerInstalledTranslationTargets(std::shared_ptr<Translator> translator, Executor& main,
                                            AppSettings& settings) {
    // The coroutine runs on the executor it is spawned on and owns the translator while it waits.
    // The result is moved to the GUI executor before it touches the settings, so observers of the
    // settings are not called from a pool thread.
    auto targets = co_await installedTranslationTargets(std::move(translator));
    main.post([&settings, targets = std::move(targets)]() mutable {
        settings.installedTranslationTargetsFound(std::move(targets));
    });
}

// A step a test filled in stays the test's.
template <class Slot, class Step>
void plug(Slot& slot, Step step) {
    // An already filled slot is left alone, so a replacement has to be in place before launch()
    // plugs the production steps. The step is moved in and nothing is called here.
    if (!slot) slot = std::move(step);
}

// Imports start from History's "+": their notices come up over History, whatever window is in front meanwhile.
void showImportNotice(QWidget* history, const HistoryImportCoordinator::Notice& notice) {
    // `history` can be null: the import coordinator's report callback passes null while there is
    // no controller.
    QApplication::beep();
    QMessageBox* box = openWindowNotice(history, QMessageBox::Warning, QString::fromStdString(notice.title),
                                        QString::fromStdString(notice.text));
    box->setObjectName(QStringLiteral("importRefusal"));
}

// The transcriptions an earlier run owed start once the index is sound and healed, so a session a crash ended is
// among them.
Task<void> repairCatalogThenResumeTranscriptions(HistoryImportCoordinator& imports) {
    // The two waits are sequential: resuming begins after the repair coroutine has finished.
    // Running them side by side would let the list of owed work be read from an index that is
    // still being repaired.
    co_await LumenvaleStartupServices::repair(&RecordingCatalog::shared());
    co_await imports.resumeOwedTranscriptions();
}

}  // namespace

// Members are constructed in the order they are declared and destroyed in reverse, and several
// initialisers use earlier members, so moving a declaration can change which object exists when
// another needs it. The raw pointers are borrowed views of shared objects created later; they
// start as null and are not deleted here. The unique_ptr members without an initialiser are filled
// by the constructor or by the make methods.
struct QtStartupWiring::Services {
    // Each override is tested on its own, so a test can replace the speech backend and keep the
    // real capture and translation. The speech override is a pointer to an object the caller owns,
    // which must outlive these services; the two factories are moved in.
    explicit Services(Overrides overrides)
        : speech(overrides.speech != nullptr ? *overrides.speech : PocketSphinxSpeechBackend::shared()),
          captureBackends(overrides.captureBackends ? std::move(overrides.captureBackends)
                                                    : PulseAudioCaptureBackend::factory()),
          makeTranslator(overrides.makeTranslator ? std::move(overrides.makeTranslator)
                                                  : [](Executor& executor) -> std::shared_ptr<Translator> {
              return ApertiumTranslator::make(executor, ApertiumTranslationPlatform::shared());
          }) {}

    SpeechAnalyzerBackend& speech;
    AudioCaptureBackendFactory captureBackends;
    // Called with the executor the translator is to work on, so each user gets its own choice: the
    // refinement service passes its low-priority pool, the live session the shared one.
    std::function<std::shared_ptr<Translator>(Executor&)> makeTranslator;
    Executor& main = QtMainExecutor::shared();
    QtTimerService& guiTimers = QtTimerService::shared();
    // The history window's one beat: its spinner turns on each step, and the transcription figures its rows, its
    // overlay and its inspector show are read on every fourth.
    SharedTicker historyTicker{guiTimers, HistoryTranscribingSpinner::stepMilliseconds / 1000.0};
    LumenvaleFileLogger& runtimeLog = LumenvaleFileLogger::shared();
    // Built from the log above and handed to the defaults store and the sentinel below, so it has
    // to stay declared between them.
    RuntimeEventSink runtimeEvent = runtimeEventLogSink(runtimeLog);
    JsonDefaultsStore defaults{JsonDefaultsStore::defaultPath(), runtimeEvent};
    QtWindowSystem windowSystem;
    // Followed from the start: the windows repaint whole as a compositor comes and goes.
    QtX11Compositor& compositor = QtX11Compositor::shared();
    XdgAutostartLoginItem loginItem{XdgAutostartLoginItem::defaultEntryPath(),
                                    XdgAutostartLoginItem::currentExecutable()};
    // Null until the constructor creates the shared store; the preheater is then given a reference
    // to it.
    SpeechAnalyzerAssetStore* assets = nullptr;
    // Null until the first call of settings(), which uses this pointer to tell whether the store
    // exists yet.
    AppSettings* settings = nullptr;
    std::unique_ptr<SpeechModelPreheater> preheater;
    OnDeviceSpeechAuthorization speechAuthorization;
    PulseAudioMicrophoneAuthorization microphoneAuthorization;
    std::unique_ptr<SystemAudioPermissionProber> systemAudioProber;
    PavucontrolSettingsOpener settingsOpener;
    // Made once the settings are read; the History window and the session are handed them. Declared before the
    // pool their work runs on, so that the pool's threads have stopped before they go.
    std::unique_ptr<HistoryRefinementService> refinement;
    std::unique_ptr<HistoryImportCoordinator> imports;
    std::unique_ptr<ThreadPool> refinementPool = lowPriorityPool("Lumenvale.Refine");
    // A second low-priority thread of its own, so that pruning old diagnostic runs does not wait
    // behind a long refinement.
    std::unique_ptr<ThreadPool> pruneWorker = lowPriorityPool("Lumenvale.Prune");
    // The history's reads (the list, a recording's texts and statistics, its audio) never queue behind decoders and
    // refinements, which hold the shared pool for minutes.
    ThreadPool historyReads{2, "Lumenvale.History"};
    // The session recorder's performance sampler and the live session store's idle-memory watch.
    std::unique_ptr<PerfSampler> perfSampler = QtProcessMonitors::makePerfSampler();
    // The sentinel keeps a callback that refers to the window system, which is declared earlier
    // and therefore outlives it.
    std::unique_ptr<ProcessIdleMemorySentinel> idleMemorySentinel =
        QtProcessMonitors::makeIdleMemorySentinel(windowSystem, runtimeEvent);
    QtFilePanel filePanel;
    // The caption frames every window draws, and what a stopped session or a finished transcription hands back.
    LiveCaptionDisplayStore captionDisplay{SystemClock::shared(), NotificationCenter::shared()};
    LiveResourceCleanup resourceCleanup{ThreadPool::shared(), LiveResourceCleanup::Options{}};
    CaptionCore::FlushScheduler captionScheduler;
    std::unique_ptr<LumenvaleStartupServices> startup;
    std::unique_ptr<HistoryEventLog> historyEvents;
    std::unique_ptr<HistoryWindowModel> history;
    std::unique_ptr<HistoryMasteredMarkCommitter> masteredMarks;
    QtSubtitlePointer subtitlePointer;
    std::unique_ptr<MenuTrackingMonitor> menuTracking;
    // The live recogniser's own tasks and timers, off the GUI thread.
    SerialQueue recogniserTasks{"Lumenvale.LiveRecogniser"};
    ThreadTimerService recogniserTimers{recogniserTasks};
    std::unique_ptr<QtGnomeTitleBarDoubleClickPreference> historyTitleBarPreference;
    // The subtitle window screenshots: grabbed on the GUI thread, encoded and written on their own queue.
    QtScreenshotCapture screenshotCapture;
    SerialQueue screenshotWriter{"Lumenvale.Screenshots"};
    // The controller's replaceable steps. Callers may fill slots through collaborators() after
    // construction; launch() fills the ones still empty and hands the set to the controller.
    ApplicationController::Collaborators collaborators;
    // Null from construction until launch(). Callbacks wired before then fetch it through
    // delegate() and test for null.
    std::unique_ptr<ApplicationController> delegate;
    // Made with the subtitle view; the shell's commands reach them through these.
    LiveTranscriptStore* store = nullptr;
    MenuBridge* bridge = nullptr;
    // The subtitle toolbar's mirror of the store, made with the subtitle view.
    std::unique_ptr<SubtitleToolbarState> toolbarState;
    // The settings panes' view of the live session, made with the settings window.
    std::unique_ptr<LiveTranscriptStoreSettingsSession> settingsSession;
    // Where a shortcut being recorded listens when the application object runs no hook of its own.
    LumenvaleEventHook detachedEventHook;
    // Declared last, so it is destroyed first, while the window system, timers and session
    // pointers it was given are still there.
    std::unique_ptr<LumenvaleShell> shell;
};

QtStartupWiring::QtStartupWiring() : QtStartupWiring(Overrides{}) {}

QtStartupWiring::QtStartupWiring(Overrides overrides) : services_(std::make_unique<Services>(std::move(overrides))) {
    Services& s = *services_;
    // First: nothing may have read the flag decision before the font-backed probe is in place.
    EmojiFlagSupport::setGlyphProbe(QtGlyphProbe::rendersAsSingleGlyph);
    (void)EmojiFlagSupport::traditionalChineseFlag();
    VocabularyStore::setStandardResources(QtVocabularyStoreResourceSource::read);
    // The application object must exist before the wiring, since it is both the sender and the
    // context here. The handler captures nothing of the wiring, so it works independently of this
    // object's lifetime.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { VocabularyStore::flushShared(); });

    RuntimeEventSink runtimeEvent = s.runtimeEvent;
    // The installer callback holds its own copy of the event sink and a reference to the speech
    // backend. It runs installation on the shared pool, while the store itself is given the GUI
    // executor.
    s.assets = &SpeechAnalyzerAssetStore::createShared(
        s.main, [runtimeEvent, &speech = s.speech](std::string locale, std::string reason) {
            return SpeechAnalyzerTranscriber::installAssetsIfNeeded(speech, runtimeEvent,
                                                                   ThreadPool::shared(), std::move(locale),
                                                                   std::move(reason));
        });
    // The preheater and the settings need each other: the settings are created with a reference to
    // the preheater, and the preheater wants the selected recognition option. Reading the option
    // in a callback breaks the circle, as long as it is not called before settings() has run once.
    s.preheater = std::make_unique<SpeechModelPreheater>(
        [] { return AppSettings::shared().selectedRecognitionOptionID.get(); }, *s.assets);
    s.systemAudioProber = std::make_unique<SystemAudioPermissionProber>(s.guiTimers);
    s.captionScheduler = CaptionCore::scheduler(s.guiTimers);

    // The environment holds callbacks in place of values for what does not exist yet. The
    // settings, the import coordinator and the screenshot step are looked up when a start-up step
    // runs, so building this object does not read the settings. The workers and the preheater are
    // passed directly and must already exist.
    s.startup = std::make_unique<LumenvaleStartupServices>(LumenvaleStartupServices::Environment{
        .windowSystem = s.windowSystem,
        .mainExecutor = s.main,
        .diagnosticsLevel = [this] { return settings().diagnosticsLevel.get(); },
        .setLogLevel = [](DiagnosticsLevel level) { LumenvaleLog::setLevel(level); },
        .bootstrapRuntimeLog = [&log = s.runtimeLog] { log.bootstrap(); },
        .runtimeEvent = s.runtimeEvent,
        // The coordinator is made with the settings, which the start-up has read by then.
        .repairRecordingCatalog =
            [this] {
                // The call is made for its side effect: on first use it creates the import
                // coordinator that the next line dereferences. Dropping it would leave that
                // pointer null if nothing had asked for the settings before.
                settings();
                return repairCatalogThenResumeTranscriptions(*services_->imports);
            },
        .pruneWorker = *s.pruneWorker,
        .pruneRuns =
            [base = LumenvalePaths::appSupportBase()] {
                // The base folder is worked out once, when the callback is made, and kept by
                // value, so the pruning worker does not have to go back to the wiring for it.
                return DiagnosticsCatalog::pruneRuns(base, LumenvaleStartupServices::pruneMaxRuns,
                                                     LumenvaleStartupServices::pruneMaxTotalBytes,
                                                     LumenvaleStartupServices::pruneKeepMinimum);
            },
        .startScreenshotObserver =
            [this] {
                // The slot is read at the time of the call, because it is normally still empty
                // when the constructor runs and is filled by plugStartupSteps() later. An empty
                // slot means the step is skipped.
                if (services_->collaborators.startScreenshotObserver) services_->collaborators.startScreenshotObserver();
            },
        .preheater = *s.preheater,
        .loadVocabularyStore = [&main = s.main] { VocabularyStore::loadSharedInBackground(ThreadPool::shared(), main); },
    });
}

QtStartupWiring::~QtStartupWiring() = default;

// --- The start-up services' first use: the settings and the services that read them ---

AppSettings& QtStartupWiring::settings() {
    Services& s = *services_;
    // Later calls return the same store. The check takes no lock, so the first call has to come
    // from the thread that owns the wiring, and other threads reach the settings through
    // AppSettings::shared() after that.
    if (s.settings != nullptr) return *s.settings;
    s.settings = &AppSettings::createShared(
        {s.defaults, s.windowSystem, s.loginItem, *s.preheater, s.runtimeEvent});
    // The lookup is started on the shared pool and the function does not wait for it. Callers
    // therefore get a usable store at once, and the installed targets arrive later as a job on the
    // GUI executor.
    spawn(ThreadPool::shared(),
          offerInstalledTranslationTargets(s.makeTranslator(ThreadPool::shared()), s.main, *s.settings));
    // Runs after s.settings has been assigned, so a call of settings() from one of these services
    // returns the store at once and does not start the creation again.
    makeSettingsReaders();
    return *s.settings;
}

// The services that read settings come after the store.
void QtStartupWiring::makeSettingsReaders() {
    // The order matters at the end: the refinement service reports finished work to the shared
    // idle release, and the import coordinator is built with a reference to the refinement
    // service. Creating the coordinator earlier would dereference a null pointer.
    Services& s = *services_;
    PermissionsManager::createShared({s.defaults, s.main, s.speechAuthorization, s.microphoneAuthorization,
                                      *s.systemAudioProber, s.settingsOpener});
    VocabularyPreferences::createShared(s.defaults);
    makeIdleResourceRelease();
    makeRefinementService();
    makeImportCoordinator();
}

void QtStartupWiring::makeRefinementService() {
    Services& s = *services_;
    // Two executors are involved: the service's own tasks go to the single low-priority thread,
    // and blocking work goes to the shared pool. The translator is created for the low-priority
    // pool too, so translating a refinement does not take a shared thread by way of its executor.
    s.refinement = std::make_unique<HistoryRefinementService>(HistoryRefinementService::Environment{
        .speech = s.speech,
        .tasks = *s.refinementPool,
        .blockingWork = ThreadPool::shared(),
        .clock = SystemClock::shared(),
        .notifications = NotificationCenter::shared(),
        .catalog = RecordingCatalog::shared(),
        .runtimeEvent = s.runtimeEvent,
        .makeTranslator = [&make = s.makeTranslator, pool = s.refinementPool.get()] { return make(*pool); },
        .returnFreeMemory =
            [&s] {
                // Memory is handed back right after the work, and then the idle release is told
                // that work has ended. The second call concerns resources kept for reuse, such as
                // idle recognisers, which the release callback in makeIdleResourceRelease() lets
                // go.
                s.resourceCleanup.returnFreeMemory();
                IdleResourceRelease::shared().workEnded();
            },
        .progress = &FileTranscriptionProgress::shared(),
    });
}

void QtStartupWiring::makeIdleResourceRelease() {
    Services& s = *services_;
    // Decides nothing about timing itself: it supplies a test for a running session and a release
    // action. The release runs the same three steps whatever work ended, so it must hold for live
    // sessions and file transcriptions alike.
    IdleResourceRelease::createShared({
        .mainExecutor = s.main,
        .timers = s.guiTimers,
        .worker = ThreadPool::shared(),
        .isLiveSessionRunning =
            [] {
                // Asks for the store without creating it, because this service is made with the
                // settings, before the subtitle window creates the store. No store counts as no
                // session; with a store, a phase other than idle counts as running, which includes
                // phases of starting or stopping.
                const LiveTranscriptStore* store = LiveTranscriptStore::sharedIfCreated();
                return store != nullptr && store->sessionPhase.get() != LiveSessionPhase::idle;
            },
        .release =
            [&speech = s.speech] {
                // The recognisers and the lemmas are released before the memory is returned. In
                // the other order their blocks would still be in use when the allocator is asked
                // to give free memory back.
                speech.releaseIdleRecognisers();
                // History's word statistics load them again when next asked.
                WordNetLemmatizer::releaseShared();
                LiveResourceCleanup::returnFreeMemoryNow();
                LumenvaleLog::app().notice(
                    "Lumenvale idleRelease: released the idle recognisers and the English lemmas, returned memory");
            },
    });
}

void QtStartupWiring::makeImportCoordinator() {
    Services& s = *services_;
    // Built with a reference to the refinement service, which must therefore exist and stay in
    // place. The file panel belongs to the wiring as well, and the History detail view borrows the
    // same one.
    s.imports = std::make_unique<HistoryImportCoordinator>(HistoryImportCoordinator::Environment{
        .panel = s.filePanel,
        .mainExecutor = s.main,
        .worker = ThreadPool::shared(),
        .clock = SystemClock::shared(),
        .notifications = NotificationCenter::shared(),
        .settings =
            [] {
                // Takes a fresh snapshot at each call, so an import uses the choices in effect
                // when it asks. The values are positional: recognition option, translation
                // backend, target language, refinement mode. A reordered field in the Settings
                // struct has to be matched here.
                const AppSettings& current = AppSettings::shared();
                return HistoryImportCoordinator::Settings{current.selectedRecognitionOptionID.get(),
                                                          current.translationBackend.get(),
                                                          current.translationTargetLanguage.get(),
                                                          current.recogniserHistoryRefinement.get()};
            },
        .scheduleRefinement =
            [&refinement = *s.refinement](const HistoryRefinementService::Request& request) {
                refinement.schedule(request);
            },
        .report =
            [this](const HistoryImportCoordinator::Notice& notice) {
                // Looked up when a notice is reported, since the coordinator can exist before the
                // controller does. With no controller the notice is given a null parent window.
                ApplicationController* app = delegate();
                showImportNotice(app != nullptr ? app->historyWindow() : nullptr, notice);
            },
        .catalog = RecordingCatalog::shared(),
        .runtimeEvent = s.runtimeEvent,
        .cancelRefinement = [&refinement = *s.refinement](const Uuid& id) { return refinement.cancel(id); },
        .progress = &FileTranscriptionProgress::shared(),
    });
}

// --- Started with the start-up services: the subtitle window's screenshots ---

void QtStartupWiring::startScreenshotObserver() {
    Services& s = *services_;
    // Calling settings() here creates the store if this is its first use, so the observer has
    // something to watch. The live state is a callback that may return null, which lets
    // observation begin before there is a session.
    ScreenshotService::Environment environment{
        .mainExecutor = s.main,
        .timers = s.guiTimers,
        .clock = SystemClock::shared(),
        .observeSettings = ScreenshotService::observing(settings()),
        // The subtitle view makes the store after the start-up services have run.
        .liveState = []() -> const ScreenshotLiveState* { return LiveTranscriptStore::sharedIfCreated(); },
        .capture = s.screenshotCapture,
        .writer = s.screenshotWriter,
        .appSupportBase = LumenvalePaths::appSupportBase(),
    };
    // Creation and start are one step: the shared service is put in place first and then told to
    // observe. Later changes of the settings reach it through the observation built above.
    ScreenshotService::createShared(std::move(environment)).startObserving();
}

// --- The menus and the status item ---

LumenvaleShell& QtStartupWiring::makeShell() {
    Services& s = *services_;
    // The shell is made before the controller, the session store and the menu bridge. Its
    // environment therefore holds callbacks that read the current pointers; copying the pointers
    // here would fix them at null. Each of the three can still be null when asked for.
    s.shell = std::make_unique<LumenvaleShell>(LumenvaleShell::Environment{
        .windowSystem = s.windowSystem,
        .mainExecutor = s.main,
        .timers = s.guiTimers,
        .clock = SystemClock::shared(),
        .runtimeEvent = s.runtimeEvent,
        .delegate = [this] { return delegate(); },
        .settings = [this]() -> AppSettings& { return settings(); },
        .store = [&s] { return s.store; },
        .bridge = [&s] { return s.bridge; },
        .checkForUpdates = [] { SoftwareUpdateController::shared().checkForUpdates(); },
        .terminate =
            [] {
                // The cast succeeds when the process runs the program's own application class,
                // whose finishQuit() then completes the quit. Under a plain Qt application, as a
                // test may use, it yields null and the event loop is left with code 0.
                if (auto* application = qobject_cast<LumenvaleApplication*>(qApp)) {
                    application->finishQuit();
                } else {
                    QCoreApplication::exit(0);
                }
            },
    });
    return *s.shell;
}

// --- The subtitle window and the live session ---

QWidget* QtStartupWiring::makeSubtitleRootView() {
    // The calls depend on each other in this order: the chrome state is needed by the session
    // store, the store by the menu bridge, and the bridge by the toolbar that the view makes. The
    // bridge also asks the controller for its presenter, so this cannot run before launch() has
    // created the controller.
    SubtitleChromeState& chrome = makeSubtitleStores();
    // The session store comes before its window: the view and the menus act on it.
    LiveTranscriptStore& store = makeLiveTranscriptStore(chrome);
    makeMenuBridge(store);
    return makeSubtitleView(chrome, store);
}

SubtitleChromeState& QtStartupWiring::makeSubtitleStores() {
    Services& s = *services_;
    // Fetching the settings first also creates the permissions manager and the refinement service
    // on first use, and the session store built next needs both.
    AppSettings& appSettings = settings();
    NotificationCenter& notifications = NotificationCenter::shared();
    // The three stores are kept as shared objects, not in Services; makeSubtitleView() and its
    // toolbar callback fetch them again through shared(), so they have to be created before the
    // view.
    SubtitleCaptionSettingsStore::createShared(appSettings, s.main);
    SubtitleToolbarSettingsStore::createShared(appSettings, s.main);
    SubtitleWindowSettingsStore::createShared(appSettings, s.main);
    SubtitleChromeState& chrome =
        SubtitleChromeState::createShared({s.main, s.guiTimers, s.subtitlePointer, notifications});
    // Owned by the wiring and not by the view, so it goes on posting to the notification centre
    // independently of the subtitle widgets.
    s.menuTracking = std::make_unique<MenuTrackingMonitor>(notifications);
    return chrome;
}

std::shared_ptr<LiveSystemAudioTranscriber> QtStartupWiring::makeLivePipeline() {
    Services& s = *services_;
    AppSettings& appSettings = settings();
    // Puts the live chain together: the capture factory supplies the sound, and the transcriber
    // factory gets the recogniser's own queue and timers, so recognition is not scheduled on the
    // GUI thread. The settings reference is captured because the store stays in place once
    // created.
    return LiveSystemAudioTranscriber::make(
        nullptr,
        LiveSystemAudioTranscriber::Environment{
            .mainExecutor = s.main,
            .mainTimers = s.guiTimers,
            .clock = SystemClock::shared(),
            .settings =
                [&appSettings] {
                    // Read anew at each call and passed by position, in the order recognition
                    // option, recording, lossless audio, session diagnostics, recogniser
                    // diagnostics. Several neighbours are plain switches, so exchanging two of
                    // them might still compile.
                    return LiveSystemAudioTranscriber::Settings{appSettings.selectedRecognitionOptionID.get(),
                                                                appSettings.recordWhileCaptioning.get(),
                                                                appSettings.recordLosslessAudio.get(),
                                                                appSettings.sessionDiagnosticsEnabled.get(),
                                                                appSettings.recogniserDiagnosticsMode.get()};
                },
            .makeTranscriber = LiveSystemAudioTranscriber::speechAnalyzerFactory(
                {s.recogniserTasks, s.recogniserTimers, SystemClock::shared(), s.speech,
                 s.runtimeEvent}),
            .makeCaptureBackend = s.captureBackends,
            .latchSystemAudioGranted =
                [] {
                    // Stores the grant under the system-audio key and in the matching member
                    // together. The member and the key have to name the same permission, or the
                    // state shown and the state saved would part.
                    PermissionsManager::shared().latch(&PermissionsManager::systemAudio,
                                                       PermissionsManager::systemAudioKey,
                                                       PermissionsManager::Status::granted);
                },
            .runtimeEvent = s.runtimeEvent,
            .recordingCatalog = RecordingCatalog::shared(),
            .recorderEvent = s.runtimeEvent,
            .prepareSystemAudioWhileIdle = true,
        });
}

std::unique_ptr<SessionDiagnosticsRecorder> QtStartupWiring::makeDiagnosticsRecorder() {
    Services& s = *services_;
    // The recorder is handed over to the session store, but the performance sampler it uses is
    // lent and stays in Services. The transcript paths are worked out per recording id through the
    // catalog, so the recorder does not need to know the folder layout.
    return std::make_unique<SessionDiagnosticsRecorder>(SessionDiagnosticsRecorder::Environment{
        .clock = SystemClock::shared(),
        .settings = settings(),
        .appSupportBase = LumenvalePaths::appSupportBase(),
        .notifications = NotificationCenter::shared(),
        .runtimeEvent = s.runtimeEvent,
        .makeUuid = Uuid::random,
        .perfSampler = *s.perfSampler,
        .windowVisible = DiagnosticsRunContext::windowVisibilityLookup(s.windowSystem),
        .sourceTranscriptPath = [](const Uuid& id) { return RecordingCatalog::shared().paths().transcriptURL(id); },
        .bilingualTranscriptPath =
            [](const Uuid& id) { return RecordingCatalog::shared().paths().bilingualTranscriptURL(id); },
    });
}

LiveTranscriptStore& QtStartupWiring::makeLiveTranscriptStore(SubtitleChromeState& chrome) {
    Services& s = *services_;
    AppSettings& appSettings = settings();
    NotificationCenter& notifications = NotificationCenter::shared();
    // The pipeline and the recorder are built before the store's environment and moved into it,
    // which leaves both locals empty. From then on the store is their owner and the way to reach
    // them.
    auto pipeline = makeLivePipeline();
    auto recorder = makeDiagnosticsRecorder();
    LiveTranscriptStore& store = LiveTranscriptStore::createShared(LiveTranscriptStore::Environment{
        .mainExecutor = s.main,
        .timers = s.guiTimers,
        .clock = SystemClock::shared(),
        .settings = appSettings,
        .permissions = PermissionsManager::shared(),
        .liveTranscriber = std::move(pipeline),
        .captionDisplay = s.captionDisplay,
        .recordingCatalog = RecordingCatalog::shared(),
        .scheduleRefinement =
            [&refinement = *s.refinement](std::optional<HistoryRefinementService::Request> request) {
                // A session may end without anything to refine; an empty request is dropped here
                // so that the refinement service always receives a real one from this path.
                if (request) refinement.schedule(*request);
            },
        .notifications = notifications,
        .runtimeEvent = s.runtimeEvent,
        .makeTranslator = [&make = s.makeTranslator] { return make(ThreadPool::shared()); },
        .diagnosticsRecorder = std::move(recorder),
        .idleMemorySentinel = *s.idleMemorySentinel,
        .releaseIdleResources =
            [&s] {
                // Cleans up after the session first and then reports the end of work, the same
                // pairing the refinement service uses. The idle release then asks
                // isLiveSessionRunning for itself.
                s.resourceCleanup.releaseIdleResources();
                IdleResourceRelease::shared().workEnded();
            },
        .isWindowVisible = DiagnosticsRunContext::windowVisibilityLookup(s.windowSystem),
        .isSubtitleChromePresented = [&chrome] { return chrome.isPresented.get(); },
    });
    // From here on the shell's store callback returns a real object; before this line it returned
    // null. The wiring only borrows it, as the shared instance belongs to its own class.
    s.store = &store;
    // Settings that could not be read were kept aside: the subtitle window says so until the next session.
    if (auto notice = s.defaults.unreadableNotice()) store.showError(*notice);
    // A change that cannot be saved is said where the person is looking, not only in the journal.
    s.defaults.onSaveRefused = [&main = s.main, &store](const std::string& text) {
        // The message is copied and posted, so the error is shown in a later turn of the GUI
        // thread and not inside the save that was refused. Showing it directly could run interface
        // code from within the defaults store.
        main.post([&store, text] { store.showError(text); });
    };
    return store;
}

void QtStartupWiring::makeMenuBridge(LiveTranscriptStore& store) {
    Services& s = *services_;
    // Needs the controller, because the presenter is taken from it at once and not through a
    // callback. The commands on captions go to the session store passed in, the same one the shell
    // and the toolbar use.
    s.bridge = &MenuBridge::createShared({
        .settings = settings(),
        .clipboard = QtClipboard::shared(),
        .notifications = NotificationCenter::shared(),
        .presenter = s.delegate->presenter(),
        .visibleSegments = [&store] { return store.visibleSourceSegments(); },
        .clearLive = [&store] { store.clearLive(); },
        .keyWindowTitle =
            []() -> std::optional<std::string> {
                // Qt reports only this program's windows, so null means the focus is elsewhere or
                // nowhere. That case is returned as an empty optional, which keeps it apart from
                // an active window whose title is empty.
                const QWidget* key = QApplication::activeWindow();
                if (key == nullptr) return std::nullopt;
                return key->windowTitle().toStdString();
            },
    });
}

QWidget* QtStartupWiring::makeSubtitleView(SubtitleChromeState& chrome, LiveTranscriptStore& store) {
    Services& s = *services_;
    AppSettings& appSettings = settings();
    NotificationCenter& notifications = NotificationCenter::shared();
    Executor& main = s.main;
    // Made before the view because the toolbar callback captures a reference to it. It stays in
    // Services, so it does not depend on when the toolbar widget is built or goes away.
    s.toolbarState = std::make_unique<SubtitleToolbarState>(store);
    SubtitleToolbarState& toolbarState = *s.toolbarState;
    return new SubtitleView({
        .root =
            {
                .mainExecutor = main,
                .timers = s.guiTimers,
                .notifications = notifications,
                .windowSystem = s.windowSystem,
                .chrome = chrome,
                .windowSettings = SubtitleWindowSettingsStore::shared(),
                .isFullScreen = {},
                .validateRecognitionSelection = [&appSettings] { appSettings.validateRecognitionSelection(); },
                // The device list asks the sound server: off the GUI thread, stored back on it.
                .refreshInputDevices =
                    [&main, &store] {
                        // The work makes two hops: the query blocks a pool thread, then the list
                        // is moved into a job for the GUI executor. Both jobs hold references to
                        // the executor and the store, so these must still exist when a slow sound
                        // server finally answers.
                        ThreadPool::shared().post([&main, &store] {
                            auto devices = AudioInputDevices::inputDevices();
                            main.post([&store, devices = std::move(devices)]() mutable {
                                store.setInputDevices(std::move(devices));
                            });
                        });
                    },
                .stopListeningForDisappear =
                    [&store] { store.stopListening(LiveSessionControlTrigger::subtitleViewDisappear()); },
            },
        .captionSettings = SubtitleCaptionSettingsStore::shared(),
        .captionDisplay = s.captionDisplay,
        .clock = SystemClock::shared(),
        .makeToolbar =
            [&main, &notifications, &appSettings, &store, &toolbarState](SubtitleRootState& root) -> QWidget* {
                // Fetched when the toolbar is built and then captured by reference in its actions.
                // makeSubtitleRootView() has created the bridge by that time; building a toolbar
                // without that step would ask for a shared bridge that was not set up.
                MenuBridge& bridge = MenuBridge::shared();
                return new SubtitleToolbar({
                    .mainExecutor = main,
                    .notifications = notifications,
                    .toolbarState = toolbarState,
                    .toolbarSettings = SubtitleToolbarSettingsStore::shared(),
                    .appSettings = appSettings,
                    .rootState = root,
                    .actions =
                        {
                            .toggleListening = [&store](const auto& trigger) { store.toggleListening(trigger); },
                            .selectSource = [&store](const AudioSource& source) { store.selectSource(source); },
                            .selectRecognitionOption =
                                [&store](const std::string& id) { store.selectRecognitionOption(id); },
                            .setTranslationBackend =
                                [&store](const std::string& backend) { store.setTranslationBackend(backend); },
                            .setTranslationTarget =
                                [&store](const std::string& target) { store.setTranslationTarget(target); },
                            .settings = appSettings,
                            .copyBilingualSubtitles = [&bridge] { bridge.copyBilingualSubtitles(); },
                            .copyAllSubtitles = [&bridge] { bridge.copyAllSubtitles(); },
                            .clearSubtitles = [&bridge] { bridge.clearSubtitles(); },
                            .toggleHistory = [&bridge] { bridge.toggleHistory(); },
                            .toggleSettings = [&bridge] { bridge.toggleSettings(); },
                        },
                });
            },
        .retryIncompleteTranslations = [&store] { store.retryIncompleteTranslations(); },
        .captionFollowRecorder = LiveCaptionFollowEventRecorder::make(store, SystemClock::shared()),
        .reduceMotion = new QtGnomeReduceMotionPreference(QCoreApplication::instance()),
        .startListening = [&store] { store.toggleListening(LiveSessionControlTrigger::toolbarPill()); },
    });
}

// --- The history window ---

QWidget* QtStartupWiring::makeHistoryRootView() {
    Services& s = *services_;
    // Creates the event log and the model first, because the view below takes a reference to the
    // model. The title-bar preference is likewise stored before its raw pointer is passed on.
    makeHistoryModel();
    s.historyTitleBarPreference = std::make_unique<QtGnomeTitleBarDoubleClickPreference>();
    return new HistoryWindowView({
        .view = *s.history,
        .makeDetail = [this](const HistoryItem& row, HistoryWindowModel& view, QWidget* parent) -> QWidget* {
            // Called by the window for a chosen row. The wiring supplies the services and the
            // window supplies the row, the model and the parent widget, so the window itself needs
            // no knowledge of players, catalogs or imports.
            return makeHistoryDetailView(row, view, parent);
        },
        .showSubtitleWindow = [this] { if (delegate() != nullptr) delegate()->showSubtitleWindow(); },
        .titleBarPreference = s.historyTitleBarPreference.get(),
        .liveRowRenders = &s.captionDisplay.historySidebarLiveRowRenders,
        .transcriptionProgress = &FileTranscriptionProgress::shared(),
        .ticker = &s.historyTicker,
    });
}

void QtStartupWiring::makeHistoryModel() {
    Services& s = *services_;
    // Must come before the model, which keeps to this log by reference. Events can go two ways: to
    // the runtime log through the sink, and to the live session's diagnostics through the store.
    s.historyEvents = std::make_unique<HistoryEventLog>(HistoryEventLog::Environment{
        .fileEvent = s.runtimeEvent,
        // The subtitle window, built first, made the session store.
        .recordHistoryRuntimeEvent =
            [](std::string_view name, const nlohmann::json& fields) {
                // Uses shared(), which expects the session store to exist. The name is copied into
                // a string because the argument is a view, and the JSON fields are converted to
                // the diagnostics form.
                LiveTranscriptStore::shared().recordHistoryRuntimeEvent(std::string(name),
                                                                        diagnosticsFieldMap(fields));
            },
        .playbackDiagnosticsEnabled = [this] { return settings().historyPlaybackDiagnosticsEnabled.get(); },
    });
    // The model reads through the two-thread history pool and sends its results to the GUI
    // executor it is given. Commands that leave the window, such as importing or opening the
    // settings, are callbacks, and the import ones refer to the coordinator made with the
    // settings.
    s.history = std::make_unique<HistoryWindowModel>(HistoryWindowModel::Environment{
        .mainExecutor = s.main,
        .worker = s.historyReads,
        .timers = s.guiTimers,
        .clock = SystemClock::shared(),
        .catalog = RecordingCatalog::shared(),
        .notifications = NotificationCenter::shared(),
        .defaults = s.defaults,
        .events = *s.historyEvents,
        .workspace = QtDesktopOpener::shared(),
        .isListening = [] { return LiveTranscriptStore::shared().isListening.get(); },
        .openSettings = [this] { if (delegate() != nullptr) delegate()->showSettingsWindow(); },
        .importAudio = [&imports = *s.imports] { imports.importAudio(); },
        .transcribeAgain =
            [&imports = *s.imports](const Uuid& id, const std::string& audioPath) {
                // The coordinator's answer is passed back to the caller, as the row and the detail
                // view both offer this command and need its result.
                return imports.transcribeAgain(id, audioPath);
            },
        .cancelTranscription = [&imports = *s.imports](const Uuid& id) { return imports.cancelTranscription(id); },
    });
}

QWidget* QtStartupWiring::makeHistoryDetailView(const HistoryItem& row, HistoryWindowModel& view, QWidget* parent) {
    Services& s = *services_;
    // The detail view gets the services in nested groups: `detail` for loading and playback, and
    // the rest for the view around it. The sets of running and failed transcriptions are pointers
    // into the import coordinator, so the view follows their changes without being sent copies.
    // That coordinator therefore has to outlive the view.
    return new HistoryDetailView(
        {
            .detail =
                {
                    .mainExecutor = s.main,
                    .timers = s.guiTimers,
                    .clock = SystemClock::shared(),
                    .outputs = PulseAudioOutput::factory(),
                    .worker = s.historyReads,
                    .catalog = RecordingCatalog::shared(),
                    .notifications = NotificationCenter::shared(),
                    .events = *s.historyEvents,
                    .transcribingIDs = &s.imports->transcribingIDs(),
                    .failedTranscriptionIDs = &s.imports->failedTranscriptionIDs(),
                    .installKeyMonitor = &HistorySpaceKeyFilter::install,
                    .filePanel = &s.filePanel,
                    .wordStatsCache = &HistoryWordStatsMemoryCache::shared(),
                    .transcriptionProgress = &FileTranscriptionProgress::shared(),
                    .cancelTranscription = [&imports = *s.imports](const Uuid& id) { imports.cancelTranscription(id); },
                    .transcribeAgain =
                        [&imports = *s.imports](const Uuid& id, const std::string& audioPath) {
                            return imports.transcribeAgain(id, audioPath);
                        },
                },
            .view = view,
            .ticker = s.historyTicker,
            // Made when a row is chosen, long after the subtitle view created the session store.
            .makeTranscriptContent =
                [&s](HistoryDetail& detail, QWidget* area) -> QWidget* {
                // The transcript is given the audio object of the detail it belongs to, so playing
                // from a line and playing from the detail's own controls act on one player. The
                // translation backend is a callback and follows a later change of the settings.
                return HistoryTranscriptContent::forDetail(
                    detail,
                    {
                        .model = {.mainExecutor = s.main,
                                  .clock = SystemClock::shared(),
                                  .events = *s.historyEvents,
                                  .audio = detail.audio(),
                                  .translationBackend =
                                      [] { return AppSettings::shared().translationBackend.get(); }},
                        .timers = s.guiTimers,
                        .live = &LiveTranscriptStore::shared(),
                        .captionDisplay = &s.captionDisplay,
                        .settings = &AppSettings::shared(),
                    },
                    area);
            },
            .makeWordStatsPanel =
                [this, &s](HistoryDetail& detail, QWidget* area) -> QWidget* {
                (void)settings();  // the vocabulary preferences are made with the settings
                // Process-lived, like the store it writes: a mark commits although its panel has gone.
                if (s.masteredMarks == nullptr) {
                    // Created by the first statistics panel and reused by the later ones. A panel
                    // gets a reference, so closing it leaves marks that are still waiting with the
                    // committer.
                    s.masteredMarks =
                        std::make_unique<HistoryMasteredMarkCommitter>(s.guiTimers, VocabularyStore::shared());
                }
                // The panel is built from shared parts plus the history ticker, the same ticker
                // the window and the detail view use, so their animation and refreshes keep one
                // rhythm.
                return HistoryWordStatsPanel::forDetail(
                    detail,
                    {
                        .mainExecutor = s.main,
                        .timers = s.guiTimers,
                        .clock = SystemClock::shared(),
                        .store = VocabularyStore::shared(),
                        .preferences = VocabularyPreferences::shared(),
                        .committer = *s.masteredMarks,
                        .pronunciation = {.mainExecutor = s.main,
                                          .worker = ThreadPool::shared(),
                                          .fetcher = HistoryPronunciationAudioPlayer::sharedFetcher(),
                                          .makeOutput = PulseAudioOutput::factory(),
                                          .alert = QtAlertSound::shared()},
                        .opener = QtDesktopOpener::shared(),
                    },
                    s.historyTicker, area);
            },
        },
        row, parent);
}

void QtStartupWiring::applyHistoryFirstShowFrame(WindowSystem::Window& window) {
    Services& s = *services_;
    ApplicationController* app = delegate();
    // The step is called with a window handle, and the comparison by address picks out the History
    // window; others keep their frame. It also returns when the controller or its History window
    // does not exist yet, which protects the dereference on the next line.
    if (app == nullptr || app->historyWindow() == nullptr || &app->historyWindow()->handle() != &window) return;
    // The model is tested before it is asked, so a step that replaced the History view, and thus
    // made no model, is treated like an empty history.
    QtHistoryWindowLayout::applyFirstShowFrame(*app->historyWindow(), s.history != nullptr && s.history->hasRecordings());
}

// --- The settings window ---

QWidget* QtStartupWiring::makeSettingsRootView() {
    Services& s = *services_;
    // Prefers the store this wiring created and falls back to the shared one, which covers a
    // replaced subtitle step that left s.store null. The session object is kept in Services
    // because the panes receive a reference to it.
    s.settingsSession = std::make_unique<LiveTranscriptStoreSettingsSession>(
        s.store != nullptr ? *s.store : LiveTranscriptStore::shared());
    auto* application = qobject_cast<LumenvaleApplication*>(qApp);
    // Gathers what the panes share, so that a new pane can be given its services from one place.
    // The call of settings() comes first in the list and creates the permissions and vocabulary
    // preferences if they are missing; the shared() calls further down rely on that.
    const SettingsPaneServices panes{
        .settings = settings(),
        .mainExecutor = s.main,
        .worker = ThreadPool::shared(),
        .timers = s.guiTimers,
        .clock = SystemClock::shared(),
        .notifications = NotificationCenter::shared(),
        .permissions = PermissionsManager::shared(),
        .live = *s.settingsSession,
        .catalog = RecordingCatalog::shared(),
        .vocabulary = VocabularyStore::shared(),
        .vocabularyPreferences = VocabularyPreferences::shared(),
        .translationPlatform = ApertiumTranslationPlatform::shared(),
        .opener = QtDesktopOpener::shared(),
        .clipboard = QtClipboard::shared(),
        .compositor = s.compositor,
        .colorSampler = QtScreenColorSampler::shared(),
        .eventHook = application != nullptr ? application->eventHook() : s.detachedEventHook,
        .runtimeEvent = s.runtimeEvent,
        .checkForUpdates = [] { SoftwareUpdateController::shared().checkForUpdates(); },
    };
    // The presenter comes straight from the controller, so the settings window can be built only
    // after launch() has created it.
    return new SettingsView({
        .mainExecutor = s.main,
        .notifications = NotificationCenter::shared(),
        .presenter = s.delegate->presenter(),
        .panes = standardSettingsPanes(panes),
    });
}

// --- The launch: the steps above in the order the delegate runs them ---

void QtStartupWiring::plugStartupSteps() {
    // A reference, not a copy: plugging changes the set in Services that launch() passes to the
    // controller afterwards.
    ApplicationController::Collaborators& steps = services_->collaborators;
    plug(steps.startScreenshotObserver, [this] { startScreenshotObserver(); });
    // Made whether or not the steps are replaced, since shell() dereferences it after launch().
    // The callbacks below keep a reference to this object, which is why it is created once here
    // and then stays in Services.
    LumenvaleShell& shell = makeShell();
    plug(steps.buildMainMenu, [&shell] { shell.buildMainMenu(); });
    plug(steps.buildTrayItem, [&shell] { shell.buildTrayItem(); });
    plug(steps.makeSubtitleRootView, [this] { return makeSubtitleRootView(); });
    plug(steps.makeHistoryRootView, [this] { return makeHistoryRootView(); });
    // Called by the controller with a window handle; which window it is gets sorted out in
    // applyHistoryFirstShowFrame().
    plug(steps.applyHistoryFirstShowFrame, [this](WindowSystem::Window& window) { applyHistoryFirstShowFrame(window); });
    plug(steps.makeSettingsRootView, [this] { return makeSettingsRootView(); });
    // Goes to the shared session store, so this step has to run after the subtitle view has been
    // made, unless that step was replaced by one that creates the store.
    plug(steps.startResidentMemorySentinel, [](const std::string& reason) {
        LiveTranscriptStore::shared().startResidentMemorySentinel(reason);
    });
    // The reason text is ignored. Closing the subtitle window is the event the shell's lifecycle
    // is told about, and stopping the session is left to it.
    plug(steps.stopListening, [&shell](const std::string&) { shell.lifecycle().subtitleWindowCloseRequested(); });
    plug(steps.hasStatusIcon, [&shell] { return shell.hasStatusIcon(); });
    plug(steps.offerStatusMenu, [&shell](QWidget& window) { shell.offerStatusMenuWithoutIcon(window); });
    // Quitting takes the same path as the menu item. The tag is empty because terminate does not
    // need one; tags choose among windows for showWindow.
    plug(steps.quit, [&shell] { shell.perform(LumenvaleMenuAction::terminate, std::nullopt); });
    plug(steps.applicationWillTerminate, [&shell] { shell.lifecycle().handleApplicationWillTerminate(); });
}

ApplicationController& QtStartupWiring::launch() {
    Services& s = *services_;
    // Comes before the controller is constructed, because the controller is given the
    // collaborators at that point and a slot filled afterwards might not reach it.
    plugStartupSteps();
    // Assigned to Services before its launch is started, since the steps look the controller up
    // again through delegate() and s.delegate. The start-up services are captured as a raw
    // pointer: the constructor made them and Services keeps them.
    s.delegate = std::make_unique<ApplicationController>(
        ApplicationController::Environment{
            .windowSystem = s.windowSystem,
            .mainExecutor = s.main,
            .worker = ThreadPool::shared(),
            .notifications = NotificationCenter::shared(),
            .appSupportBase = LumenvalePaths::appSupportBase(),
            .prepareStartupServices = [startup = s.startup.get()] { return startup->prepare(); },
            .settings = [this]() -> AppSettings& { return settings(); },
            .bootstrapPermissions = [] { PermissionsManager::shared().bootstrap(); },
        },
        s.collaborators);
    // Made with the delegate, so the scheduled update checks run from launch on.
    QtSoftwareUpdate::createSharedController(s.main, ThreadPool::shared(), s.guiTimers, QtDesktopOpener::shared());
    // The launch is a coroutine on the GUI executor. This function returns the controller without
    // waiting for it, so a caller must not assume that windows, settings or the session store
    // exist yet.
    spawn(s.main, s.delegate->launch());
    return *s.delegate;
}

// Gives out the live set for replacing steps between construction and launch(). A slot filled here
// wins over the production step.
ApplicationController::Collaborators& QtStartupWiring::collaborators() { return services_->collaborators; }

// Null before launch(); callers that can run earlier have to test the result.
ApplicationController* QtStartupWiring::delegate() const { return services_->delegate.get(); }

// Valid after launch(), which makes the shell; before that there is nothing to dereference.
LumenvaleShell& QtStartupWiring::shell() { return *services_->shell; }

// Blocks until pending data is written, in an order that leaves the runtime log for last: the
// defaults store was given the event sink, so an event it reports while flushing still reaches the
// log before the final wait.
void QtStartupWiring::flushBeforeExit() {
    services_->defaults.flush();
    // What a refinement owes is queued on the catalog when it is scheduled: a quit right after a stop keeps it.
    RecordingCatalog::shared().waitUntilQueuedWritten();
    services_->runtimeLog.waitUntilWritten();
}

// Returns a reference into Services, so it must not be kept longer than the wiring. The scheduler
// itself is built on the GUI timers in the constructor.
const CaptionCore::FlushScheduler& QtStartupWiring::captionScheduler() const { return services_->captionScheduler; }

}  // namespace lumenvale
