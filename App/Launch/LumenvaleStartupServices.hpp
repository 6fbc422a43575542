#pragma once
#include <functional>

#include "App/Diagnostics/DiagnosticsCatalog.hpp"
#include "App/Preferences/SpeechAnalyzerPreheater.hpp"
#include "Core/Log/DiagnosticsLevel.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Platform/System/WindowSystem.hpp"

namespace lumenvale {

class RecordingCatalog;

// Prepares the process-wide services once per windowed launch, before any menu or window exists. Runs on the
// main executor; the catalog repairs run on the catalog's queue and the diagnostics pruning on a low-priority
// worker, neither awaited: a damaged index made again from thousands of files must not keep the windows from
// showing. Every later use of the catalog queues behind the repairs.
class LumenvaleStartupServices {
public:
    struct Environment {
        WindowSystem& windowSystem;
        // Where the repairs are started (the main executor).
        Executor& mainExecutor;
        // The configured level; the first call builds the settings store, which loads and migrates every option.
        std::function<DiagnosticsLevel()> diagnosticsLevel;
        std::function<void(DiagnosticsLevel)> setLogLevel;
        std::function<void()> bootstrapRuntimeLog;
        RuntimeEventSink runtimeEvent;
        // Heals, reconciles and cleans the recording catalog, in that order.
        std::function<Task<void>()> repairRecordingCatalog;
        Executor& pruneWorker;
        std::function<DiagnosticsCatalog::PruneResult()> pruneRuns;
        // Where the screenshot observer plugs in; nothing happens until one is connected.
        std::function<void()> startScreenshotObserver;
        SpeechAnalyzerPreheater& preheater;
        // Starts reading the vocabulary off the GUI thread; the store is installed when the read is done.
        std::function<void()> loadVocabularyStore;
    };

    static constexpr int pruneMaxRuns = 30;
    static constexpr std::int64_t pruneMaxTotalBytes = 2147483648;
    static constexpr int pruneKeepMinimum = 3;

    explicit LumenvaleStartupServices(Environment environment);

    Task<void> prepare();
    // Starts the catalog repairs and returns at once.
    void startRecordingCatalogRepairs();
    // Queues the pruning and returns at once.
    void pruneDiagnosticsOnLaunch();

    // The "diagnostics.prune" figure: bytes in MiB, one decimal, halves away from zero.
    static double freedMB(std::int64_t freedBytes);
    // The catalog repairs in their order: the index made again when damaged, then the three that read it.
    static Task<void> repair(RecordingCatalog* catalog);

private:
    Environment environment_;
};

}  // namespace lumenvale
