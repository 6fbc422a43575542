// The session store on real parts from end to end: a private sound server with a null sink, the PulseAudio
// capture, the pocketsphinx recogniser, the WAV recorder, apertium English-to-Spanish and the FFmpeg transcode, in a
// temporary application-support base. The store runs on a serial queue standing in for the GUI thread, with
// thread timers and the system clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "App/AppState/LiveTranscriptStore.hpp"
#include "App/AppState/PermissionsManager.hpp"
#include "App/History/RecordingCatalog.hpp"
#include "App/History/RecordingNotificationNames.hpp"
#include "App/Services/AppleTranslator.hpp"
#include "App/Services/LiveSystemAudioTranscriber.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Json.hpp"
#include "Core/Runtime/NotificationCenter.hpp"
#include "Core/Runtime/SerialQueue.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/ThreadPool.hpp"
#include "Core/Runtime/ThreadTimerService.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Platform/Audio/PulseAudioCaptureBackend.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Tests/App/AppState/AppSettingsTestSupport.hpp"
#include "Tests/App/AppState/FakeMicrophoneAuthorization.hpp"
#include "Tests/App/AppState/FakeSpeechRecognitionAuthorization.hpp"
#include "Tests/App/AppState/FakeSystemAudioPermissionProber.hpp"
#include "Tests/App/AppState/FakeSystemSettingsOpener.hpp"
#include "Tests/App/Services/Diagnostics/FakePerfSampler.hpp"
#include "Tests/App/Services/ScopedAppSupportBase.hpp"
#include "Tests/App/Services/SpeechAnalyzer/DrainLimitHeldTimers.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/ApertiumEnglishSpanish.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// Only a hang guard: under sanitizers on a loaded machine the decoder may run many times slower than real time.
constexpr auto endToEndHangGuard = std::chrono::seconds(400);

// Reduces a text to its distinct words in lower case, keeping letters only, so that recognised
// speech and a printed reference can be compared. "Well, well!" gives the single word "well", and
// a token without letters, such as "12,", gives none.
std::set<std::string> endToEndWords(const std::string& text) {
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

// Counts the distinct words of the reference that were heard. Extra words in the heard text do not
// lower the count, so callers can ask for a minimum instead of an exact transcript.
std::size_t endToEndShared(const std::set<std::string>& heard, const std::set<std::string>& said) {
    return static_cast<std::size_t>(
        std::count_if(said.begin(), said.end(), [&](const std::string& word) { return heard.count(word) > 0; }));
}

// Ignores start and stop, so the store gets the sentinel it requires without any memory snapshots
// being taken during a test.
class EndToEndSentinel final : public IdleMemorySentinel {
public:
    void start(std::optional<fs::path>, std::string, SnapshotProvider) override {}
    void stop(std::string) override {}
};

// Runs the whole session machinery for one test. The test thread plays sound and polls, while the
// store and the objects around it live on the main queue and are reached through onMain. Phases,
// frames, events and transcript updates are gathered by callbacks and read back under the mutex.
class LiveTranscriptStoreEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pulse.ready()) << pulse.error();
        // A missing translator skips the test, while a missing sound server or missing clips fail
        // it. Nothing has been built yet at this point, which TearDown recognises by the empty
        // store.
        if (testing::englishToSpanishStages().empty()) GTEST_SKIP() << "apertium eng-spa is not installed";
        clips = testing::librivoxClips();
        ASSERT_GE(clips.size(), 2u);
        onMain([this] { build(); });
    }

    void TearDown() override {
        // googletest calls TearDown even after SetUp was skipped or failed, and then there is
        // nothing to stop.
        if (!store) return;
        onMain([this] {
            // The subscriptions observe the store's phase and write into the fixture, so they end
            // before the store does.
            subscriptions.clear();
            store.reset();
        });
        // The drain also waits for the capture teardown, so no task outlives the queue.
        TaskHandle<void> drained;
        // The drain is started on the main queue but awaited from the test thread. Waiting inside
        // onMain would block the very queue the drain has to run on.
        onMain([this, &drained] { drained = spawn(main, pipeline->finishDrainingAndStop()); });
        // An expectation and not an assertion, so the objects below are still released on their
        // queue after a time-out.
        EXPECT_TRUE(waitFor([&] { return drained.isDone(); })) << "the pipeline did not stop";
        onMain([this] {
            // The pipeline was given the catalog and reads the settings through a callback, so it
            // has to go before both.
            pipeline.reset();
            permissions.reset();
            display.reset();
            settings.reset();
            catalog.reset();
        });
        // Closed after the pipeline has gone, since the recognisers it makes work on this queue.
        recogniserTasks.close();
    }

    // Everything the store touches is made on its queue: the settings and the display check their thread.
    void build() {
        // Both permissions read as granted before the permissions manager is built on them, so the
        // session can start without a prompt.
        speechAuthorization.status = AuthorizationStatus::authorized;
        microphoneAuthorization.status = AuthorizationStatus::authorized;
        catalog = std::make_unique<RecordingCatalog>(
            RecordingCatalog::Environment{LumenvalePaths::appSupportBase(), notifications, sink(), {}});
        settings = std::make_unique<AppSettings>(AppSettings::Environment{
            defaults, windowSystem, loginItem, preheater,
            [](std::string_view, const nlohmann::json&, bool, std::source_location) {}});
        // Backend and target are chosen to match the translator made below and the
        // English-to-Spanish stages that SetUp looks for. Recording is switched on and lossless
        // audio off, which is what leads to the single M4A file the first test examines.
        settings->translationBackend = std::string(TranslationSupport::appleBackendName);
        settings->translationTargetLanguage = std::string("es");
        settings->recordWhileCaptioning = true;
        settings->recordLosslessAudio = false;
        settings->diagnosticsLevel = DiagnosticsLevel::standard;
        permissions = std::make_unique<PermissionsManager>(PermissionsManager::Environment{
            defaults, main, speechAuthorization, microphoneAuthorization, prober, opener});
        display = std::make_unique<LiveCaptionDisplayStore>(SystemClock::shared(), notifications);
        pipeline = LiveSystemAudioTranscriber::make(
            nullptr,
            LiveSystemAudioTranscriber::Environment{
                .mainExecutor = main,
                .mainTimers = timers,
                .clock = SystemClock::shared(),
                .settings =
                    [this] {
                        // The values are read anew at each call, so a change made after build,
                        // such as the low-latency preset, is seen by the calls that follow it.
                        return LiveSystemAudioTranscriber::Settings{
                            settings->selectedRecognitionOptionID.get(), settings->recordWhileCaptioning.get(),
                            settings->recordLosslessAudio.get(), settings->sessionDiagnosticsEnabled.get(),
                            settings->appleAnalyzerDiagnosticsMode.get()};
                    },
                .makeTranscriber = LiveSystemAudioTranscriber::speechAnalyzerFactory(
                    {recogniserTasks, recogniserTimers, SystemClock::shared(), PocketSphinxSpeechBackend::shared(),
                     sink()}),
                .makeCaptureBackend = PulseAudioCaptureBackend::factory(),
                .latchSystemAudioGranted = [] {},
                .runtimeEvent = sink(),
                .recordingCatalog = *catalog,
                .recorderEvent = sink(),
            });
        // Made before the store, which takes ownership of it. The transcript locations are looked
        // up in the catalog when they are asked for, not now.
        auto recorder = std::make_unique<SessionDiagnosticsRecorder>(SessionDiagnosticsRecorder::Environment{
            SystemClock::shared(), *settings, LumenvalePaths::appSupportBase(), notifications, sink(), Uuid::random,
            sampler, DiagnosticsRunContext::windowVisibilityLookup(windowSystem),
            [this](const Uuid& id) { return catalog->transcriptURL(id); },
            [this](const Uuid& id) { return catalog->bilingualTranscriptURL(id); }});
        // Refinement requests and the release of idle resources are given empty functions, so
        // nothing beyond the session itself runs. The settings, permissions, display and catalog
        // passed here stay owned by the fixture, which is why TearDown resets the store before
        // them.
        store = std::make_unique<LiveTranscriptStore>(LiveTranscriptStore::Environment{
            .mainExecutor = main,
            .timers = timers,
            .clock = SystemClock::shared(),
            .settings = *settings,
            .permissions = *permissions,
            .liveTranscriber = pipeline,
            .captionDisplay = *display,
            .recordingCatalog = *catalog,
            .scheduleRefinement = [](std::optional<HistoryRefinementService::Request>) {},
            .notifications = notifications,
            .runtimeEvent = sink(),
            .makeTranslator = [] { return AppleTranslator::make(ThreadPool::shared()); },
            .diagnosticsRecorder = std::move(recorder),
            .idleMemorySentinel = sentinel,
            .releaseIdleResources = [] {},
        });
        // Records the phase the store starts in, so that the expected sequence can begin with
        // idle. Recording it twice would do no harm, because the test drops equal neighbours.
        phases.push_back(store->sessionPhase.get());
        subscriptions.push_back(store->sessionPhase.subscribe([this](const LiveSessionPhase& phase) {
            std::lock_guard lock(mutex);
            phases.push_back(phase);
        }));
        // Every frame is kept and not just the latest, since the tests ask what was on show at
        // particular moments: while stopping, or before a sentence was committed.
        subscriptions.push_back(display->frame.subscribe([this](const LiveCaptionDisplayFrame& frame) {
            std::lock_guard lock(mutex);
            frames.push_back(frame);
        }));
        subscriptions.push_back(notifications.addObserver(std::string(recordingTranscriptDidUpdate),
                                                          [this](const std::any&) {
                                                              std::lock_guard lock(mutex);
                                                              ++transcriptUpdates;
                                                          }));
    }

    // Returns once the work has run, so the lambdas may capture the caller's locals by reference
    // and the caller can read the results at once.
    void onMain(const std::function<void()>& work) { main.sync(work); }

    template <class F>
    static bool waitFor(F done) {
        // Polls from the test thread, so the queues go on working in the meantime. Each call gets
        // the full limit for itself. The condition is tested before the clock, so one that has
        // come true is accepted even if the limit has passed during the last sleep.
        const auto deadline = std::chrono::steady_clock::now() + endToEndHangGuard;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    RuntimeEventSink sink() {
        // The same kind of sink goes to the catalog, the recogniser, the pipeline, the recorder
        // and the store, which do not all work on one thread, so the list is locked for each
        // event.
        return [this](std::string_view name, const nlohmann::json& fields, bool, std::source_location) {
            std::lock_guard lock(mutex);
            events.push_back({std::string(name), fields, true});
        };
    }

    // Returns a copy of the fields of the first event with this name, or nothing if none has come
    // yet, which lets a wait use it as its condition.
    std::optional<nlohmann::json> eventFields(std::string_view name) {
        std::lock_guard lock(mutex);
        for (const auto& event : events) {
            if (event.name == name) return event.fields;
        }
        return std::nullopt;
    }

    LiveSessionPhase phase() {
        // Just a starting value; the read on the main queue replaces it before onMain returns.
        LiveSessionPhase now = LiveSessionPhase::idle;
        onMain([&] { now = store->sessionPhase.get(); });
        return now;
    }

    std::vector<CaptionSegment> committed() {
        std::vector<CaptionSegment> segments;
        // The copy is made on the main queue, so the caller can walk through it while the store
        // goes on committing.
        onMain([&] { segments = store->core().committedSegments.get().toVector(); });
        return segments;
    }

    // The clips from `first` on as one stretch of speech: a little quiet before, `pauseSamples` of quiet between
    // two clips and a second after the last.
    std::vector<float> spokenClips(std::size_t first, std::size_t count, std::size_t pauseSamples) const {
        // At the 16 kHz with which the result is written, 4800 samples are 0.3 s of quiet.
        std::vector<float> samples(4800, 0.0f);
        for (std::size_t index = first; index < first + count; ++index) {
            // The pause goes in front of every clip but the first, so two clips get one pause
            // between them and none at the end. The clips' own quiet edges are cut off, which
            // leaves pauseSamples in control of the gap.
            if (index > first) samples.insert(samples.end(), pauseSamples, 0.0f);
            for (const auto sample : testing::withoutQuietEnds(clips[index].samples)) {
                // Scales to the range from -1 to 1: a sample of 16384 becomes 0.5 and one of
                // -32768 becomes -1.
                samples.push_back(sample / 32768.0f);
            }
        }
        samples.insert(samples.end(), 16000, 0.0f);
        return samples;
    }

    // Whether a committed row with at least three of the words said carries Spanish.
    bool translatedRowSays(const std::set<std::string>& said) {
        const auto segments = committed();
        // Both conditions must hold for the same row. A row with the right words that still waits
        // for its translation does not count, nor does a translated row of another sentence.
        return std::any_of(segments.begin(), segments.end(), [&](const CaptionSegment& segment) {
            return segment.translatedText && !segment.translatedText->empty() &&
                   endToEndShared(endToEndWords(segment.sourceText), said) >= 3;
        });
    }

    // Plays the clips one at a time, each as a spoken sentence followed by a second of quiet, and waits after each
    // until a committed row with its words carries Spanish: no sentence waits for the next one, or for the stop.
    void speakSentencesOneByOne(std::size_t count) {
        const auto wav = pulse.folder() / "sentence.wav";
        for (std::size_t index = 0; index < count; ++index) {
            testing::writeWav(wav, spokenClips(index, 1, 0), 16000);
            // A failed assertion leaves only this helper, so the calling test still goes on to its
            // own checks.
            ASSERT_TRUE(pulse.play(wav));
            const auto said = endToEndWords(clips[index].reference);
            // The next clip is not played before this one's translation has arrived. A translation
            // that needed the following sentence to set it off would therefore run into the time
            // limit here.
            ASSERT_TRUE(waitFor([&] { return translatedRowSays(said); }))
                << "sentence " << index << " was not translated before the next one: "
                << ::testing::PrintToString(committedWords());
        }
    }

    std::set<std::string> committedWords() {
        std::string text;
        // The space keeps the last word of one segment from running into the first of the next:
        // "one" and "two" would otherwise count as the single word "onetwo".
        for (const auto& segment : committed()) text += segment.sourceText + " ";
        return endToEndWords(text);
    }

    // Members are destroyed in reverse order, so the log, the sound server and the support folder
    // outlast everything declared after them.
    ScopedRecordingLog log;
    testing::PulseAudioTestServer pulse;
    testing::ScopedAppSupportBase base;
    std::vector<testing::LibrivoxClip> clips;
    // Declared before the timers that are bound to it, so it is constructed earlier and destroyed
    // later than they are.
    SerialQueue main{"EndToEnd.Main"};
    ThreadTimerService timers{main};
    SerialQueue recogniserTasks{"EndToEnd.Recogniser"};
    // However slow the machine, the recogniser's drain at stop delivers everything it was given.
    testing::DrainLimitHeldTimers recogniserTimers{recogniserTasks};
    NotificationCenter notifications;
    InMemoryDefaultsStore defaults;
    FakeWindowSystem windowSystem;
    FakeLoginItemService loginItem;
    RecordingPreheater preheater;
    FakeSpeechRecognitionAuthorization speechAuthorization;
    FakeMicrophoneAuthorization microphoneAuthorization;
    FakeSystemAudioPermissionProber prober;
    FakeSystemSettingsOpener opener;
    FakePerfSampler sampler;
    EndToEndSentinel sentinel;
    // Held by pointer because these objects are created and released on the main queue, whereas
    // the fixture itself is constructed and destroyed on the test thread.
    std::unique_ptr<RecordingCatalog> catalog;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<PermissionsManager> permissions;
    std::unique_ptr<LiveCaptionDisplayStore> display;
    std::shared_ptr<LiveSystemAudioTranscriber> pipeline;
    std::unique_ptr<LiveTranscriptStore> store;
    std::vector<Subscription> subscriptions;

    // Guards the four collections below, which callbacks fill while the test thread reads them.
    std::mutex mutex;
    std::vector<LiveSessionPhase> phases;
    std::vector<LiveCaptionDisplayFrame> frames;
    std::vector<RecordedRuntimeEvent> events;
    int transcriptUpdates = 0;
};

TEST_F(LiveTranscriptStoreEndToEnd, SpeechPlayedIntoTheSinkIsCaptionedTranslatedAndSaved) {
    onMain([this] { store->startListening(LiveSessionControlTrigger::toolbarPill()); });
    // Playing starts only after the session listens; sound sent to the sink earlier could pass
    // before the capture runs.
    ASSERT_TRUE(waitFor([this] { return phase() == LiveSessionPhase::listening; }))
        << "the session did not start listening";

    const std::set<std::string> firstSaid = endToEndWords(clips[0].reference);
    const std::set<std::string> secondSaid = endToEndWords(clips[1].reference);
    ASSERT_TRUE(pulse.play(clips[0].path));
    ASSERT_TRUE(pulse.play(clips[1].path));
    // The sink falls silent after the second clip: the recogniser ends its utterance and commits it.
    ASSERT_TRUE(waitFor([&] {
        // Three words of each clip are enough, since recognition need not be exact. Asking for
        // both clips keeps the test from going on after the first alone.
        const auto heard = committedWords();
        return endToEndShared(heard, firstSaid) >= 3 && endToEndShared(heard, secondSaid) >= 3;
    })) << "the finals of both clips did not arrive";
    // Waits for a translation before the stop is requested, so the session has shown that it
    // translates while it is still listening.
    ASSERT_TRUE(waitFor([&] {
        const auto segments = committed();
        return std::any_of(segments.begin(), segments.end(),
                           [](const CaptionSegment& s) { return s.translatedText.has_value(); });
    })) << "no committed sentence was translated";

    onMain([this] { store->stopListening(LiveSessionControlTrigger::toolbarPill()); });
    // The finalize event and the return to idle are awaited one after the other, so the test does
    // not depend on which of them comes first.
    ASSERT_TRUE(waitFor([this] { return eventFields("listen.stop.finalize.done").has_value(); }))
        << "the stop did not finish";
    ASSERT_TRUE(waitFor([this] { return phase() == LiveSessionPhase::idle; })) << "the session did not return to idle";

    const auto done = eventFields("listen.stop.finalize.done");
    // A missing outcome gives an empty text, which fails the comparison and prints the fields
    // instead of throwing.
    EXPECT_EQ(done->value("outcome", ""), "complete") << done->dump();

    std::vector<LiveSessionPhase> seenPhases;
    std::vector<LiveCaptionDisplayFrame> seenFrames;
    int updates = 0;
    {
        // Takes copies under the lock, so the long checks below neither hold up a callback nor see
        // the lists change.
        std::lock_guard lock(mutex);
        seenPhases = phases;
        seenFrames = frames;
        updates = transcriptUpdates;
    }
    std::vector<LiveSessionPhase> distinct;
    for (const auto phase : seenPhases) {
        // Drops equal neighbours only: idle, idle, preparing becomes idle, preparing. The idle at
        // the end remains, because stopping stands before it.
        if (distinct.empty() || distinct.back() != phase) distinct.push_back(phase);
    }
    EXPECT_EQ(distinct, (std::vector<LiveSessionPhase>{LiveSessionPhase::idle, LiveSessionPhase::preparing,
                                                       LiveSessionPhase::loading, LiveSessionPhase::listening,
                                                       LiveSessionPhase::stopping, LiveSessionPhase::idle}));

    // Source rows with the clips' words, and translation rows that apertium made of them.
    std::set<std::string> shownWords;
    bool translatedRow = false;
    const LiveCaptionDisplayFrame* lastStopping = nullptr;
    for (const auto& frame : seenFrames) {
        for (const auto& row : frame.sourceTextTail) {
            shownWords.merge(endToEndWords(row.sourceText));
            // A row whose translation merely repeats the source does not count as translated.
            if (!row.translatedText.empty() && row.translatedText != row.sourceText) translatedRow = true;
        }
        // Each stopping frame replaces the one before, so the last one remains. The pointer stays
        // valid because seenFrames is not changed after this.
        if (frame.sessionPhase == LiveSessionPhase::stopping) lastStopping = &frame;
    }
    EXPECT_GE(endToEndShared(shownWords, firstSaid), 3u) << ::testing::PrintToString(shownWords);
    EXPECT_GE(endToEndShared(shownWords, secondSaid), 3u) << ::testing::PrintToString(shownWords);
    EXPECT_TRUE(translatedRow);
    EXPECT_GE(updates, 1);

    // One M4A recording of 16 kHz mono, with its source, Spanish bilingual and word-timeline sidecars.
    std::vector<RecordingMetadata> entries;
    TaskHandle<std::vector<RecordingMetadata>> loading;
    // The load runs as a task on the main queue, so it is only started there and then polled from
    // the test thread.
    onMain([&] { loading = spawn(main, catalog->load()); });
    ASSERT_TRUE(waitFor([&] { return loading.isDone(); })) << "the catalog did not load";
    entries = loading.result();
    // Stops the test unless there is exactly one recording, since the first entry is used without
    // a further check.
    ASSERT_EQ(entries.size(), 1u);
    const auto& entry = entries[0];
    EXPECT_EQ(entry.audioFormat.value_or(""), "m4a/aac");
    EXPECT_EQ(fs::path(entry.filePath).extension().string(), ".m4a");
    const auto probe = testing::probeAudio(entry.filePath);
    // A property the probe did not find becomes an empty text and fails the comparison, where at()
    // alone would throw.
    EXPECT_EQ(probe.count("sample_rate") ? probe.at("sample_rate") : "", "16000");
    EXPECT_EQ(probe.count("channels") ? probe.at("channels") : "", "1");
    const std::string source = TemporaryFolder::readAll(catalog->transcriptURL(entry.id));
    const std::string bilingual = TemporaryFolder::readAll(catalog->bilingualTranscriptURL(entry.id));
    EXPECT_GE(endToEndShared(endToEndWords(source), firstSaid), 3u) << source;
    // A longer file shows that something was saved beyond the source text; the loop below then
    // looks for the exact translation of a committed segment in it.
    EXPECT_GT(bilingual.size(), source.size()) << bilingual;
    bool spanishSaved = false;
    for (const auto& segment : committed()) {
        if (segment.translatedText && !segment.translatedText->empty() &&
            bilingual.find(*segment.translatedText) != std::string::npos) {
            spanishSaved = true;
        }
    }
    EXPECT_TRUE(spanishSaved) << bilingual;
    EXPECT_GT(fs::file_size(catalog->wordTimelineURL(entry.id)), 2u);

    // The run's stop snapshot holds the rows the window showed when the session stopped.
    fs::path snapshotFile;
    // Run folders without a stop snapshot are passed over, and the path stays empty if none has
    // one, which the assertion after the loop catches.
    for (const auto& run : fs::directory_iterator(LumenvalePaths::appSupportBase() / "Diagnostics")) {
        if (fs::exists(run.path() / "live-window-stop-snapshot.json")) {
            snapshotFile = run.path() / "live-window-stop-snapshot.json";
        }
    }
    ASSERT_FALSE(snapshotFile.empty());
    const auto snapshot = Json::parse(TemporaryFolder::readAll(snapshotFile));
    ASSERT_TRUE(snapshot.has_value());
    ASSERT_NE(lastStopping, nullptr);
    std::vector<std::pair<std::string, std::string>> units;
    for (const auto& unit : (*snapshot)["units"]) {
        units.emplace_back(unit.value("id", ""), unit.value("sourceText", ""));
    }
    std::vector<std::pair<std::string, std::string>> shown;
    // Identifier and text are paired in the same way as for the units, so comparing the two lists
    // checks the rows, their order and their number at once.
    for (const auto& row : lastStopping->sourceTextTail) shown.emplace_back(row.id.uuidString(), row.sourceText);
    // Two empty lists would be equal, so the comparison means something only if there are units.
    EXPECT_FALSE(units.empty());
    EXPECT_EQ(units, shown);
}

// Sentences with pauses between them are captioned as sentences, each translated while the session listens on.
TEST_F(LiveTranscriptStoreEndToEnd, EachSentenceIsTranslatedWhenItsPauseComes) {
    onMain([this] { store->startListening(LiveSessionControlTrigger::toolbarPill()); });
    ASSERT_TRUE(waitFor([this] { return phase() == LiveSessionPhase::listening; }));
    speakSentencesOneByOne(3);
    const auto segments = committed();
    ASSERT_GE(segments.size(), 3u);
    // Holds for every committed segment and not just the three that were waited for, so a fragment
    // cut out of a sentence would show up by its first letter or its missing full stop. The check
    // for an empty text comes first because front() and back() need at least one character.
    for (const auto& segment : segments) {
        ASSERT_FALSE(segment.sourceText.empty());
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(segment.sourceText.front()))) << segment.sourceText;
        EXPECT_EQ(segment.sourceText.back(), '.') << segment.sourceText;
    }
}

// With the low-latency preset, a sentence that a pause has ended inside the running hypothesis is translated as a
// preview while the speech goes on, and shown before the sentence's row is committed.
TEST_F(LiveTranscriptStoreEndToEnd, TheLowLatencyPresetPreviewsASentenceBeforeItIsCommitted) {
    onMain([this] {
        // The preset is applied first and the backend and target are set after it, so they hold
        // whatever the preset may have put there. All of this happens before the session starts.
        settings->applyLowLatencyProfile();
        settings->translationBackend = std::string(TranslationSupport::appleBackendName);
        settings->translationTargetLanguage = std::string("es");
    });
    onMain([this] { store->startListening(LiveSessionControlTrigger::toolbarPill()); });
    ASSERT_TRUE(waitFor([this] { return phase() == LiveSessionPhase::listening; }));

    // Three sentences 0.45 s apart: pauses that end a sentence but not the recogniser's utterance.
    constexpr std::size_t sentenceCount = 3;
    const auto wav = pulse.folder() / "sentences.wav";
    // All sentences go into one file, which fixes the gap at 7200 samples, or 0.45 s at 16 kHz.
    // Separate playbacks would add gaps of unknown length and could end the utterance.
    testing::writeWav(wav, spokenClips(0, sentenceCount, 7200), 16000);
    ASSERT_TRUE(pulse.play(wav));
    for (std::size_t index = 0; index < sentenceCount; ++index) {
        const auto said = endToEndWords(clips[index].reference);
        // Waits until each sentence has a committed and translated row, because the previews
        // gathered on the way are matched against those rows below.
        ASSERT_TRUE(waitFor([&] { return translatedRowSays(said); }))
            << "sentence " << index << " was not translated: " << ::testing::PrintToString(committedWords());
    }

    std::vector<LiveCaptionDisplayFrame> seenFrames;
    {
        std::lock_guard lock(mutex);
        seenFrames = frames;
    }
    const auto segments = committed();
    // A preview counts when the committed row of its sentence (the row sharing the most words with it) was not
    // yet in the frame that showed it.
    std::vector<std::string> previews;
    bool shownBeforeCommit = false;
    for (const auto& frame : seenFrames) {
        const auto& source = frame.ghostTranslationSourceText;
        // Skips frames that show no preview and those whose preview merely repeats the source
        // text.
        if (frame.ghostTranslationText.empty() || frame.ghostTranslationText == source) continue;
        previews.push_back(source + " -> " + frame.ghostTranslationText);
        const auto previewed = endToEndWords(source);
        const CaptionSegment* sentence = nullptr;
        // With a start of 2 and a strict comparison, a row needs at least three shared words to be
        // chosen, and the earlier row wins a tie: for 3, 5 and 5 shared words the second row is
        // taken.
        std::size_t best = 2;
        for (const auto& segment : segments) {
            const auto shared = endToEndShared(endToEndWords(segment.sourceText), previewed);
            if (shared > best) {
                best = shared;
                sentence = &segment;
            }
        }
        // A preview that matches no committed row well enough says nothing about the order, so it
        // is left out of the judgement but stays in the failure message.
        if (!sentence) continue;
        // Compares identifiers and not words, because a row of another sentence may share some of
        // the words.
        const bool rowShown = std::any_of(frame.sourceTextTail.begin(), frame.sourceTextTail.end(),
                                          [&](const LiveCaptionDisplaySegment& row) { return row.id == sentence->id; });
        if (!rowShown) shownBeforeCommit = true;
    }
    // One frame that shows a preview ahead of its row is enough; the test does not demand a
    // preview for each of the three sentences.
    EXPECT_TRUE(shownBeforeCommit) << "previews: " << ::testing::PrintToString(previews);
}

}  // namespace
}  // namespace lumenvale
