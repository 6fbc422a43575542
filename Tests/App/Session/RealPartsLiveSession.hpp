#pragma once
// The session store on real parts from end to end: a private sound server with a null sink, the PulseAudio
// capture, the pocketsphinx recogniser, the WAV recorder, apertium English-to-Spanish and the FFmpeg transcode, in a
// temporary application-support base. The store runs on a serial queue standing in for the GUI thread, with
// thread timers and the system clock. The end-to-end store tests and the live benchmarks share it.
#include <algorithm>
#include <any>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/Diagnostics/IdleMemorySentinel.hpp"
#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "App/Preferences/AppSettings.hpp"
#include "App/Preferences/PermissionsManager.hpp"
#include "App/Preferences/SpeechAnalyzerPreheater.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Session/Display/LiveCaptionDisplayStore.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "App/Speech/LiveSystemAudioTranscriber.hpp"
#include "App/Translation/ApertiumTranslator.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Runtime/Executors/ThreadTimerService.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"
#include "Tests/App/Audio/FakeSystemAudioPermissionProber.hpp"
#include "Tests/App/Diagnostics/FakePerfSampler.hpp"
#include "Tests/App/Preferences/FakeMicrophoneAuthorization.hpp"
#include "Tests/App/Preferences/FakeSpeechRecognitionAuthorization.hpp"
#include "Tests/App/Preferences/FakeSystemSettingsOpener.hpp"
#include "Tests/App/Speech/DrainLimitHeldTimers.hpp"
#include "Tests/App/Support/ScopedAppSupportBase.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/ApertiumEnglishSpanish.hpp"

namespace lumenvale::testing {

// Only a hang guard: under sanitizers on a loaded machine the decoder may run many times slower than real time.
inline constexpr auto endToEndHangGuard = std::chrono::seconds(400);

// The words of a text in lower case, letters only: what a caption and the reader's text are compared by.
inline std::set<std::string> endToEndWords(const std::string& text) {
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        std::string clean;
        for (char c : word) {
            if (std::isalpha(static_cast<unsigned char>(c))) clean += static_cast<char>(std::tolower(c));
        }
        if (!clean.empty()) words.insert(clean);
    }
    return words;
}

inline std::size_t endToEndShared(const std::set<std::string>& heard, const std::set<std::string>& said) {
    return static_cast<std::size_t>(
        std::count_if(said.begin(), said.end(), [&](const std::string& word) { return heard.count(word) > 0; }));
}

class RealPartsSentinel final : public IdleMemorySentinel {
public:
    void start(std::optional<std::filesystem::path>, std::string, SnapshotProvider) override {}
    void stop(std::string) override {}
};

class RealPartsPreheater final : public SpeechAnalyzerPreheater {
public:
    void preheatSelectedOptionIfNeeded() override {}
};

// Check `pulse.ready()`, fill `clips` and build() on the store's queue (onMain); shutDown() before it goes.
class RealPartsLiveSession {
public:
    struct Event {
        std::string name;
        nlohmann::json fields;
    };

    // Fills `clips`; why the real parts cannot run on this machine, or nothing when they can.
    std::optional<std::string> missingPart() {
        if (!pulse.ready()) return pulse.error();
        if (englishToSpanishStages().empty()) return "apertium eng-spa is not installed";
        clips = librivoxClips();
        if (clips.empty()) return "the librivox clips are not installed";
        return std::nullopt;
    }

    // Releases the store and drains the pipeline; false when the pipeline did not stop.
    bool shutDown() {
        if (!store) return true;
        onMain([this] {
            subscriptions.clear();
            store.reset();
        });
        // The drain also waits for the capture teardown, so no task outlives the queue.
        TaskHandle<void> drained;
        onMain([this, &drained] { drained = spawn(main, pipeline->finishDrainingAndStop()); });
        const bool stopped = waitFor([&] { return drained.isDone(); });
        onMain([this] {
            pipeline.reset();
            permissions.reset();
            display.reset();
            settings.reset();
            catalog.reset();
        });
        recogniserTasks.close();
        return stopped;
    }

    // Everything the store touches is made on its queue: the settings and the display check their thread.
    void build(const std::function<void(AppSettings&)>& configure = {}) {
        speechAuthorization.status = AuthorizationStatus::authorized;
        microphoneAuthorization.status = AuthorizationStatus::authorized;
        catalog = std::make_unique<RecordingCatalog>(
            RecordingCatalog::Environment{LumenvalePaths::appSupportBase(), notifications, sink(), {}});
        settings = std::make_unique<AppSettings>(
            AppSettings::Environment{defaults, windowSystem, loginItem, preheater,
                                     [](std::string_view, const nlohmann::json&, bool, std::source_location) {}});
        settings->translationBackend = std::string(TranslationSupport::apertiumBackendName);
        settings->translationTargetLanguage = std::string("es");
        settings->recordWhileCaptioning = true;
        settings->recordLosslessAudio = false;
        settings->diagnosticsLevel = DiagnosticsLevel::standard;
        if (configure) configure(*settings);
        permissions = std::make_unique<PermissionsManager>(PermissionsManager::Environment{
            defaults, main, speechAuthorization, microphoneAuthorization, prober, opener});
        display = std::make_unique<LiveCaptionDisplayStore>(SystemClock::shared(), notifications);
        pipeline = LiveSystemAudioTranscriber::make(
            nullptr, LiveSystemAudioTranscriber::Environment{
                         .mainExecutor = main,
                         .mainTimers = timers,
                         .clock = SystemClock::shared(),
                         .settings =
                             [this] {
                                 return LiveSystemAudioTranscriber::Settings{
                                     settings->selectedRecognitionOptionID.get(), settings->recordWhileCaptioning.get(),
                                     settings->recordLosslessAudio.get(), settings->sessionDiagnosticsEnabled.get(),
                                     settings->recogniserDiagnosticsMode.get()};
                             },
                         .makeTranscriber = LiveSystemAudioTranscriber::speechAnalyzerFactory(
                             {recogniserTasks, recogniserTimers, SystemClock::shared(),
                              PocketSphinxSpeechBackend::shared(), sink()}),
                         .makeCaptureBackend = PulseAudioCaptureBackend::factory(),
                         .latchSystemAudioGranted = [] {},
                         .runtimeEvent = sink(),
                         .recordingCatalog = *catalog,
                         .recorderEvent = sink(),
                     });
        auto recorder = std::make_unique<SessionDiagnosticsRecorder>(SessionDiagnosticsRecorder::Environment{
            SystemClock::shared(), *settings, LumenvalePaths::appSupportBase(), notifications, sink(), Uuid::random,
            sampler, DiagnosticsRunContext::windowVisibilityLookup(windowSystem),
            [this](const Uuid& id) { return catalog->paths().transcriptURL(id); },
            [this](const Uuid& id) { return catalog->paths().bilingualTranscriptURL(id); }});
        store = std::make_unique<LiveTranscriptStore>(LiveTranscriptStore::Environment{
            .mainExecutor = main,
            .timers = timers,
            .clock = SystemClock::shared(),
            .settings = *settings,
            .permissions = *permissions,
            .liveTranscriber = pipeline,
            .captionDisplay = *display,
            .recordingCatalog = *catalog,
            .scheduleRefinement =
                [this](std::optional<HistoryRefinementRequest> request) { scheduleRefinement(std::move(request)); },
            .notifications = notifications,
            .runtimeEvent = sink(),
            .makeTranslator =
                [] { return ApertiumTranslator::make(ThreadPool::shared(), ApertiumTranslationPlatform::shared()); },
            .diagnosticsRecorder = std::move(recorder),
            .idleMemorySentinel = sentinel,
            .releaseIdleResources = releaseIdleResources,
        });
        phases.push_back(store->sessionPhase.get());
        subscriptions.push_back(store->sessionPhase.subscribe([this](const LiveSessionPhase& phase) {
            std::lock_guard lock(mutex);
            phases.push_back(phase);
        }));
        subscriptions.push_back(display->frame.subscribe([this](const LiveCaptionDisplayFrame& frame) {
            std::lock_guard lock(mutex);
            frames.push_back(frame);
        }));
        subscriptions.push_back(
            notifications.addObserver(std::string(recordingTranscriptDidUpdate), [this](const std::any&) {
                std::lock_guard lock(mutex);
                ++transcriptUpdates;
            }));
    }

    void onMain(const std::function<void()>& work) { main.sync(work); }

    // Polls `done` until it holds; false past the hang guard.
    template <class F>
    static bool waitFor(F done) {
        const auto deadline = std::chrono::steady_clock::now() + endToEndHangGuard;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    RuntimeEventSink sink() {
        return [this](std::string_view name, const nlohmann::json& fields, bool, std::source_location) {
            std::lock_guard lock(mutex);
            events.push_back({std::string(name), fields});
        };
    }

    std::optional<nlohmann::json> eventFields(std::string_view name) {
        std::lock_guard lock(mutex);
        for (const auto& event : events) {
            if (event.name == name) return event.fields;
        }
        return std::nullopt;
    }

    LiveSessionPhase phase() {
        LiveSessionPhase now = LiveSessionPhase::idle;
        onMain([&] { now = store->sessionPhase.get(); });
        return now;
    }

    std::vector<CaptionSegment> committed() {
        std::vector<CaptionSegment> segments;
        onMain([&] { segments = store->core().committedSegments.get().toVector(); });
        return segments;
    }

    // The clips from `first` on as one stretch of speech: a little quiet before, `pauseSamples` of quiet between
    // two clips and `trailingSamples` (a second unless told) after the last.
    std::vector<float> spokenClips(std::size_t first, std::size_t count, std::size_t pauseSamples,
                                   std::size_t trailingSamples = 16000) const {
        std::vector<float> samples(4800, 0.0f);
        for (std::size_t index = first; index < first + count; ++index) {
            if (index > first) samples.insert(samples.end(), pauseSamples, 0.0f);
            for (const auto sample : withoutQuietEnds(clips[index].samples)) {
                samples.push_back(sample / 32768.0f);
            }
        }
        samples.insert(samples.end(), trailingSamples, 0.0f);
        return samples;
    }

    // Whether a committed row with at least three of the words said carries Spanish.
    bool translatedRowSays(const std::set<std::string>& said) {
        const auto segments = committed();
        return std::any_of(segments.begin(), segments.end(), [&](const CaptionSegment& segment) {
            return segment.translatedText && !segment.translatedText->empty() &&
                   endToEndShared(endToEndWords(segment.sourceText), said) >= 3;
        });
    }

    std::set<std::string> committedWords() {
        std::string text;
        for (const auto& segment : committed()) text += segment.sourceText + " ";
        return endToEndWords(text);
    }

    PulseAudioTestServer pulse;
    ScopedAppSupportBase base;
    std::vector<LibrivoxClip> clips;
    SerialQueue main{"EndToEnd.Main"};
    ThreadTimerService timers{main};
    SerialQueue recogniserTasks{"EndToEnd.Recogniser"};
    // However slow the machine, the recogniser's drain at stop delivers everything it was given.
    DrainLimitHeldTimers recogniserTimers{recogniserTasks};
    NotificationCenter notifications;
    InMemoryDefaultsStore defaults;
    FakeWindowSystem windowSystem;
    FakeLoginItemService loginItem;
    RealPartsPreheater preheater;
    FakeSpeechRecognitionAuthorization speechAuthorization;
    FakeMicrophoneAuthorization microphoneAuthorization;
    FakeSystemAudioPermissionProber prober;
    FakeSystemSettingsOpener opener;
    FakePerfSampler sampler;
    RealPartsSentinel sentinel;
    // What the store runs once a stop is done (the program hands the allocator's free memory back); set before build.
    std::function<void()> releaseIdleResources = [] {};
    // What the store does with the refinement request a stop makes; may be set after build, before a start.
    std::function<void(std::optional<HistoryRefinementRequest>)> scheduleRefinement =
        [](std::optional<HistoryRefinementRequest>) {};
    std::unique_ptr<RecordingCatalog> catalog;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<PermissionsManager> permissions;
    std::unique_ptr<LiveCaptionDisplayStore> display;
    std::shared_ptr<LiveSystemAudioTranscriber> pipeline;
    std::unique_ptr<LiveTranscriptStore> store;
    std::vector<Subscription> subscriptions;

    std::mutex mutex;
    std::vector<LiveSessionPhase> phases;
    std::vector<LiveCaptionDisplayFrame> frames;
    std::vector<Event> events;
    int transcriptUpdates = 0;
};

}  // namespace lumenvale::testing
