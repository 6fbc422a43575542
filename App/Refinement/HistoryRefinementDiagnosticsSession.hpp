#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "App/Refinement/HistoryRefinementService.hpp"
#include "App/Speech/SpeechAnalyzerFileResultSummary.hpp"
#include "App/Speech/SpeechAnalyzerFileSplitObservation.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriberDiagnostics.hpp"
#include "App/Speech/SpeechAnalyzerFileTranscriptionResult.hpp"
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"
#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Executors/Clock.hpp"

namespace lumenvale {

// What one history refinement did, written into the diagnostics run of the live session that made the recording:
// four logs under events/ ("refine_*.ndjson") and a "refinementDiagnostics" block with four file entries in the
// run's manifest. Used from the refinement's task and the file transcriber's callbacks; the counters sit under a
// lock. Texts appear as previews only when the run is a full one: a core run promises no transcript text, so there
// the records keep hashes and counts alone.
class HistoryRefinementDiagnosticsSession {
public:
    struct Environment {
        const Clock& clock;
        RuntimeEventSink runtimeEvent;
    };

    static constexpr std::size_t piecePreviewLimit = 220;    // split pieces and translation texts
    static constexpr std::size_t segmentPreviewLimit = 260;  // final segments

    // Opens the four logs in `runDirectory` (emptying earlier ones) and marks the manifest "running". Without a run
    // it logs "history.refine.diagnostics.missingRun"; without all four logs there is no session either.
    static std::shared_ptr<HistoryRefinementDiagnosticsSession> make(
        HistoryRefinementService::Request request, const std::optional<std::filesystem::path>& runDirectory,
        Environment environment);

    ~HistoryRefinementDiagnosticsSession();
    HistoryRefinementDiagnosticsSession(const HistoryRefinementDiagnosticsSession&) = delete;
    HistoryRefinementDiagnosticsSession& operator=(const HistoryRefinementDiagnosticsSession&) = delete;

    // Callbacks for the file transcriber; they hold the session weakly and do nothing once it is gone.
    SpeechAnalyzerFileTranscriberDiagnostics fileTranscriberDiagnostics();

    void recordRecogniserResult(const SpeechAnalyzerFileResultSummary& summary);
    void recordSplitObservation(const SpeechAnalyzerFileSplitObservation& observation);
    void recordFinalSegments(const std::vector<SpeechAnalyzerFileTranscriptionResult::Segment>& segments);
    void recordSourceSaved(int segmentCount, const std::string& timelineKind);
    void recordBilingualSaved(int segmentCount, const std::string& targetLanguage);
    void recordTranslationStart(int index, const std::string& sourceText, const std::string& sourceLanguage,
                                const std::string& targetLanguage);
    void recordTranslationSuccess(int index, const std::string& sourceText, const std::string& translatedText,
                                  const std::string& sourceLanguage, const std::string& targetLanguage,
                                  double elapsedSeconds);
    void recordTranslationFailure(int index, const std::string& sourceText, const std::string& sourceLanguage,
                                  const std::string& targetLanguage, const std::string& error, double elapsedSeconds);
    // phase: "start", "instant", "finish" or "failure".
    void recordLifecycle(const std::string& event, const std::string& phase, std::optional<double> elapsedSeconds,
                         const DiagnosticsFieldMap& fields);

    // Waits for the four logs, then writes the final status ("finished" or "failed") and counters into the manifest.
    void close(const std::string& status);

    const std::filesystem::path& runDirectory() const { return runDirectory_; }
    // The run's manifest says it is a full run, so texts may be previewed.
    bool writesPreviews() const { return writesPreviews_; }

private:
    struct Counters {
        std::int64_t recogniserResultCount = 0;
        std::int64_t recogniserFinalCount = 0;
        std::int64_t recogniserPartialCount = 0;
        std::int64_t splitObservationCount = 0;
        std::int64_t finalSegmentCount = 0;
        std::int64_t translationStartCount = 0;
        std::int64_t translationSuccessCount = 0;
        std::int64_t translationFailureCount = 0;
        bool sourceSaved = false;
        bool bilingualSaved = false;
    };

    HistoryRefinementDiagnosticsSession(HistoryRefinementService::Request request, std::filesystem::path runDirectory,
                                        Environment environment, bool writesPreviews);

    DiagnosticsFieldMap baseFields(const std::string& event) const;
    DiagnosticsFieldMap translationRecord(int index, const std::string& sourceText,
                                          const std::string& sourceLanguage, const std::string& targetLanguage) const;
    void append(DiagnosticsNDJSONWriter& writer, const std::string& event, const DiagnosticsFieldMap& fields);
    template <class Change>
    void increment(Change change);
    Counters snapshotCounters() const;
    void updateManifest(const std::string& status);
    void event(std::string_view name, nlohmann::json fields, bool important) const;

    std::weak_ptr<HistoryRefinementDiagnosticsSession> self_;
    const HistoryRefinementService::Request request_;
    const std::filesystem::path runDirectory_;
    Environment environment_;
    const bool writesPreviews_;
    std::unique_ptr<DiagnosticsNDJSONWriter> lifecycleWriter_;
    std::unique_ptr<DiagnosticsNDJSONWriter> recogniserWriter_;
    std::unique_ptr<DiagnosticsNDJSONWriter> segmentWriter_;
    std::unique_ptr<DiagnosticsNDJSONWriter> translationWriter_;
    mutable std::mutex lock_;
    Counters counters_;
    bool closed_ = false;
    bool reportedManifestSkip_ = false;
};

}  // namespace lumenvale
