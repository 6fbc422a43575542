/*
 * Writes one refinement's progress as rows in four NDJSON logs inside an existing diagnostics run,
 * and keeps a summary of it in that run's manifest. make opens the logs and records the status
 * "running"; the record methods then count what they are told under lock_ and pass a row to
 * append, which adds the time and the request's identity. close shuts the writers first and then
 * writes the manifest again with the closing status and the counters. Both manifest writes go
 * through updateManifest, which rereads the file under a shared lock and changes only this
 * session's parts of it.
 */
#include "App/Refinement/HistoryRefinementDiagnosticsSession.hpp"

#include <algorithm>
#include <source_location>

#include "App/Diagnostics/DiagnosticsManifestLock.hpp"
#include "Core/Caption/Logs/DisplayUnitObservationLog.hpp"
#include "Core/Diagnostics/RecognitionEngineNames.hpp"
#include "Core/Runtime/Files/AtomicWrite.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Speech/RecogniserText.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace fs = std::filesystem;

namespace lumenvale {
namespace {

using DisplayUnitObservationLog::preview;

// 67,108,864 bytes, the limit handed to readWholeFile for manifest.json. When that yields no text,
// readManifest treats the manifest as missing.
constexpr std::uint64_t refinementManifestMaxBytes = 64ull * 1024 * 1024;

// Describes one log. The path is relative to the run directory and serves both to open the file
// and to describe it in the manifest. The name is the key updateManifest looks an entry up by, so
// renaming a log leaves the old entry in an existing manifest and adds a second one.
struct LogFile {
    const char* name;
    const char* path;
    const char* description;
    const char* queueLabel;
};

constexpr char refinementSummaryQueueLabel[] = "Lumenvale.HistoryRefinementDiagnostics.Apple";

// The order matters: make pairs row i with slot i of its writers array and loops over the length
// of this table. A new row therefore needs a writer at the same position, or the loop would index
// past that array.
constexpr LogFile logFiles[] = {
    {"refineLifecycleEvents", "events/refine_lifecycle.ndjson",
     "Background history refinement spans linked to this recording.",
     "Lumenvale.HistoryRefinementDiagnostics.Lifecycle"},
    {"refineAppleSummary", "events/refine_apple_summary.ndjson",
     RecognitionEngineNames::refinementSummaryDescription, refinementSummaryQueueLabel},
    {"refineSegments", "events/refine_segments.ndjson",
     "File-mode split/coalesced segments that overwrite the saved history transcript.",
     "Lumenvale.HistoryRefinementDiagnostics.Segments"},
    {"refineTranslation", "events/refine_translation.ndjson",
     "Stop-time refined translation starts/successes/failures.",
     "Lumenvale.HistoryRefinementDiagnostics.Translation"},
};

// The manifest as an object; nullopt when it is missing, unreadable or something else.
std::optional<nlohmann::json> readManifest(const fs::path& run) {
    const auto text = readWholeFile(run / "manifest.json", refinementManifestMaxBytes);
    if (!text) return std::nullopt;
    auto manifest = Json::parse(*text);
    // An array or a bare string is valid JSON too, but the callers look up and assign string keys,
    // which nlohmann::json allows only on an object (or null, when assigning).
    if (!manifest || !manifest->is_object()) return std::nullopt;
    return manifest;
}

// Describes a log as it is on disk at this moment. symlink_status does not follow links while
// file_size does, so a link to a missing target gives "exists": true and no "bytes". A status that
// cannot be read counts as not existing.
nlohmann::json fileEntry(const fs::path& run, const LogFile& file) {
    std::error_code error;
    const bool exists = fs::exists(fs::symlink_status(run / file.path, error));
    nlohmann::json entry = {
        {"name", file.name}, {"path", file.path}, {"description", file.description}, {"exists", exists}};
    // error is used a second time here; file_size clears it on success, so the check below
    // concerns the size alone and not the status call above.
    const auto bytes = fs::file_size(run / file.path, error);
    if (!error) entry["bytes"] = bytes;
    return entry;
}

// Seconds from 2.5 to 4.0 give 1.5; a reversed pair such as 5.0 to 4.2 gives 0 instead of a
// negative length. The rows carry start and end unchanged beside it, so a reversed pair can still
// be recognised.
double nonNegativeDuration(double start, double end) { return std::max(0.0, end - start); }

}  // namespace

// The constructor is private, so sessions come from here. The steps run from least to most
// visible: check the run, read the preview permission, build the object, open the logs, and only
// then touch the manifest. A null result means that no diagnostics are recorded for this
// refinement.
std::shared_ptr<HistoryRefinementDiagnosticsSession> HistoryRefinementDiagnosticsSession::make(
    HistoryRefinementService::Request request, const std::optional<fs::path>& runDirectory, Environment environment) {
    if (!runDirectory) {
        // There is no session yet whose event() could be used, so the sink is called directly,
        // after checking that one is set.
        if (environment.runtimeEvent) {
            environment.runtimeEvent("history.refine.diagnostics.missingRun",
                                     {{"recordingID", request.recordingID.uuidString()}}, false,
                                     std::source_location::current());
        }
        return nullptr;
    }
    // Only a run whose manifest says it is full may hold transcript text.
    const auto manifest = readManifest(*runDirectory);
    // Previews stay off unless the value is the boolean true: a missing manifest, a missing key,
    // the string "true" or the number 1 all leave this false. is_boolean has to come before
    // get<bool>, which throws on another type. A missing manifest turns off previews but does not
    // prevent the session.
    bool full = false;
    if (manifest) {
        const auto found = manifest->find("capturesFullDiagnostics");
        full = found != manifest->end() && found->is_boolean() && found->get<bool>();
    }
    // make_shared could not reach the private constructor. request and environment are moved from
    // here, so the code below must read session->environment_; the run directory is copied and
    // stays usable.
    std::shared_ptr<HistoryRefinementDiagnosticsSession> session(
        new HistoryRefinementDiagnosticsSession(std::move(request), *runDirectory, std::move(environment), full));
    // Can be set only now that a shared_ptr owns the object. It is weak because a strong pointer
    // to itself would keep the session alive for good.
    session->self_ = session;

    // Slot i receives the writer for logFiles[i]: index 2, "refineSegments", ends up in
    // segmentWriter_, which takes both split candidates and final segments.
    std::unique_ptr<DiagnosticsNDJSONWriter>* writers[] = {&session->lifecycleWriter_, &session->recogniserWriter_,
                                                           &session->segmentWriter_, &session->translationWriter_};
    for (std::size_t index = 0; index < std::size(logFiles); ++index) {
        auto writer = DiagnosticsNDJSONWriter::openFieldLog(*runDirectory / logFiles[index].path,
                                                            logFiles[index].queueLabel);
        if (!writer) {
            session->closed_ = true;  // the files already opened stay, empty; the manifest is not touched
            return nullptr;
        }
        // The handler captures copies of the sink, the run path and the file name, not the
        // session. The session owns the writer that holds it, so a strong capture would form a
        // cycle and a raw one would tie the handler to the session's lifetime.
        writer->setWriteFailureHandler([sink = session->environment_.runtimeEvent, run = *runDirectory,
                                        file = std::string(logFiles[index].path)](const fs::path&,
                                                                                  std::error_code error) {
            if (sink) {
                sink("diagnostics.write.failed",
                     {{"runID", run.filename().string()}, {"file", file}, {"error", error.message()}}, true,
                     std::source_location::current());
            }
        });
        *writers[index] = std::move(writer);
    }
    // Comes after the loop so that "running" appears only when all four logs are open. The
    // counters are still zero in this write. If the manifest cannot be read or written, the
    // session is returned all the same.
    session->updateManifest("running");
    return session;
}

// Only stores its arguments. The four writer pointers stay null until make fills them, and the
// record methods dereference them unchecked, so a session must not be used before make has
// returned it.
HistoryRefinementDiagnosticsSession::HistoryRefinementDiagnosticsSession(HistoryRefinementService::Request request,
                                                                         fs::path runDirectory,
                                                                         Environment environment, bool writesPreviews)
    : request_(std::move(request)),
      runDirectory_(std::move(runDirectory)),
      environment_(std::move(environment)),
      writesPreviews_(writesPreviews) {}

HistoryRefinementDiagnosticsSession::~HistoryRefinementDiagnosticsSession() {
    // Writers close in their own destructors; a session dropped without close() leaves the manifest "running".
}

// Does nothing without a sink. The source location sent is the one in this function, so the event
// name is what tells its callers apart.
void HistoryRefinementDiagnosticsSession::event(std::string_view name, nlohmann::json fields, bool important) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, important, std::source_location::current());
}

SpeechAnalyzerFileTranscriberDiagnostics HistoryRefinementDiagnosticsSession::fileTranscriberDiagnostics() {
    SpeechAnalyzerFileTranscriberDiagnostics diagnostics;
    // lock() yields a shared_ptr that lives for the duration of the call, so the session cannot be
    // destroyed while a result is being recorded.
    diagnostics.onResult = [weak = self_](const SpeechAnalyzerFileResultSummary& summary) {
        if (auto session = weak.lock()) session->recordRecogniserResult(summary);
    };
    diagnostics.onSplit = [weak = self_](const SpeechAnalyzerFileSplitObservation& observation) {
        if (auto session = weak.lock()) session->recordSplitObservation(observation);
    };
    return diagnostics;
}

// "t" is the wall clock when the row is built, which is separate from times the caller supplies,
// such as "receivedAt" in a recogniser row.
DiagnosticsFieldMap HistoryRefinementDiagnosticsSession::baseFields(const std::string& event) const {
    return {
        {"t", environment_.clock.wallNow()},
        {"event", event},
        {"recordingID", request_.recordingID},
        {"audioPath", request_.audioPath},
        {"recognitionOptionID", request_.recognitionOptionID},
        {"localeIdentifier", request_.localeIdentifier},
    };
}

void HistoryRefinementDiagnosticsSession::append(DiagnosticsNDJSONWriter& writer, const std::string& event,
                                                 const DiagnosticsFieldMap& fields) {
    DiagnosticsFieldMap record = baseFields(event);
    // The caller's fields go in last and win over a base field of the same key.
    // recordRecogniserResult relies on this: its row shows the summary's localeIdentifier, not the
    // request's.
    for (const auto& [key, value] : fields) record[key] = value;
    writer.appendFields(std::move(record));
}

// Runs change while holding lock_, which is not recursive: a change that called increment or
// snapshotCounters would deadlock. Keep it to plain updates of the counters and write the rows
// outside it.
template <class Change>
void HistoryRefinementDiagnosticsSession::increment(Change change) {
    std::lock_guard guard(lock_);
    change(counters_);
}

// Copies the whole struct under one lock, so the manifest shows values that belong to the same
// moment.
HistoryRefinementDiagnosticsSession::Counters HistoryRefinementDiagnosticsSession::snapshotCounters() const {
    std::lock_guard guard(lock_);
    return counters_;
}

void HistoryRefinementDiagnosticsSession::recordRecogniserResult(const SpeechAnalyzerFileResultSummary& summary) {
    increment([&](Counters& c) {
        ++c.recogniserResultCount;
        // Picks one of two counters and increments it under the same lock as the total, so finals
        // plus partials equal the total in every snapshot: one final and three partials give 4, 1
        // and 3.
        ++(summary.isFinal ? c.recogniserFinalCount : c.recogniserPartialCount);
    });
    DiagnosticsFieldValue::List options;
    for (const auto& option : summary.requestedSpeechOptions) options.emplace_back(option);
    DiagnosticsFieldMap fields{
        {"schemaVersion", 1},
        {"sequence", summary.sequence},
        {"receivedAt", summary.receivedAt},
        {"localeIdentifier", summary.localeIdentifier},
        {"isFinal", summary.isFinal},
        {"characterCount", summary.characterCount},
        {"utf8Count", summary.utf8Count},
        {"wordCount", summary.wordCount},
        {"runCount", summary.runCount},
        {"timedRunCount", summary.timedRunCount},
        {"textHash", summary.textHash},
        {"requestedSpeechOptions", std::move(options)},
    };
    // This preview arrives ready-made in the summary and is not shortened here, unlike those
    // passed through preview(). Hash and counts are written either way.
    if (writesPreviews_) fields["textPreview"] = summary.textPreview;
    // A time that is not known leaves its key out of the row. Readers must not take a missing key
    // for 0, which is a valid start.
    if (summary.audioStartSeconds) fields["audioStartSeconds"] = *summary.audioStartSeconds;
    if (summary.audioEndSeconds) fields["audioEndSeconds"] = *summary.audioEndSeconds;
    if (summary.audioDurationSeconds) fields["audioDurationSeconds"] = *summary.audioDurationSeconds;
    append(*recogniserWriter_, "apple.result", fields);
}

// Goes into the same log as the final segments; the event name separates the two. "textHash" is
// computed here from the piece's own text, while "resultTextHash" is passed on as received.
void HistoryRefinementDiagnosticsSession::recordSplitObservation(
    const SpeechAnalyzerFileSplitObservation& observation) {
    increment([](Counters& c) { ++c.splitObservationCount; });
    DiagnosticsFieldMap fields{
        {"schemaVersion", 1},
        {"resultSequence", observation.resultSequence},
        {"resultIsFinal", observation.resultIsFinal},
        {"pieceIndex", observation.pieceIndex},
        {"pieceCount", observation.pieceCount},
        {"characterCount", observation.characterCount},
        {"wordCount", observation.wordCount},
        {"startSeconds", observation.startSeconds},
        {"endSeconds", observation.endSeconds},
        {"durationSeconds", nonNegativeDuration(observation.startSeconds, observation.endSeconds)},
        {"wordTimelineCount", observation.wordTimelineCount},
        {"resultTextHash", observation.resultTextHash},
        {"splitStrategy", observation.splitStrategy},
        {"textHash", DisplayUnitObservationLog::fnv1a64Hex(observation.text)},
    };
    if (writesPreviews_) fields["textPreview"] = preview(observation.text, piecePreviewLimit);
    append(*segmentWriter_, "segment.splitCandidate", fields);
}

void HistoryRefinementDiagnosticsSession::recordFinalSegments(
    const std::vector<SpeechAnalyzerFileTranscriptionResult::Segment>& segments) {
    // Sets the count instead of adding to it. Calls with 12 and then 10 segments leave 10 in the
    // manifest, while the log holds all 22 rows. An empty list sets 0 and writes no row.
    increment([&](Counters& c) { c.finalSegmentCount = static_cast<std::int64_t>(segments.size()); });
    for (std::size_t index = 0; index < segments.size(); ++index) {
        const auto& segment = segments[index];
        DiagnosticsFieldMap fields{
            {"schemaVersion", 1},
            {"index", index},
            {"characterCount", UnicodeText::characterCount(segment.text)},
            {"wordCount", RecogniserText::wordCount(segment.text)},
            {"startSeconds", segment.start},
            {"endSeconds", segment.end},
            {"durationSeconds", nonNegativeDuration(segment.start, segment.end)},
            {"wordTimelineCount", segment.words.size()},
            {"textHash", DisplayUnitObservationLog::fnv1a64Hex(segment.text)},
        };
        if (writesPreviews_) fields["textPreview"] = preview(segment.text, segmentPreviewLimit);
        append(*segmentWriter_, "segment.final", fields);
    }
}

// The manifest gets a flag, not a count: saving twice adds two lifecycle rows but leaves the flag
// at true. The segment count and timeline kind appear only in the row.
void HistoryRefinementDiagnosticsSession::recordSourceSaved(int segmentCount, const std::string& timelineKind) {
    increment([](Counters& c) { c.sourceSaved = true; });
    recordLifecycle("history.refine.source.saved", "instant", std::nullopt,
                    {{"segments", segmentCount}, {"timelineKind", timelineKind}});
}

void HistoryRefinementDiagnosticsSession::recordBilingualSaved(int segmentCount, const std::string& targetLanguage) {
    increment([](Counters& c) { c.bilingualSaved = true; });
    recordLifecycle("history.refine.translation.saved", "instant", std::nullopt,
                    {{"segments", segmentCount}, {"targetLanguage", targetLanguage}});
}

// Builds the part that the start, success and failure rows share, without writing or counting
// anything. Index and source hash are the same for the same input, so an outcome can be matched to
// its start.
DiagnosticsFieldMap HistoryRefinementDiagnosticsSession::translationRecord(int index,
                                                                           const std::string& sourceText,
                                                                           const std::string& sourceLanguage,
                                                                           const std::string& targetLanguage) const {
    DiagnosticsFieldMap fields{
        {"schemaVersion", 1},
        {"index", index},
        {"sourceLanguage", sourceLanguage},
        {"targetLanguage", targetLanguage},
        {"sourceCharacters", UnicodeText::characterCount(sourceText)},
        {"sourceWords", RecogniserText::wordCount(sourceText)},
        {"sourceHash", DisplayUnitObservationLog::fnv1a64Hex(sourceText)},
    };
    if (writesPreviews_) fields["sourcePreview"] = preview(sourceText, piecePreviewLimit);
    return fields;
}

// If each start gets at most one outcome, the counters show what was left open: 5 starts, 3
// successes and 1 failure mean one translation without a recorded outcome.
void HistoryRefinementDiagnosticsSession::recordTranslationStart(int index, const std::string& sourceText,
                                                                 const std::string& sourceLanguage,
                                                                 const std::string& targetLanguage) {
    increment([](Counters& c) { ++c.translationStartCount; });
    append(*translationWriter_, "translation.start",
           translationRecord(index, sourceText, sourceLanguage, targetLanguage));
}

void HistoryRefinementDiagnosticsSession::recordTranslationSuccess(int index, const std::string& sourceText,
                                                                   const std::string& translatedText,
                                                                   const std::string& sourceLanguage,
                                                                   const std::string& targetLanguage,
                                                                   double elapsedSeconds) {
    increment([](Counters& c) { ++c.translationSuccessCount; });
    auto fields = translationRecord(index, sourceText, sourceLanguage, targetLanguage);
    // The caller measures this; it is not derived from the "t" values of the start and success
    // rows.
    fields["elapsedSeconds"] = elapsedSeconds;
    fields["translatedCharacters"] = UnicodeText::characterCount(translatedText);
    fields["translatedHash"] = DisplayUnitObservationLog::fnv1a64Hex(translatedText);
    if (writesPreviews_) fields["translatedPreview"] = preview(translatedText, piecePreviewLimit);
    append(*translationWriter_, "translation.success", fields);
}

void HistoryRefinementDiagnosticsSession::recordTranslationFailure(int index, const std::string& sourceText,
                                                                   const std::string& sourceLanguage,
                                                                   const std::string& targetLanguage,
                                                                   const std::string& error, double elapsedSeconds) {
    increment([](Counters& c) { ++c.translationFailureCount; });
    // There is no translation to describe, so the row has the error where a success has the
    // translated keys.
    auto fields = translationRecord(index, sourceText, sourceLanguage, targetLanguage);
    fields["elapsedSeconds"] = elapsedSeconds;
    fields["error"] = error;
    append(*translationWriter_, "translation.failure", fields);
}

void HistoryRefinementDiagnosticsSession::recordLifecycle(const std::string& event, const std::string& phase,
                                                          std::optional<double> elapsedSeconds,
                                                          const DiagnosticsFieldMap& fields) {
    // The caller's fields are nested under "fields" instead of being merged flat as in the other
    // logs, so they cannot replace "phase" or a base field. A segment count of 12, for example, is
    // read from fields.segments.
    DiagnosticsFieldMap own{{"phase", phase}, {"fields", fields}};
    if (elapsedSeconds) own["elapsedSeconds"] = *elapsedSeconds;
    append(*lifecycleWriter_, event, own);
}

// Only the first call has an effect, so a later one cannot change the status already written.
// closed_ is not covered by lock_, so calls must not overlap.
void HistoryRefinementDiagnosticsSession::close(const std::string& status) {
    if (closed_) return;
    closed_ = true;
    // The writers close before the manifest is updated because fileEntry reads the sizes from
    // disk, and these should be the sizes of finished logs.
    lifecycleWriter_->close();
    recogniserWriter_->close();
    segmentWriter_->close();
    translationWriter_->close();
    updateManifest(status);
}

void HistoryRefinementDiagnosticsSession::updateManifest(const std::string& status) {
    // Held from the read to the write. Without it, another holder of the same lock could save the
    // manifest in between, and its change would be lost when the older copy is written back.
    // Rereading the file each time also keeps keys that others have added since.
    std::lock_guard manifestLock(DiagnosticsManifestLock::shared());
    auto manifest = readManifest(runDirectory_);
    if (!manifest) {
        // Not ours to replace; the logs stand on their own.
        if (!reportedManifestSkip_) {
            // make and close both get here, so the flag limits the report to one per session.
            reportedManifestSkip_ = true;
            event("history.refine.diagnostics.manifestSkipped",
                  {{"runID", runDirectory_.filename().string()}, {"recordingID", request_.recordingID.uuidString()}},
                  true);
        }
        return;
    }
    // Takes lock_ briefly while the manifest lock is held. Code that holds lock_ must therefore
    // not ask for the manifest lock, or the two could deadlock.
    const Counters c = snapshotCounters();
    // Paths only; the full entries go into the top-level "files" below. The block is assigned as a
    // whole, so a later refinement in the same run replaces the earlier one's block.
    nlohmann::json files = nlohmann::json::array();
    for (const auto& file : logFiles) files.push_back(file.path);
    (*manifest)["refinementDiagnostics"] = {
        {"schemaVersion", 1},
        {"status", status},
        {"recordingID", request_.recordingID.uuidString()},
        {"audioPath", request_.audioPath},
        {"recognitionOptionID", request_.recognitionOptionID},
        {"localeIdentifier", request_.localeIdentifier},
        {"files", std::move(files)},
        {"counters",
         {{"appleResultCount", c.recogniserResultCount},
          {"appleFinalCount", c.recogniserFinalCount},
          {"applePartialCount", c.recogniserPartialCount},
          {"splitObservationCount", c.splitObservationCount},
          {"finalSegmentCount", c.finalSegmentCount},
          {"translationStartCount", c.translationStartCount},
          {"translationSuccessCount", c.translationSuccessCount},
          {"translationFailureCount", c.translationFailureCount},
          {"sourceSaved", c.sourceSaved},
          {"bilingualSaved", c.bilingualSaved}}},
    };

    // operator[] inserts null when the key is missing, and the check turns that, or any other
    // non-array, into an empty list. entries is a reference, so the edits below land in the
    // manifest itself.
    auto& entries = (*manifest)["files"];
    if (!entries.is_array()) entries = nlohmann::json::array();
    for (const auto& file : logFiles) {
        auto entry = fileEntry(runDirectory_, file);
        // Matching by name lets the first write add the four entries and the closing write replace
        // them with current sizes, without duplicates. Other entries may have any shape, so types
        // are checked before get, which would throw on a mismatch.
        auto existing = std::find_if(entries.begin(), entries.end(), [&](const nlohmann::json& candidate) {
            if (!candidate.is_object()) return false;
            const auto name = candidate.find("name");
            return name != candidate.end() && name->is_string() && name->get<std::string>() == file.name;
        });
        if (existing != entries.end()) {
            *existing = std::move(entry);
        } else {
            entries.push_back(std::move(entry));
        }
    }
    const auto text = Json::encodePrettySorted(*manifest, JsonOptions{.escapeSlashes = true});
    // Without encoded text nothing is written and the file on disk keeps its earlier content.
    if (!text) return;
    // A failed write is reported as an event and not passed to the caller, so it does not stop
    // make or close. The error code's text stands in when the failure has no message of its own.
    if (const auto failure = atomicWrite(runDirectory_ / "manifest.json", *text)) {
        event("diagnostics.write.failed",
              {{"runID", runDirectory_.filename().string()},
               {"file", "manifest.json"},
               {"error", failure->message.empty() ? failure->code.message() : failure->message}},
              true);
    }
}

}  // namespace lumenvale
