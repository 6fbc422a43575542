// Memory left behind: one process runs four live sessions on real parts (a private PulseAudio null sink, the
// capture, pocketsphinx, the WAV recorder, apertium English to Spanish), each hearing the five librivox clips, then
// imports a recording of the same clips four times (copied into the history and transcribed by the real
// analyser). As in the program, each stop has its recording transcribed again; and during each session after the
// first a recording is imported, whose transcription waits for the session to end and then takes the recogniser
// after (or before) the stop's own. Resident memory (VmRSS of /proc/self/status) is read once each stop is done,
// its transcriptions have finished and the allocator trims have run, and once each import's transcription has
// finished. The counters: the first session's idle figure, each later figure, and the largest
// rise over the idle one. Goal: every later figure within 10 MB of the idle one.
// Beside each resident figure, the heap in use: a rise there is data kept, a rise of the resident figure alone is
// free memory the allocator has not handed back.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <vector>

#include "App/Refinement/HistoryImportCoordinator.hpp"
#include "App/Refinement/HistoryRefinementService.hpp"
#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "App/Session/Diagnostics/LiveResourceCleanup.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"
#include "Tests/App/Desktop/FakeFilePanel.hpp"
#include "Tests/App/Session/RealPartsLiveSession.hpp"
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

// What the allocator has handed out and not had back, in MB: the part of the resident figure that is live data,
// not free memory the allocator keeps.
double heapInUseMB() {
    const auto info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

struct Reading {
    double resident = residentMB();
    double heap = heapInUseMB();
};

void sessionMemory(benchmark::State& state) {
    LiveResourceCleanup::holdMapThreshold();  // as the program's main does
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
                                         SystemClock::shared(), session.notifications, *session.catalog, session.sink(),
                                         [&refinementTasks] {
                                             return ApertiumTranslator::make(refinementTasks,
                                                                             ApertiumTranslationPlatform::shared());
                                         },
                                         [&cleanup] { cleanup.returnFreeMemory(); }});
    std::atomic<int> transcribed = 0;
    session.scheduleRefinement = [&](std::optional<HistoryRefinementService::Request> request) {
        refinement.schedule(std::move(request), [&transcribed] { ++transcribed; });
    };
    testing::FakeFilePanel panel;
    std::vector<std::string> importFailures;
    std::unique_ptr<HistoryImportCoordinator> importer;
    session.onMain([&] {
        importer = std::make_unique<HistoryImportCoordinator>(HistoryImportCoordinator::Environment{
            panel, session.main, ThreadPool::shared(), SystemClock::shared(), session.notifications,
            [] {
                return HistoryImportCoordinator::Settings{std::string(ModelCatalog::defaultRecognitionOptionID),
                                                          std::string(TranslationSupport::apertiumBackendName), "es"};
            },
            [&](const HistoryRefinementService::Request& request) {
                refinement.schedule(request, [&transcribed] { ++transcribed; });
            },
            [&](const HistoryImportCoordinator::Notice& notice) { importFailures.push_back(notice.text); },
            *session.catalog,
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
    // The fixture logs every frame and event it sees; dropped before each stop and import (the words are counted
    // first), so that the figures are the program's own and not the log's.
    const auto dropFixtureLogs = [&] {
        std::lock_guard lock(session.mutex);
        std::vector<LiveCaptionDisplayFrame>().swap(session.frames);
        std::vector<testing::RealPartsLiveSession::Event>().swap(session.events);
    };
    constexpr int rounds = 4;
    std::vector<Reading> afterStop, afterImport;
    std::size_t words = 0;
    const double beforeMB = residentMB();
    // Imports the outside recording and waits until its transcription has ended.
    const auto importOnce = [&] {
        panel.choice = outside;
        const int before = transcribed;
        session.onMain([&] { importer->importAudio(); });
        return session.waitFor([&] { return transcribed > before || !importFailures.empty(); }) &&
               importFailures.empty();
    };
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            session.onMain([&] { session.store->startListening(LiveSessionControlTrigger::toolbarPill()); });
            if (!session.waitFor([&] { return session.phase() == LiveSessionPhase::listening; })) {
                return fail("the session did not start listening");
            }
            // From the second session on, a recording is imported while the session's own decoder is on loan; its
            // transcription waits for the session to end.
            const int before = transcribed;
            if (round > 0) {
                panel.choice = outside;
                session.onMain([&] { importer->importAudio(); });
            }
            if (!session.pulse.play(played)) return fail("paplay failed");
            words = session.committedWords().size();
            dropFixtureLogs();
            session.onMain([&] { session.store->stopListening(LiveSessionControlTrigger::toolbarPill()); });
            const int expected = before + (round > 0 ? 2 : 1);
            if (!session.waitFor([&] {
                    return session.phase() == LiveSessionPhase::idle &&
                           (transcribed >= expected || !importFailures.empty());
                }) ||
                !importFailures.empty()) {
                return fail("the session did not return to idle with its recordings transcribed");
            }
            // The stop's last turn and each transcription's end post a release; wait until they have run.
            session.onMain([] {});
            cleanupQueue.sync([] {});
            afterStop.emplace_back();
        }
        for (int round = 0; round < rounds; ++round) {
            dropFixtureLogs();
            if (!importOnce()) return fail("the import was not transcribed");
            session.onMain([] {});
            cleanupQueue.sync([] {});
            afterImport.emplace_back();
        }
    }
    session.onMain([&] { importer.reset(); });
    session.shutDown();
    refinementTasks.close();
    cleanupQueue.close();

    const Reading idle = afterStop.front();
    double rise = 0;
    state.counters["before_first_session_MB"] = beforeMB;
    state.counters["idle_MB"] = idle.resident;
    state.counters["idle_heap_MB"] = idle.heap;
    const auto report = [&](const std::string& name, const Reading& reading) {
        state.counters[name + "_MB"] = reading.resident;
        state.counters[name + "_heap_MB"] = reading.heap;
        rise = std::max(rise, reading.resident - idle.resident);
    };
    for (std::size_t index = 1; index < afterStop.size(); ++index) {
        report("stop" + std::to_string(index + 1), afterStop[index]);
    }
    for (std::size_t index = 0; index < afterImport.size(); ++index) {
        report("import" + std::to_string(index + 1), afterImport[index]);
    }
    state.counters["max_rise_over_idle_MB"] = rise;
    // What the sessions heard, so that a silent run cannot pass for a lean one.
    state.counters["words_heard"] = static_cast<double>(words);
}
BENCHMARK(sessionMemory)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace lumenvale
