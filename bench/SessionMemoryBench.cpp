// Memory left behind: one process runs four live sessions on real parts (a private PulseAudio null sink, the
// capture, pocketsphinx, the WAV recorder, apertium English to Spanish), each hearing the five librivox clips, then
// imports a recording of the same clips four times (copied into the history and transcribed by the real
// analyser). Resident memory (VmRSS of /proc/self/status) is read once each stop is done and its allocator trim
// has run, and once each import's transcription has finished. The counters: the first session's idle figure, each
// later figure, and the largest rise over the idle one. Goal: every later figure within 10 MB of the idle one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "App/AppState/LiveResourceCleanup.hpp"
#include "App/History/HistoryImportCoordinator.hpp"
#include "App/History/HistoryRefinementService.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Tests/App/AppState/RealPartsLiveSession.hpp"
#include "Tests/App/Services/FakeFilePanel.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

// Resident set size in MB, from /proc/self/status.
double residentMB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return -1;
}

void sessionMemory(benchmark::State& state) {
    testing::RealPartsLiveSession session;
    if (const auto missing = session.missingPart()) return state.SkipWithError(missing->c_str());

    // The program's own release after a stop, on a queue of its own so that the bench knows when it has run.
    SerialQueue cleanupQueue{"Bench.Cleanup"};
    const LiveResourceCleanup cleanup(cleanupQueue, {session.pulse.folder() / "lumenvale.log"});
    session.releaseIdleResources = [&cleanup] { cleanup.releaseIdleResources(); };
    session.onMain([&] { session.build(); });

    // The history's import and transcription, as the program wires them.
    SerialQueue refinementTasks{"Bench.Refine"};
    HistoryRefinementService refinement({PocketSphinxSpeechBackend::shared(), refinementTasks, ThreadPool::shared(),
                                         SystemClock::shared(), session.notifications, *session.catalog,
                                         session.sink(),
                                         [&refinementTasks] { return AppleTranslator::make(refinementTasks); }});
    std::atomic<int> transcribed = 0;
    testing::FakeFilePanel panel;
    std::vector<std::string> importFailures;
    std::unique_ptr<HistoryImportCoordinator> importer;
    session.onMain([&] {
        importer = std::make_unique<HistoryImportCoordinator>(HistoryImportCoordinator::Environment{
            panel, session.main, ThreadPool::shared(), SystemClock::shared(), session.notifications,
            [] {
                return HistoryImportCoordinator::Settings{std::string(ModelCatalog::defaultRecognitionOptionID),
                                                          std::string(TranslationSupport::appleBackendName), "es"};
            },
            [&](const HistoryRefinementService::Request& request) {
                refinement.schedule(request, [&transcribed] { ++transcribed; });
            },
            [&](const std::string& message) { importFailures.push_back(message); }, *session.catalog,
            session.sink()});
    });

    const auto speech = session.spokenClips(0, session.clips.size(), 8000);
    const auto played = session.pulse.folder() / "speech.wav";
    testing::writeWav(played, speech, 16000);
    const auto outside = session.pulse.folder() / "Lecture.wav";
    testing::writeWav(outside, speech, 16000);

    const auto fail = [&](const char* why) {
        session.onMain([&] { importer.reset(); });
        session.shutDown();
        refinementTasks.close();
        cleanupQueue.close();
        state.SkipWithError(why);
    };
    constexpr int rounds = 4;
    std::vector<double> afterStop, afterImport;
    std::size_t words = 0;
    const double beforeMB = residentMB();
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            session.onMain([&] { session.store->startListening(LiveSessionControlTrigger::toolbarPill()); });
            if (!session.waitFor([&] { return session.phase() == LiveSessionPhase::listening; })) {
                return fail("the session did not start listening");
            }
            if (!session.pulse.play(played)) return fail("paplay failed");
            session.onMain([&] { session.store->stopListening(LiveSessionControlTrigger::toolbarPill()); });
            if (!session.waitFor([&] { return session.phase() == LiveSessionPhase::idle; })) {
                return fail("the session did not return to idle");
            }
            words = session.committedWords().size();
            // The stop's last turn posts the release; once the main queue has moved past it, wait for it to run.
            session.onMain([] {});
            cleanupQueue.sync([] {});
            afterStop.push_back(residentMB());
        }
        for (int round = 0; round < rounds; ++round) {
            panel.choice = outside;
            const int before = transcribed;
            session.onMain([&] { importer->importAudio(); });
            if (!session.waitFor([&] { return transcribed > before || !importFailures.empty(); }) ||
                !importFailures.empty()) {
                return fail("the import was not transcribed");
            }
            session.onMain([] {});
            afterImport.push_back(residentMB());
        }
    }
    session.onMain([&] { importer.reset(); });
    session.shutDown();
    refinementTasks.close();
    cleanupQueue.close();

    const double idle = afterStop.front();
    double rise = 0;
    state.counters["before_first_session_MB"] = beforeMB;
    state.counters["idle_MB"] = idle;
    for (std::size_t index = 1; index < afterStop.size(); ++index) {
        state.counters["stop" + std::to_string(index + 1) + "_MB"] = afterStop[index];
        rise = std::max(rise, afterStop[index] - idle);
    }
    for (std::size_t index = 0; index < afterImport.size(); ++index) {
        state.counters["import" + std::to_string(index + 1) + "_MB"] = afterImport[index];
        rise = std::max(rise, afterImport[index] - idle);
    }
    state.counters["max_rise_over_idle_MB"] = rise;
    // What the sessions heard, so that a silent run cannot pass for a lean one.
    state.counters["words_heard"] = static_cast<double>(words);
}
BENCHMARK(sessionMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace lumenvale
