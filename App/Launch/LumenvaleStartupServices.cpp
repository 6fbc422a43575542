/*
 * Runs the launch steps in a fixed order: activation policy, logging, vocabulary, catalog repairs,
 * diagnostics pruning, screenshot observer and preheating. The slow work is handed to other
 * executors or tasks and not awaited, so preparation goes on without its results. Loading the
 * vocabulary, repairing the catalog and observing screenshots are optional and skipped when their
 * callback is empty.
 */
#include "App/Launch/LumenvaleStartupServices.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Diagnostics/RecognitionEngineNames.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

namespace lumenvale {

namespace {
constexpr char runtimeInitializedNotice[] = "Lumenvale Apple SpeechAnalyzer runtime initialized";
}  // namespace

LumenvaleStartupServices::LumenvaleStartupServices(Environment environment) : environment_(std::move(environment)) {}

Task<void> LumenvaleStartupServices::prepare() {
    environment_.windowSystem.setActivationPolicy(WindowSystem::ActivationPolicy::regular);
    // The level is set before the log is bootstrapped and the first notice written, so both
    // already follow the user's setting.
    environment_.setLogLevel(environment_.diagnosticsLevel());
    environment_.bootstrapRuntimeLog();
    if (environment_.loadVocabularyStore) environment_.loadVocabularyStore();
    LumenvaleLog::app().notice(runtimeInitializedNotice);
    environment_.runtimeEvent("runtime.recognition", {{"engine", RecognitionEngineNames::engine}}, false,
                              std::source_location::current());
    startRecordingCatalogRepairs();
    pruneDiagnosticsOnLaunch();
    if (environment_.startScreenshotObserver) environment_.startScreenshotObserver();
    environment_.preheater.preheatSelectedOptionIfNeeded();
    co_return;
}

void LumenvaleStartupServices::startRecordingCatalogRepairs() {
    // The first work queued on the catalog's queue, so every load and write of this run comes after the repairs.
    if (environment_.repairRecordingCatalog) spawn(environment_.mainExecutor, environment_.repairRecordingCatalog());
}

void LumenvaleStartupServices::pruneDiagnosticsOnLaunch() {
    // The callbacks are copied into the task, which runs on the worker after this method has
    // returned and does not touch this object.
    environment_.pruneWorker.post([prune = environment_.pruneRuns, runtimeEvent = environment_.runtimeEvent] {
        const auto result = prune();
        if (result.prunedRuns < 1) return;
        // Sent only when at least one run was removed. The literal 2 for "maxTotalGB" restates
        // pruneMaxTotalBytes (2147483648 / 1024³), so the two have to change together.
        runtimeEvent("diagnostics.prune",
                     {{"prunedRuns", result.prunedRuns},
                      {"freedMB", freedMB(result.freedBytes)},
                      {"maxRuns", pruneMaxRuns},
                      {"maxTotalGB", 2}},
                     true, std::source_location::current());
    });
}

double LumenvaleStartupServices::freedMB(std::int64_t freedBytes) {
    // std::round rounds halves away from zero.
    return std::round(static_cast<double>(freedBytes) / 1048576.0 * 10.0) / 10.0;
}

Task<void> LumenvaleStartupServices::repair(RecordingCatalog* catalog) {
    // Each step is awaited before the next begins. The catalog is held as a plain pointer across
    // these awaits, so it has to outlive the task.
    co_await catalog->recoverIndex();
    co_await catalog->healStaleRecordings();
    co_await catalog->reconcileIndex();
    co_await catalog->cleanupOrphanTranscripts();
}

}  // namespace lumenvale
