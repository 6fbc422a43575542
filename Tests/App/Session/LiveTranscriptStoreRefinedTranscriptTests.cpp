// The session store's rewrites of a stopped recording's transcripts against the post-stop refinement's, with the
// real refinement: the pocketsphinx analyser and the device's apertium.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "App/Refinement/HistoryRefinementService.hpp"
#include "App/Session/LiveTranscriptStore.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Platform/Speech/PocketSphinxSpeechBackend.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"
#include "Tests/App/Session/LiveTranscriptStoreTestSupport.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using Status = LanguageAvailability::Status;

// Only a hang guard: the real decoder under sanitizers on a loaded machine can be many times slower than usual.
constexpr auto refinedTranscriptHangGuard = std::chrono::seconds(400);

// Each test lets the store finish a real stop, then runs the refinement over the same catalog.
// Both can write the same sidecars, and the question is whose text stays.
class LiveTranscriptStoreRefinedTranscriptTests : public LiveTranscriptStoreFixture {
protected:
    // Both target languages are installed and ready, the one the session starts with and the one
    // it changes to, so a missing language pack cannot be the reason that nothing is rewritten.
    LiveTranscriptStoreRefinedTranscriptTests() {
        settings->translationBackend = std::string(TranslationSupport::apertiumBackendName);
        settings->translationTargetLanguage = std::string("es");
        translationPlatform->setPair("en-US", "es-ES", {.status = Status::installed, .ready = true});
        translationPlatform->setPair("en-US", "fr-FR", {.status = Status::installed, .ready = true});
    }

    // The request as the stop scheduled it, over speech instead of the fixture's tone.
    bool refine(HistoryRefinementService::Request request) {
        // The samples are at 16000 Hz, so 8000 zeros put half a second of silence before the
        // speech, and the 16000 added after it make one second at the end.
        std::vector<float> samples(8000, 0.0f);
        for (auto sample : testing::readWavSamples(std::string(testing::librivoxDir()) +
                                                   "sense_and_sensibility_01_austen_64kb-0870.wav")) {
            // Dividing by 32768 maps 16-bit samples into the range from -1 up to just below 1:
            // -32768 becomes -1.0 and 16384 becomes 0.5.
            samples.push_back(static_cast<float>(sample) / 32768.0f);
        }
        samples.insert(samples.end(), 16000, 0.0f);
        const fs::path speech = LumenvalePaths::appSupportBase() / "speech.wav";
        testing::writeWav(speech, samples, 16000);
        // Only the audio is exchanged. The recording ID, the option and the languages stay those
        // the store scheduled, so the result lands in the same sidecars.
        request.audioPath = speech.string();

        // The refinement has its own executor, and the store's main executor is not run in here,
        // so the store's main tasks cannot mix with the refinement's.
        ManualExecutor tasks;
        HistoryRefinementService service(
            {PocketSphinxSpeechBackend::shared(), tasks, ThreadPool::shared(), SystemClock::shared(), notifications,
             catalog, sink(),
             [&tasks] { return ApertiumTranslator::make(tasks, ApertiumTranslationPlatform::shared()); }});
        bool finished = false;
        service.schedule(request, [&finished] { finished = true; });
        const auto giveUp = std::chrono::steady_clock::now() + refinedTranscriptHangGuard;
        while (!finished && std::chrono::steady_clock::now() < giveUp) {
            // Zero means that no task was ready: the decoder is still at work on the thread pool,
            // and the short sleep keeps the loop from spinning.
            if (tasks.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // False means only that the time ran out before the service called back.
        return finished;
    }
};

TEST_F(LiveTranscriptStoreRefinedTranscriptTests, AnIdleTargetChangeLeavesTheRefinedTranscriptsAlone) {
    make();
    startListening();
    awaitCurrentRecording();
    feedAudio();
    const Uuid id = *store->recordingTracker().currentID();
    transcribers.back()->onEvent(
        ASREvent::final("Hello there.", clock.wallNow() - 1, clock.wallNow(), EndpointReason::silence));
    main.runUntilIdle();
    store->stopListening(LiveSessionControlTrigger::toolbarPill());
    ASSERT_TRUE(runUntil([&] { return findEvent("listen.stop.finalize.start").has_value(); }));
    // The translation drain may wait on virtual time, which moves only when it is advanced here:
    // at most 200 steps of 0.05, or 10 seconds.
    for (int step = 0; step < 200 && !findEvent("listen.stop.translationDrain.done"); ++step) {
        main.runUntilIdle();
        timers.advance(0.05);
    }
    ASSERT_TRUE(runUntil([&] { return !store->hasStopTask(); }));
    ASSERT_EQ(refinements.size(), 1u);
    ASSERT_TRUE(refinements[0]);
    ASSERT_EQ(refinements[0]->recordingID, id);

    ASSERT_TRUE(refine(*refinements[0]));
    const std::string refinedSource = TemporaryFolder::readAll(catalog.paths().transcriptURL(id));
    const std::string refinedBilingual = TemporaryFolder::readAll(catalog.paths().bilingualTranscriptURL(id));
    // These words are in the speech file and not in the live sentence, so finding them proves that
    // the refinement has replaced the live transcript.
    ASSERT_NE(refinedSource.find("leisure to consider"), std::string::npos) << refinedSource;
    ASSERT_FALSE(refinedBilingual.empty());

    // The skipped updates counted below must come from the target change alone.
    clearEvents();
    store->setTranslationTarget("fr");
    // The new translation in the committed segment shows that the change took effect, and the
    // skipped events show that the rewrites were tried and declined. Without this wait, unchanged
    // files could just mean that nothing had happened yet.
    ASSERT_TRUE(runUntil([&] {
        const auto& segments = store->core().committedSegments.get();
        return !segments.empty() && segments.back().translatedText == "[fr-FR] Hello there." &&
               eventNames("recording.transcript.update.skipped").size() >= 2;
    }));
    EXPECT_EQ(TemporaryFolder::readAll(catalog.paths().transcriptURL(id)), refinedSource);
    EXPECT_EQ(TemporaryFolder::readAll(catalog.paths().bilingualTranscriptURL(id)), refinedBilingual);
}

}  // namespace
}  // namespace lumenvale
