/*
 * Builds a live transcript store whose surroundings a test controls, and opens its inner parts for
 * direct calls. The fixture makes the pipeline first and the store over it, with both reporting
 * events to one locked list. Main-executor work runs only when a test pumps it and virtual time
 * moves only when a test advances it, while the catalog and the capture use real threads. Waiting
 * helpers therefore alternate between draining the executor and checking a condition. Teardown
 * goes the other way round: the store, then the pipeline's remaining work, then the pipeline.
 */
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "App/Diagnostics/IdleMemorySentinel.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/PermissionsManager.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Session/LiveTranscriptStoreInternals.hpp"
#include "App/Session/Recognition/LiveRecognitionFeed.hpp"
#include "App/Session/Translation/LiveSessionTranslation.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "App/Translation/ApertiumTranslator.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Tasks/AwaitCompletion.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Platform/Audio/FakeAudioServer.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Platform/Translation/FakeTranslationPlatform.hpp"
#include "Tests/App/Audio/CaptureTestSupport.hpp"
#include "Tests/App/Audio/FakeSystemAudioPermissionProber.hpp"
#include "Tests/App/Diagnostics/FakePerfSampler.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Preferences/FakeMicrophoneAuthorization.hpp"
#include "Tests/App/Preferences/FakeSpeechRecognitionAuthorization.hpp"
#include "Tests/App/Preferences/FakeSystemSettingsOpener.hpp"
#include "Tests/App/Session/ScriptedAnswers.hpp"
#include "Tests/App/Speech/FakeAudioTranscriber.hpp"
#include "Tests/App/Support/ScopedAppSupportBase.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Support/RunToEnd.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {

// Reaches inside the store: the parts' state, and the handlers their wiring calls, driven directly.
class LiveTranscriptStoreTestAccess {
public:
    // Asks the control part directly, so a test can compare its phase with the one the store
    // publishes as sessionPhase.
    static LiveSessionPhase machinePhase(const LiveTranscriptStore& store) {
        return store.in_->control_.machinePhase();
    }
    static bool isStarting(const LiveTranscriptStore& store) { return store.in_->control_.isStarting(); }
    // The stop request's synchronous part: the machine's decision, applied.
    static std::optional<LiveSessionTransition> requestStop(LiveTranscriptStore& store) {
        // The transition may be empty; it is applied either way and then returned, so the test can
        // inspect what was decided.
        auto transition = store.in_->control_.requestStopTransition();
        store.in_->control_.apply(transition);
        return transition;
    }
    // Enters idle directly, without going through a stop request first.
    static void enterIdleAfterStop(LiveTranscriptStore& store) { store.in_->control_.enterIdle(); }
    static void apply(LiveTranscriptStore& store, const std::optional<LiveSessionTransition>& transition) {
        store.in_->control_.apply(transition);
    }
    static void handlePipelineFailure(LiveTranscriptStore& store, const std::string& message) {
        store.in_->handlePipelineFailure(message);
    }
    // Writes the published value alone. The store's own selectSource would also stop and restart a
    // listening session, which a test using this one wants to avoid.
    static void selectSource(LiveTranscriptStore& store, AudioSource source) {
        LiveTranscriptStore::Internals::assign(store.selectedSource, source);
    }
    static void setStatusMessage(LiveTranscriptStore& store, std::string text) {
        LiveTranscriptStore::Internals::assign(store.statusMessage, std::move(text));
    }
    static void setTranslationVisible(LiveTranscriptStore& store, bool visible) {
        LiveTranscriptStore::Internals::assign(store.isTranslationVisible, visible);
    }
    static void startDurationTimer(LiveTranscriptStore& store) { store.in_->startDurationTimer(); }

    // Gives mutable access to the core, for tests that change its state directly. The reference
    // does not keep the core alive, so it must not be used after the store is reset.
    static CaptionCore& core(LiveTranscriptStore& store) { return *store.in_->core_; }
    static bool hasVisibleSourceText(const LiveTranscriptStore& store) {
        return store.in_->recognition_->hasVisibleSourceText();
    }
    static void handleSystemAudioSilent(LiveTranscriptStore& store) {
        store.in_->recognition_->handleSystemAudioSilent();
    }
    static void refreshCaptionDisplay(LiveTranscriptStore& store, std::string_view reason) {
        store.in_->refreshCaptionDisplay(reason);
    }

    static LiveSessionTranslation& translation(LiveTranscriptStore& store) { return *store.in_->translation_; }
    static const LiveTranslationRuntime& translationRuntime(const LiveTranscriptStore& store) {
        return store.in_->translation_->runtime();
    }
    // Feeds one boundary observation to the preview translation by hand, without a recogniser
    // event to cause it.
    static void pumpGhostTranslation(LiveTranscriptStore& store, const BoundaryObservation& observation) {
        store.in_->translation_->pumpPreview(observation);
    }

    static double audioLevel(const LiveTranscriptStore& store) { return store.in_->inactivity_.level(); }
    // Enters through the store's internals rather than the inactivity part that audioLevel reads,
    // so whatever the store does with a level happens as well.
    static void handleAudioLevel(LiveTranscriptStore& store, double level) { store.in_->handleAudioLevel(level); }
    static const LiveAudioInactivityAutoStop& audioInactivityAutoStop(const LiveTranscriptStore& store) {
        return store.in_->inactivity_.autoStop();
    }
    static const std::optional<LiveAudioInactivityAutoStopConfiguration>& sessionAudioInactivityAutoStopConfiguration(
        const LiveTranscriptStore& store) {
        return store.in_->inactivity_.sessionConfiguration();
    }

    // The captions are gathered when this is called, not when the task is awaited, so later
    // commits are not part of what is saved.
    static Task<bool> persistTranscript(LiveTranscriptStore& store) {
        return store.in_->persistence_.persist(store.in_->transcriptCaptions());
    }
    static LiveSessionTranscriptSnapshot exportTranscriptSnapshot(const LiveTranscriptStore& store) {
        return store.in_->exportTranscriptSnapshot();
    }
    static TaskHandle<void> updatePersistedTranscriptIfStopped(LiveTranscriptStore& store) {
        return store.in_->persistence_.updateSavedIfStopped();
    }

    // Returns a task, so the caller has to run it to its end on the main executor before looking
    // at the finished files.
    static Task<void> finishDiagnosticsSnapshot(LiveTranscriptStore& store) {
        return store.in_->diagnostics_.finishSnapshot();
    }
    static SessionDiagnosticsRecorder& recorder(LiveTranscriptStore& store) {
        return store.in_->diagnostics_.recorder();
    }
    static const LiveCaptionPerfCounters& pipelinePerf(const LiveTranscriptStore& store) {
        return store.in_->diagnostics_.perf();
    }
    // Returns a map by value, a picture of the moment, whereas pipelinePerf gives a reference to
    // the counters themselves.
    static std::map<std::string, double> mergedLivePerfStats(const LiveTranscriptStore& store) {
        return store.in_->diagnostics_.mergedLivePerfStats();
    }
    static DiagnosticsFieldMap idleMemorySentinelSnapshot(const LiveTranscriptStore& store) {
        return store.in_->diagnostics_.idleMemorySentinelSnapshot();
    }
};

// An idle-memory sentinel that only records its calls.
class RecordingIdleMemorySentinel final : public IdleMemorySentinel {
public:
    // The entry tells whether a run directory was given, but not which one: reason "idle" is kept
    // as "start(idle, run)" with a directory and as "start(idle)" without.
    void start(std::optional<std::filesystem::path> runDirectory, std::string reason,
               SnapshotProvider snapshotProvider) override {
        calls.push_back("start(" + reason + (runDirectory ? ", run" : "") + ")");
        provider = std::move(snapshotProvider);
    }
    // Leaves the provider in place, so a test can still call the sampler after the watch has
    // ended.
    void stop(std::string reason) override { calls.push_back("stop(" + reason + ")"); }

    std::vector<std::string> calls;
    // The last watch's sampler; a real watch may still call it after the store is gone.
    SnapshotProvider provider;
};

// A recogniser whose start waits until the test answers its gate; an answer of false fails the start.
class HeldAudioTranscriber final : public AudioTranscriber {
public:
    HeldAudioTranscriber(std::string name, std::shared_ptr<testing::FakeAudioTranscriber::Journal> journal)
        : name_(std::move(name)), journal_(std::move(journal)) {}

    // Writes its journal entry before it suspends, so a test can see that the start was reached
    // while the gate is still unanswered.
    Task<void> start(std::string localeIdentifier) override {
        journal_->add(name_ + ".start(" + localeIdentifier + ")");
        // Hands the completion callback to the gate, and the test's answer resumes the coroutine.
        // The lambda captures this, so the transcriber has to stay alive while a start is pending.
        std::function<void(std::function<void(bool)>)> ask = [this](std::function<void(bool)> deliver) {
            gate.ask(std::move(deliver));
        };
        if (!co_await awaitCompletion<bool>(std::move(ask))) throw std::runtime_error("语音识别模型加载失败。");
    }
    // Audio is dropped without being counted. feedAudio watches the newest plain fake, so it
    // cannot be used to wait for audio reaching this one.
    void append(const AudioPCMBuffer&) override {}
    void stop() override { journal_->add(name_ + ".stop"); }
    void reset() override {}
    std::map<std::string, double> perfStats() const override { return {}; }

    // Public so that the test can wait for hasPending and then answer. Answering is what lets the
    // start go on.
    ScriptedAnswers<bool> gate;

private:
    std::string name_;
    std::shared_ptr<testing::FakeAudioTranscriber::Journal> journal_;
};

// A store over the real audio pipeline (fake sound server and recognisers), the real catalog and diagnostics
// recorder in a temporary base, in-memory settings, fake authorizations, a manual main executor and virtual time.
class LiveTranscriptStoreFixture : public ::testing::Test {
protected:
    LiveTranscriptStoreFixture() {
        server->setServerInfo({"speakers", "builtin"});
        // The sink names its monitor, and that name must match a source below for the speakers'
        // sound to be captured.
        server->setSinks({{"speakers", "speakers.monitor", {44100, 2}}});
        server->setSources({{"speakers.monitor", "Monitor of Speakers", {44100, 2}, true},
                            {"builtin", "Built-in Microphone", {48000, 1}}});
        // Both statuses are set before makeSettings builds the permissions manager over these
        // fakes.
        speechAuthorization.status = AuthorizationStatus::authorized;
        microphoneAuthorization.status = AuthorizationStatus::authorized;
        makeSettings();
    }

    // Settings over an empty defaults store, as at a first start (before the store is made).
    void makeSettings() {
        // Released before the defaults are replaced, because both were built over the old store.
        // The new objects have new addresses too, so a transcript store made earlier would be left
        // with references to the old ones.
        permissions.reset();
        settings.reset();
        defaults = std::make_unique<InMemoryDefaultsStore>();
        // The event callback given here does nothing, so what the settings report does not show up
        // in the fixture's event list.
        settings = std::make_unique<AppSettings>(AppSettings::Environment{
            *defaults, windowSystem, loginItem, preheater,
            [](std::string_view, const nlohmann::json&, bool, std::source_location) {}});
        // Translation is off unless a test turns it on: with it on every commit and every stop also translates.
        settings->translationBackend = std::string(TranslationSupport::disabledBackendName);
        permissions = std::make_unique<PermissionsManager>(PermissionsManager::Environment{
            *defaults, main, speechAuthorization, microphoneAuthorization, prober, opener});
    }

    // The body runs before any member is destroyed, so the executor, clock and catalog are still
    // there for the work being drained. The last drain takes whatever releasing the pipeline has
    // posted.
    ~LiveTranscriptStoreFixture() override {
        store.reset();
        main.runUntilIdle();
        // The drain also waits for the capture teardown of an earlier stop, so no task outlives the executor.
        if (pipeline) testing::runToEnd(main, pipeline->finishDrainingAndStop());
        pipeline.reset();
        main.runUntilIdle();
    }

    // The audio pipeline over the fake sound server and recognisers.
    void makePipeline() {
        // Settings are passed as a function, not as values, so a setting changed after the store
        // is made is seen the next time the pipeline asks.
        pipeline = LiveSystemAudioTranscriber::make(
            nullptr, LiveSystemAudioTranscriber::Environment{
                         main, timers, clock, [this] { return pipelineSettings(); },
                         [this](const RecognitionOption& option) -> std::shared_ptr<AudioTranscriber> {
                             // The order of choice is the test's own factory, then a held
                             // recogniser, then a plain fake. The first two leave nextStartError
                             // untouched, so it waits for the next plain fake.
                             if (makeRecogniser) return makeRecogniser(option);
                             if (!heldStarts.empty()) {
                                 // Copied out before the erase, which destroys the vector's own
                                 // pointer.
                                 auto held = heldStarts.front();
                                 heldStarts.erase(heldStarts.begin());
                                 return held;
                             }
                             // Names follow the number of fakes made so far: the first is engine1,
                             // and the one made for a swap after it is engine2. makeAgain does not
                             // empty the list, so numbering goes on across sessions.
                             auto made = std::make_shared<testing::FakeAudioTranscriber>(
                                 "engine" + std::to_string(transcribers.size() + 1), journal);
                             // Taking the error also clears it, so one setting fails one start.
                             made->startError = std::exchange(nextStartError, nullptr);
                             // Listed before the pipeline can start it, so a recogniser whose
                             // start fails is counted as well.
                             transcribers.push_back(made);
                             return made;
                         },
                         server->factory(), [] {}, sink(), catalog, nullptr, recorderOptions});
    }

    // A diagnostics recorder in the temporary base.
    std::unique_ptr<SessionDiagnosticsRecorder> makeRecorder() {
        // Transcript paths are looked up in the catalog by recording id when the recorder asks, so
        // it needs no knowledge of the folder layout.
        return std::make_unique<SessionDiagnosticsRecorder>(SessionDiagnosticsRecorder::Environment{
            clock, *settings, LumenvalePaths::appSupportBase(), notifications, sink(), Uuid::random, sampler,
            DiagnosticsRunContext::windowVisibilityLookup(windowSystem),
            [this](const Uuid& id) { return catalog.paths().transcriptURL(id); },
            [this](const Uuid& id) { return catalog.paths().bilingualTranscriptURL(id); }});
    }

    // Suited to the first store of a test. A second call would replace the pipeline while the old
    // store still exists; makeAgain clears the old pair away first.
    LiveTranscriptStore& make() {
        makePipeline();
        store = std::make_unique<LiveTranscriptStore>(LiveTranscriptStore::Environment{
            main, timers, clock, *settings, *permissions, pipeline, display, catalog,
            [this](std::optional<HistoryRefinementRequest> request) {
                // Empty requests are kept too, so the list shows each call in order and not just
                // those that carry a request.
                refinements.push_back(std::move(request));
            },
            notifications, sink(),
            [this]() -> std::shared_ptr<Translator> {
                // Counts how often the store asks for a translator, so a test can tell a reused
                // one from a new one.
                ++translatorsMade;
                return ApertiumTranslator::make(main, translationPlatform);
            },
            makeRecorder(), sentinel,
            [this] { ++idleResourceReleases; }, DiagnosticsRunContext::windowVisibilityLookup(windowSystem)});
        return *store;
    }

    // A new store and pipeline after the old ones are gone, for a table of sessions in one test.
    LiveTranscriptStore& makeAgain() {
        // Follows the destructor's order and clears the events after the drain, so those of the
        // old session's teardown are gone. Settings, catalog, display, journal, recogniser list
        // and counters carry over; a test that counts recognisers should compare with the size
        // taken after this call.
        store.reset();
        main.runUntilIdle();
        if (pipeline) testing::runToEnd(main, pipeline->finishDrainingAndStop());
        clearEvents();
        return make();
    }

    LiveSystemAudioTranscriber::Settings pipelineSettings() const {
        // The values are matched by position, so their order has to follow the fields of Settings.
        return {settings->selectedRecognitionOptionID.get(), settings->recordWhileCaptioning.get(),
                settings->recordLosslessAudio.get(), settings->sessionDiagnosticsEnabled.get(),
                settings->recogniserDiagnosticsMode.get()};
    }

    RuntimeEventSink sink() {
        return [this](std::string_view name, const nlohmann::json& fields, bool important, std::source_location site) {
            // Capture and catalog threads may report while the test reads, hence the lock. Both
            // lists grow under the same lock, so they hold the same events in the same order.
            std::lock_guard lock(eventsMutex);
            events.push_back({std::string(name), fields, important});
            eventSites.emplace_back(std::string(name), site);
        };
    }

    // Runs the main executor until `done` holds; the catalog and the capture work on their own threads meanwhile.
    template <class F>
    bool runUntil(F done) {
        // The limit is 15 seconds of real time, because the other threads do not follow the
        // virtual clock. Virtual time stands still in here: a condition that depends on a timer
        // needs timers.advance beforehand.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (true) {
            main.runUntilIdle();
            // Checked before the deadline, so a condition that became true during a slow last
            // round still counts.
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            // A short pause lets the other threads work without this loop taking a whole core.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Starts with the given trigger and runs until the session listens.
    void startListening(const LiveSessionControlTrigger& trigger = LiveSessionControlTrigger::toolbarPill()) {
        store->startListening(trigger);
        ASSERT_TRUE(runUntil([&] { return store->sessionPhase.get() == LiveSessionPhase::listening; }));
    }
    // Runs until the store's tracker knows the recording the pipeline made.
    void awaitCurrentRecording() {
        ASSERT_TRUE(runUntil([&] { return store->recordingTracker().hasCurrentRecording(); }));
    }

    // A tenth of a second of tone through the capture, run until the recogniser got it (the recorder gets every
    // buffer first): a session's recording keeps only what audio reached it.
    void feedAudio() {
        // Held recognisers and those from makeRecogniser are not in this list, so a session using
        // only them stops here.
        ASSERT_FALSE(transcribers.empty());
        // Read before the delivery. The capture may hand the buffer on at once, and a count taken
        // later could already include it, leaving the wait below to time out.
        const auto before = transcribers.back()->appendedCount();
        // 4410 frames at 44100 Hz make the 0.1 seconds, in the same stereo format as the speakers'
        // monitor.
        ASSERT_TRUE(server->deliver(testing::sineBuffer(0.5, {44100, 2}, 4410)));
        ASSERT_TRUE(runUntil([&] { return transcribers.back()->appendedCount() > before; }));
    }

    // Returns a copy, so callers can walk through the events without holding the lock while other
    // threads add more.
    std::vector<RecordedRuntimeEvent> eventsSnapshot() {
        std::lock_guard lock(eventsMutex);
        return events;
    }
    // The empty default prefix matches every name. Repeated events stay repeated, which lets tests
    // count them by the size of the result.
    std::vector<std::string> eventNames(std::string_view prefix = "") {
        std::vector<std::string> names;
        for (const auto& event : eventsSnapshot()) {
            if (event.name.starts_with(prefix)) names.push_back(event.name);
        }
        return names;
    }
    // Gives a copy of the earliest match. To look at a later event of the same name, call
    // clearEvents before the step that reports it.
    std::optional<RecordedRuntimeEvent> findEvent(std::string_view name) {
        for (const auto& event : eventsSnapshot()) {
            if (event.name == name) return event;
        }
        return std::nullopt;
    }
    // Empties both lists together, so siteOf cannot return the place of an event that findEvent no
    // longer sees.
    void clearEvents() {
        std::lock_guard lock(eventsMutex);
        events.clear();
        eventSites.clear();
    }
    // Where the first event of this name was reported from.
    std::optional<std::source_location> siteOf(std::string_view name) {
        // The mutex is not recursive, so code holding it must not call eventsSnapshot or the
        // helpers built on it.
        std::lock_guard lock(eventsMutex);
        for (const auto& [eventName, site] : eventSites) {
            if (eventName == name) return site;
        }
        return std::nullopt;
    }

    std::vector<RecordingMetadata> catalogEntries() { return testing::runToEnd(main, catalog.load()); }

    // Every JSON line of a file, in order.
    static std::vector<nlohmann::json> readLines(const std::filesystem::path& file) {
        std::vector<nlohmann::json> lines;
        std::istringstream text(TemporaryFolder::readAll(file));
        for (std::string line; std::getline(text, line);) {
            // Lines that do not parse are skipped, so the size of the result is the number of
            // parsed lines, not of lines in the file.
            if (auto parsed = Json::parse(line)) lines.push_back(*parsed);
        }
        return lines;
    }

    ScopedRecordingLog log;
    // Must stand before the catalog, whose initialiser asks for the application support base.
    // Members are destroyed in reverse order, so it also outlasts the catalog.
    testing::ScopedAppSupportBase base;
    ManualExecutor main;
    VirtualClock clock{1'772'917'440.25};
    // Built over the clock above, so the two have to stay in this order.
    ManualTimerService timers{clock};
    NotificationCenter notifications;
    FakeWindowSystem windowSystem;
    FakeLoginItemService loginItem;
    RecordingPreheater preheater;
    std::unique_ptr<InMemoryDefaultsStore> defaults;
    std::unique_ptr<AppSettings> settings;
    FakeSpeechRecognitionAuthorization speechAuthorization;
    FakeMicrophoneAuthorization microphoneAuthorization;
    FakeSystemAudioPermissionProber prober;
    FakeSystemSettingsOpener opener;
    std::unique_ptr<PermissionsManager> permissions;
    std::shared_ptr<FakeAudioServer> server = FakeAudioServer::make();
    RecordingCatalog catalog{{LumenvalePaths::appSupportBase(), notifications, {}, {}}};
    // One journal serves all the fakes, so calls to different recognisers can be compared in the
    // order they came.
    std::shared_ptr<testing::FakeAudioTranscriber::Journal> journal =
        std::make_shared<testing::FakeAudioTranscriber::Journal>();
    // Grows by one for each plain fake, so the last entry is the newest one made and the one tests
    // send their events to.
    std::vector<std::shared_ptr<testing::FakeAudioTranscriber>> transcribers;
    // Handed out, in order, before any plain recogniser.
    std::vector<std::shared_ptr<HeldAudioTranscriber>> heldStarts;
    // When set, makes every recogniser in place of the fakes above.
    LiveSystemAudioTranscriber::TranscriberFactory makeRecogniser;
    // The start failure of the next plain recogniser.
    std::exception_ptr nextStartError;
    // Also handed to the store, so resetting this pointer frees the pipeline only once the store
    // has let go of it.
    std::shared_ptr<LiveSystemAudioTranscriber> pipeline;
    // The session recorder's options, for a test that makes the disk refuse writes.
    AudioSessionRecorder::Options recorderOptions;
    // The live translator is the platform translator over this fake platform.
    std::shared_ptr<FakeTranslationPlatform> translationPlatform = std::make_shared<FakeTranslationPlatform>();
    int translatorsMade = 0;
    // Belongs to the fixture and not to the store, so it is still the same object after makeAgain,
    // and subscriptions are made on it directly.
    LiveCaptionDisplayStore display{clock, notifications};
    FakePerfSampler sampler;
    RecordingIdleMemorySentinel sentinel;
    int idleResourceReleases = 0;
    std::vector<std::optional<HistoryRefinementRequest>> refinements;
    // Guards the two lists below; tests should read them through the helpers above, which take the
    // lock.
    std::mutex eventsMutex;
    std::vector<RecordedRuntimeEvent> events;
    std::vector<std::pair<std::string, std::source_location>> eventSites;
    // Declared last because it refers to most of what stands above. The destructor resets it by
    // hand, so that its remaining work can still be run.
    std::unique_ptr<LiveTranscriptStore> store;
};

}  // namespace lumenvale
