/*
 * Keeps the folder of one live run, from its creation to the manifest that lists its contents.
 * start() makes the folder, opens the line logs and writes settings.json; finish() closes the data
 * logs, writes the closing documents and measures the files for manifest.json last. A full run
 * gets all of this, a core run just the settings, the lifecycle log and a shorter manifest.
 * runDir_ marks a run as current, and the steps of a run do nothing without it. The lifecycle and
 * live caption logs stay open past finish() until closeLifecycle(), and
 * refreshFinishedRunTranscripts() can still replace the transcripts of the run that finished last.
 */
#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <ctime>
#include <mutex>
#include <source_location>
#include <vector>

#include "App/Diagnostics/DiagnosticsManifestLock.hpp"
#include "App/Diagnostics/RunSettingsSnapshot.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Diagnostics/DiagnosticsRunContext.hpp"
#include "Core/Diagnostics/RecognitionEngineNames.hpp"
#include "Core/Diagnostics/RunLifecycleFields.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Replay/ArenaTimelineExport.hpp"
#include "Core/Runtime/Files/AtomicWrite.hpp"
#include "Core/Runtime/Files/DataFolder.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace fs = std::filesystem;

namespace lumenvale {
namespace {

using Phase = RunLifecycleObservation::Phase;

// Limit handed to readWholeFile when refreshManifestTranscriptSummary reads a manifest back: 64 ×
// 1024 × 1024 = 67,108,864 bytes. When that read yields nothing, the manifest stays as it is and
// an event says so.
constexpr std::uint64_t maxSessionManifestBytes = 64ull * 1024 * 1024;
// Fixed text that manifestDocument puts into the manifest of a full run; a core manifest does not
// carry it.
constexpr const char* analysisCommandsDisabledReason =
    "internal tools disabled; release builds must not scan for the developer repository while stopping a live "
    "session";

// The manifest's descriptions of the recogniser's files, as earlier runs wrote them.
constexpr char summaryResultsDescription[] = "Low-cost Apple SpeechTranscriber result summary for long live runs.";
// The row with this text is in the manifest of a full run whatever the mode, but
// openFullRunWriters opens apple_raw.ndjson in fullRaw mode alone. In the other modes the entry
// therefore reads "exists": false and has no "bytes".
constexpr char rawResultsDescription[] =
    "Opt-in full Apple SpeechTranscriber.Result expansion before Lumenvale coalescing/boundary/freeze processing.";
constexpr char finalReconcileDescription[] =
    "Lumenvale live-final arbitration: Apple final vs last partial, including dirty low-confidence final rescue and "
    "suppressed final fragments.";
constexpr char liveCaptionEventsDescription[] =
    "Live caption display observations: frame build/update, display settings, and layout-mode evidence. In "
    "non-fullRaw Apple diagnostics modes, high-frequency partial/core activity frames are sampled.";
constexpr char displayUnitEventsDescription[] =
    "Published display-frame text unit tail samples with hashes/previews and translation unit linkage. In "
    "non-fullRaw Apple diagnostics modes, high-frequency partial/core activity frames are sampled.";

// One row of the manifest's file list. The name is a key, not just a label:
// refreshManifestTranscriptSummary finds the "transcript" and "bilingualTranscript" entries by it,
// so renaming either row here alone would make a refresh append a second entry instead of
// replacing the first.
struct FileRow {
    const char* name;
    // Relative to the run folder. It is empty for the one file whose name depends on the run's
    // option title; manifestDocument then builds the path with recogniserEventFileName.
    const char* path;  // empty: the recogniser event file
    const char* description;
};

// Shared by the table below and the late refresh, so that an entry rebuilt after the finish keeps
// the wording it had in the first manifest.
constexpr const char* transcriptDescription =
    "Diagnostics transcript snapshot. For the exact subtitle-window contents at stop, use live-window-stop-*.";
constexpr const char* bilingualTranscriptDescription =
    "Diagnostics bilingual transcript snapshot when translation is available. For exact stop-time window contents, "
    "use live-window-stop-bilingual.txt.";

// The files that a full run's manifest lists, in the order in which they appear there. A row is no
// promise that the file exists: report files, refinement logs and mode-dependent logs are listed
// too, and fileEntry records for each whether it is on disk. The table is built on first use and
// kept for the life of the process.
const std::vector<FileRow>& fullFileTable() {
    static const std::vector<FileRow> rows = {
        {"settings", "settings.json", "Settings snapshot captured at session start."},
        {"timeline", "timeline.json", "Arena-compatible live timeline."},
        {"transcript", "transcript.txt", transcriptDescription},
        {"bilingualTranscript", "bilingual-transcript.txt", bilingualTranscriptDescription},
        {"liveWindowStopSnapshot", "live-window-stop-snapshot.json",
         "Exact live subtitle window payload captured after stop translation drain and before audio "
         "compression/refinement."},
        {"liveWindowStopSource", "live-window-stop-source.txt", "Exact stop-time live subtitle source text."},
        {"liveWindowStopBilingual", "live-window-stop-bilingual.txt",
         "Exact stop-time live subtitle source + translation text."},
        {"perfSamples", "perf.csv", "Process-level performance samples."},
        {"perfThreads", "perf_threads.ndjson",
         "Per-sample top process threads by CPU, to tell main-thread, language-runtime and engine-side load apart."},
        {"perfPipeline", "perf_pipeline.ndjson", "Per-sample live pipeline counters and deltas aligned with perf.csv."},
        {"perfSummary", "perf.json", "Run-level performance metadata and engine counters."},
        {"idleMemorySentinel", "events/idle_memory_sentinel.ndjson",
         "Post-stop low-frequency idle memory samples for catching leaks after recording has finished."},
        {"idleMemoryAlarms", "events/idle_memory_alarm.ndjson",
         "Detailed snapshots emitted whenever post-stop process memory crosses a new 1 GB threshold."},
        {"asrEvents", "", "Raw ASR events for replay/sweep."},
        {"appleSummaryResults", "events/apple_summary.ndjson",
         summaryResultsDescription},
        {"appleRawResults", "events/apple_raw.ndjson",
         rawResultsDescription},
        {"appleFinalReconcile", "events/apple_reconcile.ndjson",
         finalReconcileDescription},
        {"boundaryEvents", "events/boundary.ndjson", "Boundary decisions emitted by BoundaryEngine."},
        {"translationEvents", "events/translation.ndjson",
         "Translation start/success/failure observations with translation unit IDs, member segment IDs, and visible "
         "result segment IDs."},
        {"liveCaptionEvents", "events/live_caption.ndjson",
         liveCaptionEventsDescription},
        {"displayUnitEvents", "events/display_units.ndjson",
         displayUnitEventsDescription},
        {"refineLifecycleEvents", "events/refine_lifecycle.ndjson",
         "Background history refinement spans linked to this recording."},
        {"refineAppleSummary", "events/refine_apple_summary.ndjson",
         RecognitionEngineNames::refinementSummaryDescription},
        {"refineSegments", "events/refine_segments.ndjson",
         "File-mode split/coalesced segments that overwrite the saved history transcript."},
        {"refineTranslation", "events/refine_translation.ndjson",
         "Stop-time refined translation starts/successes/failures."},
        {"lifecycleEvents", "events/lifecycle.ndjson",
         "Session lifecycle spans for start, stop, persistence, and diagnostics."},
        {"reportMarkdown", "report/diagnostics-report.md", "Generated report after running report command."},
        {"reportJSON", "report/diagnostics-report.json",
         "Machine-readable diagnostics report after running report command."},
    };
    return rows;
}

// Describes one file as it is on disk at this moment, so it has to run after the file was written.
// A file that is absent still gets an entry, with "exists": false.
nlohmann::json fileEntry(const fs::path& run, const std::string& name, const std::string& path,
                         const std::string& description) {
    std::error_code error;
    // symlink_status looks at the entry itself, so a link whose target is gone counts as existing.
    // file_size below follows the link and fails for it, which gives an entry with "exists": true
    // and no "bytes".
    const bool exists = fs::exists(fs::symlink_status(run / path, error));
    nlohmann::json entry = {{"name", name}, {"path", path}, {"description", description}, {"exists", exists}};
    const auto bytes = fs::file_size(run / path, error);
    // "bytes" is left out rather than set to 0 when the size cannot be read, so an empty file (0)
    // and an absent one stay distinguishable.
    if (!error) entry["bytes"] = bytes;
    return entry;
}

// Whole milliseconds, with the rest cut off and not rounded: 0.0129 s gives 12.
std::int64_t elapsedMS(double seconds) { return static_cast<std::int64_t>(seconds * 1000.0); }


// Text form of the engine for the manifests' "engine" field. An option with the locale en-US gives
// appleAnalyzer(localeIdentifier: "en-US"); the quotes are part of the value, and JSON encoding
// escapes them.
std::string engineText(const RecognitionOption& option) {
    return "appleAnalyzer(localeIdentifier: \"" + option.engine.localeIdentifier + "\")";
}

// Gives "systemAudio", or for a microphone its device: "microphone(deviceID: 42)" when one is set
// and "microphone(deviceID: nil)" when none is.
std::string audioSourceText(const AudioSource& source) {
    if (source.isSystemAudio()) return "systemAudio";
    const auto device = source.deviceID();
    return "microphone(deviceID: " + (device ? std::to_string(*device) : std::string("nil")) + ")";
}

}  // namespace

// The first failed write of each file of one run, reported once; writer queues report here too.
struct SessionDiagnosticsRecorder::WriteFailures {
    // Guards `reported` alone. The folder and the sink are set before the object is handed to a
    // writer and do not change afterwards, so they are read without the lock.
    std::mutex mutex;
    std::set<std::string> reported;
    fs::path runDirectory;
    RuntimeEventSink sink;

    // Callable from several threads at once. The insert under the lock decides which caller is
    // first for a file; later failures of the same file return silently. The sink runs after the
    // lock is released, so a slow sink does not hold up other reporters, and one that ends up back
    // here does not deadlock.
    void report(const fs::path& path, const std::string& error) {
        // Files are named relative to the run, as in "events/boundary.ndjson". An empty result (no
        // relative form exists) or one that starts with ".." (outside the run) is replaced by the
        // full path, so that the event still tells which file failed.
        std::string file = path.lexically_relative(runDirectory).generic_string();
        if (file.empty() || file.starts_with("..")) file = path.string();
        {
            std::lock_guard lock(mutex);
            if (!reported.insert(file).second) return;
        }
        if (sink) {
            sink("diagnostics.write.failed",
                 {{"runID", runDirectory.filename().string()}, {"file", file}, {"error", error}}, true,
                 std::source_location::current());
        }
    }
};

SessionDiagnosticsRecorder::SessionDiagnosticsRecorder(Environment environment)
    : environment_(std::move(environment)) {}

// Ends a run that is still going without a manifest and without deleting its folder. The sampler
// goes first because its callback reads pipelineProbe_ through `this`, which must not happen once
// the members are being destroyed.
SessionDiagnosticsRecorder::~SessionDiagnosticsRecorder() {
    if (samplerRunning_) environment_.perfSampler.stop();
    closeAllWriters();
}

// Turns an option title into a file name: "/" becomes "-", then spaces and NULs become "_", so
// "A/B test" gives "A-B_test.ndjson". openFullRunWriters and manifestDocument both call it with
// optionTitle_. The title must therefore stay the same for the whole run, or the manifest would
// point at a file that was not written.
std::string SessionDiagnosticsRecorder::recogniserEventFileName(const std::string& optionTitle) {
    std::string name = optionTitle;
    for (char& c : name) {
        if (c == '/') c = '-';
    }
    for (char& c : name) {
        if (c == ' ') c = '_';
    }
    // A NUL would end the path early; nothing else in a title can leave events/.
    for (char& c : name) {
        if (c == '\0') c = '_';
    }
    return name + ".ndjson";
}

// "Live-" and the local start time, cut down to the whole second, so a start at 14:03:07.9 ends in
// "14-03-07". abandon() checks for this prefix before it deletes a folder; a change here has to be
// made there too. With a four-digit year the stamp takes 19 characters and a NUL, which the
// 32-byte buffer holds.
std::string SessionDiagnosticsRecorder::runFolderName(double wallSeconds) {
    const std::time_t whole = static_cast<std::time_t>(std::floor(wallSeconds));
    std::tm local{};
    localtime_r(&whole, &local);
    char stamp[32];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
    return "Live-" + std::string(stamp, length);
}

// Returns a folder name that nothing occupies yet, without creating it. Two runs in the same
// second, or in the hour that the clock repeats when summer time ends, share a name: the first
// keeps it, the next gets "-2", and so on up to "-99". After that, the first 8 characters of a
// UUID are appended, and that last name is not checked.
fs::path SessionDiagnosticsRecorder::uniqueRunDirectory(const std::string& name) const {
    const fs::path base = diagnosticsDirectory();
    // Looks at the entry itself, so a dangling link also counts as taken and the run does not get
    // a name that leads somewhere else.
    const auto taken = [](const fs::path& path) {
        std::error_code error;
        return fs::exists(fs::symlink_status(path, error));
    };
    if (!taken(base / name)) return base / name;
    for (int n = 2; n <= 99; ++n) {
        auto candidate = base / (name + "-" + std::to_string(n));
        if (!taken(candidate)) return candidate;
    }
    const Uuid uuid = environment_.makeUuid ? environment_.makeUuid() : Uuid::random();
    return base / (name + "-" + uuid.uuidString().substr(0, 8));
}

// Hands an event to the runtime sink; without a sink the event is dropped, and callers need not
// check.
void SessionDiagnosticsRecorder::event(std::string_view name, nlohmann::json fields, bool important) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, important, std::source_location::current());
}

// The handler owns a share of this run's WriteFailures and holds no pointer to the recorder. A
// log's queue may therefore report late, and the failure is still filed under the run the log
// belongs to, even when the recorder has begun another. For the same reason writeFailures_ must be
// set before this is called. A log that did not open is null and is skipped.
template <class W>
void SessionDiagnosticsRecorder::watchWrites(W* writer) {
    if (!writer) return;
    writer->setWriteFailureHandler([failures = writeFailures_](const fs::path& path, std::error_code error) {
        failures->report(path, error.message());
    });
}

void SessionDiagnosticsRecorder::reportWriteFailure(const fs::path& path, const std::string& error) {
    // Reached when a write fails before any run has set up its own tracker. The folder of the
    // failing file then stands in for the run folder, and its name becomes the event's runID.
    if (!writeFailures_) {
        writeFailures_ = std::make_shared<WriteFailures>();
        writeFailures_->runDirectory = path.parent_path();
        writeFailures_->sink = environment_.runtimeEvent;
    }
    writeFailures_->report(path, error);
}

// Returns an empty string on success, otherwise the error text, which finish() passes on to
// noteFinishStep. The failure has already gone to the sink by then, so callers may ignore the
// result.
std::string SessionDiagnosticsRecorder::writeFile(const fs::path& path, std::string_view bytes) {
    // Whole or absent for readers is what a run needs; waiting for the disk would hold up start and stop.
    const auto failure = atomicWrite(path, bytes, AtomicFile::Durability::unflushed);
    if (!failure) return {};
    // The message can be empty; the text of the error code takes its place, because callers read
    // an empty string as success.
    const std::string error = failure->message.empty() ? failure->code.message() : failure->message;
    reportWriteFailure(path, error);
    return error;
}

// Returns like writeFile. A document that cannot be encoded is reported through the return value
// alone, since no write was tried, and a file already at the path is left untouched.
std::string SessionDiagnosticsRecorder::writeJSON(const fs::path& path, const nlohmann::json& document) {
    const auto text = Json::encodePrettySorted(document, JsonOptions{.escapeSlashes = true});
    if (!text) return "not representable as JSON";
    return writeFile(path, *text);
}

// MARK: - Start and the ways a run ends unfinished

void SessionDiagnosticsRecorder::start(std::string optionID, std::string optionTitle, AudioSource audioSource,
                                       std::string audioSourceName,
                                       LiveAudioInactivityAutoStopConfiguration audioInactivityAutoStop,
                                       double sampleRate, bool capturesFullDiagnostics) {
    // Ends whatever is left of the run before: a run that was not finished, and also the lifecycle
    // and live caption logs that finish() leaves open. It clears lastFinishedRunDir_ as well, so
    // once a new run starts, the transcripts of the old one can no longer be refreshed.
    stopWithoutExport();
    // One reading serves both t0_ and the folder name, so the manifest's "startedWall" and the
    // name of the folder describe the same moment.
    const double now = environment_.clock.wallNow();
    t0_ = now;
    capturesFullDiagnostics_ = capturesFullDiagnostics;
    stopRequestFields_.clear();
    // 0 means that the rate is not known yet; noteAudioBuffer then fills it in from the audio.
    sampleRate_ = sampleRate;
    optionID_ = std::move(optionID);
    optionTitle_ = std::move(optionTitle);
    audioSource_ = audioSource;
    audioSourceName_ = std::move(audioSourceName);
    audioInactivityAutoStop_ = audioInactivityAutoStop;

    const fs::path run = uniqueRunDirectory(runFolderName(now));
    // Other failures leave the writers unable to open, and they stay absent.
    const auto prepared = DataFolder::prepareInside(environment_.appSupportBase,
                                                    run.lexically_relative(environment_.appSupportBase) / "events");
    // runDir_ is still empty at this point, so after this return finish(), the stop snapshot and
    // the notifications of a run do nothing, and the logs stay null. With other errors the run
    // goes on, and each file that cannot be written is dealt with by itself.
    if (prepared == std::errc::not_a_directory) {
        // Through a link the run, transcripts included, would be written outside the base.
        LumenvaleLog::diagnostics().error([&] {
            return "Lumenvale diagnostics skipped: " + diagnosticsDirectory().string() + " is not a real folder";
        });
        return;
    }
    runDir_ = run;
    // A new tracker for each run, so a file that failed in the last run is reported again if it
    // fails in this one. It has to exist before the first watchWrites below.
    writeFailures_ = std::make_shared<WriteFailures>();
    writeFailures_->runDirectory = run;
    writeFailures_->sink = environment_.runtimeEvent;
    // Emptied before openFullRunWriters starts the sampler, whose first sample would otherwise
    // carry over what the previous run left in the probe.
    pipelineProbe_.replace({});

    // Opened for core runs as well: it is their one event log. It comes before the other logs so
    // that "session.start" can be recorded as soon as they are open.
    lifecycleWriter_ = RunLifecycleObservationLog::Writer::open(run / "events" / "lifecycle.ndjson");
    watchWrites(lifecycleWriter_.get());
    if (capturesFullDiagnostics_) openFullRunWriters(run);

    // A core run opens none of the recogniser's logs, so its start record says "off" whatever the
    // setting is.
    const std::string mode =
        capturesFullDiagnostics_ ? std::string(toString(environment_.settings.recogniserDiagnosticsMode.get()))
                                 : std::string("off");
    const std::string level(storageName(environment_.settings.diagnosticsLevel.get()));
    const DiagnosticsFieldMap startFields{
        {"optionID", optionID_},
        {"optionTitle", optionTitle_},
        {"audioSource", DiagnosticsFieldValue::Description{audioSourceText(audioSource_)}},
        {"audioSourceName", audioSourceName_},
        {"appleDiagnosticsMode", mode},
        {"diagnosticsLevel", level},
        {"capturesFullDiagnostics", capturesFullDiagnostics_},
    };
    recordLifecycle("session.start", Phase::instant, std::nullopt, startFields);
    if (liveCaptionWriter_) {
        liveCaptionWriter_->append("diagnostics.start", environment_.clock.wallNow(),
                                   RunSettingsSnapshot::displaySnapshotFields(environment_.settings));
    }
    writeSettingsSnapshot(run);
    environment_.notifications.post(runDidUpdateNotification, run);

    nlohmann::json done = {{"runID", run.filename().string()}, {"dir", run.string()}};
    for (const auto& [key, value] : RunLifecycleFields::stringify(startFields)) done[key] = value;
    // The loop above copied the start fields as text; this puts the flag back as a JSON Boolean,
    // so it must come after the loop.
    done["capturesFullDiagnostics"] = capturesFullDiagnostics_;
    event("diagnostics.start.done", std::move(done), true);
    LumenvaleLog::diagnostics().notice("Lumenvale diagnostics started: " + run.string());
}

// Opens what a full run has beyond a core run. Interval and diagnostics mode are read here once:
// changing either setting in the middle of a run neither adds nor removes a log. A log that fails
// to open stays null, and closeTogether and watchWrites skip it.
void SessionDiagnosticsRecorder::openFullRunWriters(const fs::path& run) {
    auto& settings = environment_.settings;
    // The sampler calls the lambda for its pipeline figures for as long as it runs, so it keeps
    // using `this`. abandon(), finishFullRun() and the destructor all stop it, with
    // samplerRunning_ telling them whether there is anything to stop.
    environment_.perfSampler.start(run, settings.perfSampleIntervalSeconds.get(),
                                   [this] { return pipelineProbe_.snapshot(); });
    samplerRunning_ = true;

    const fs::path events = run / "events";
    eventWriter_ = ASREventLog::Writer::open(events / recogniserEventFileName(optionTitle_));
    boundaryWriter_ = BoundaryObservationLog::Writer::open(events / "boundary.ndjson");
    translationWriter_ = TranslationObservationLog::Writer::open(events / "translation.ndjson");
    correctionWriter_ = CorrectionObservationLog::Writer::open(events / "correction.ndjson");
    liveCaptionWriter_ = LiveCaptionObservationLog::Writer::open(events / "live_caption.ndjson");
    displayUnitWriter_ = DisplayUnitObservationLog::Writer::open(events / "display_units.ndjson");
    recogniserReconcileWriter_ = RecogniserFinalReconcileLog::Writer::open(events / "apple_reconcile.ndjson");
    // The mode decides about two files: summary opens apple_summary.ndjson, fullRaw opens that and
    // apple_raw.ndjson, and any other mode opens neither.
    const auto mode = settings.recogniserDiagnosticsMode.get();
    if (mode == RecogniserDiagnosticsMode::summary || mode == RecogniserDiagnosticsMode::fullRaw) {
        recogniserSummaryWriter_ = RecogniserSummaryLog::Writer::open(events / "apple_summary.ndjson");
    }
    if (mode == RecogniserDiagnosticsMode::fullRaw) {
        recogniserRawWriter_ = RecogniserRawResultLog::Writer::open(events / "apple_raw.ndjson");
    }
    watchWrites(eventWriter_.get());
    watchWrites(boundaryWriter_.get());
    watchWrites(translationWriter_.get());
    watchWrites(correctionWriter_.get());
    watchWrites(liveCaptionWriter_.get());
    watchWrites(displayUnitWriter_.get());
    watchWrites(recogniserReconcileWriter_.get());
    watchWrites(recogniserSummaryWriter_.get());
    watchWrites(recogniserRawWriter_.get());
}

void SessionDiagnosticsRecorder::writeSettingsSnapshot(const fs::path& run) {
    // Filled by position, so the order must match the members of RunSettingsSnapshot::Run. The
    // option's ID and title are both strings, and swapping them would compile without complaint.
    const RunSettingsSnapshot::Run values{optionID_,          optionTitle_,
                                          audioSource_,       audioSourceName_,
                                          audioInactivityAutoStop_, capturesFullDiagnostics_};
    writeJSON(run / "settings.json",
              RunSettingsSnapshot::document(environment_.settings, values, environment_.windowVisible));
}

void SessionDiagnosticsRecorder::recordLifecycle(const std::string& name, Phase phase,
                                                 std::optional<double> elapsedSeconds,
                                                 const DiagnosticsFieldMap& fields) {
    // Kept before the check for the log, so the manifest's "stop" block has the reason for the
    // stop even when lifecycle.ndjson could not be opened. The request must be recorded before
    // finish(), which reads these fields; a second request replaces the first.
    if (name == "listen.stop.requested") stopRequestFields_ = fields;
    if (!lifecycleWriter_) return;
    lifecycleWriter_->append(RunLifecycleObservation{environment_.clock.wallNow(), name, phase, elapsedSeconds,
                                                     RunLifecycleFields::stringify(fields)});
}

// Takes the first known rate and ignores later ones: with 0 stored, a buffer at 48000 sets it, and
// one at 44100 after that changes nothing. A rate given to start() is not overwritten either. The
// value ends up in timeline.json and in the manifest's summary.
void SessionDiagnosticsRecorder::noteAudioBuffer(double sampleRate) {
    if (sampleRate_ != 0) return;
    sampleRate_ = sampleRate;
    event("diagnostics.audio.sampleRateObserved",
          {{"sampleRate", sampleRate}, {"runID", runDir_ ? runDir_->filename().string() : std::string()}}, false);
}

namespace {

// Every writer's queue works through its backlog at the same time; then each is waited for and dropped.
template <class... Writers>
void closeTogether(std::unique_ptr<Writers>&... writers) {
    ((writers ? writers->beginClose() : void()), ...);
    ((writers ? writers->close() : void()), ...);
    (writers.reset(), ...);
}

}  // namespace

// Leaves the lifecycle and live caption logs open on purpose: finishFullRun still records its
// steps after this, and closeLifecycle() ends both later. Calling it again does no harm, as closed
// logs are null.
void SessionDiagnosticsRecorder::closeDataWriters() {
    closeTogether(eventWriter_, boundaryWriter_, translationWriter_, correctionWriter_, recogniserRawWriter_,
                  recogniserSummaryWriter_, recogniserReconcileWriter_, displayUnitWriter_);
}

// Closes the data logs and the two that outlive a finish. Used where no further record is wanted:
// when a run is abandoned and when the recorder is destroyed.
void SessionDiagnosticsRecorder::closeAllWriters() {
    closeTogether(eventWriter_, boundaryWriter_, translationWriter_, correctionWriter_, recogniserRawWriter_,
                  recogniserSummaryWriter_, recogniserReconcileWriter_, displayUnitWriter_, lifecycleWriter_,
                  liveCaptionWriter_);
}

// Ends the current run without timeline or manifest, and optionally deletes it. The order matters:
// the sampler is stopped and the logs are closed first, so that nothing writes into the folder
// while it is being removed. Without a current run it still closes logs that a finish left open,
// but posts no notification.
void SessionDiagnosticsRecorder::abandon(bool removeFolder) {
    // Copied because runDir_ is reset below, while the folder is still needed for the removal and
    // the notification.
    const auto run = runDir_;
    if (samplerRunning_) environment_.perfSampler.stop();
    samplerRunning_ = false;
    closeAllWriters();
    runDir_.reset();
    capturesFullDiagnostics_ = false;
    stopRequestFields_.clear();
    // A stop without a run of its own must not hand an earlier run to the idle watch or the late refresh.
    if (!removeFolder) lastFinishedRunDir_.reset();
    if (!run) return;
    if (removeFolder) {
        // Only our own run: a real folder (not a link) directly inside Diagnostics/.
        std::error_code error;
        const auto status = fs::symlink_status(*run, error);
        // If one of these checks fails, the folder simply stays. Errors of the removal are not
        // reported, and the notification goes out in either case, so listeners should look at the
        // disk and not assume that the run is gone.
        if (!error && fs::is_directory(status) && run->parent_path() == diagnosticsDirectory() &&
            run->filename().string().starts_with("Live-")) {
            fs::remove_all(*run, error);
        }
    }
    environment_.notifications.post(runDidUpdateNotification, *run);
}

// Keeps the files written so far and forgets the last finished run. discardCurrentRun deletes the
// current folder but keeps lastFinishedRunDir_.
void SessionDiagnosticsRecorder::stopWithoutExport() { abandon(false); }
void SessionDiagnosticsRecorder::discardCurrentRun() { abandon(true); }

// The last step of a session, meant to follow finish(): runDir_ is empty by then, but the log is
// still open and takes this final record. After a full finish displayUnitWriter_ is already null
// and is skipped. Without a finish, it leaves the run current while its lifecycle log is gone.
void SessionDiagnosticsRecorder::closeLifecycle() {
    recordLifecycle("session.lifecycle.close", Phase::instant, std::nullopt);
    closeTogether(lifecycleWriter_, liveCaptionWriter_, displayUnitWriter_);
}

// MARK: - Stop snapshot

void SessionDiagnosticsRecorder::writeLiveCaptionStopSnapshot(const LiveCaptionStopSnapshot& snapshot) {
    // The same conditions as in liveCaptionStopSnapshotWriter, checked first because that function
    // returns an empty std::function when they fail, and calling an empty one throws
    // std::bad_function_call.
    if (!capturesFullDiagnostics_ || !runDir_) return;
    // Copies nothing: the snapshot outlives the call.
    const auto write = liveCaptionStopSnapshotWriter(std::shared_ptr<const LiveCaptionStopSnapshot>(
        std::shared_ptr<const LiveCaptionStopSnapshot>(), &snapshot));
    noteLiveCaptionStopSnapshot(snapshot, write());
}

// Returns the work of writing the three stop files, for the caller to run where it likes; pass its
// result to noteLiveCaptionStopSnapshot afterwards. The result is empty for a core run, without a
// current run or without a snapshot, so test it before the call.
std::function<SessionDiagnosticsRecorder::StopSnapshotWritten()>
SessionDiagnosticsRecorder::liveCaptionStopSnapshotWriter(std::shared_ptr<const LiveCaptionStopSnapshot> snapshot) {
    if (!capturesFullDiagnostics_ || !runDir_ || !snapshot) return {};
    // Captures the folder, the snapshot and the failure tracker by value and not `this`, so the
    // work is independent of later changes to the recorder's state. The clock is held by reference
    // and must outlive the returned function.
    return [run = *runDir_, snapshot = std::move(snapshot), failures = writeFailures_,
            &clock = environment_.clock]() -> StopSnapshotWritten {
        const auto write = [&](const fs::path& path, std::string_view bytes) {
            const auto failure = atomicWrite(path, bytes, AtomicFile::Durability::unflushed);
            if (failure && failures) failures->report(path, failure->message.empty() ? failure->code.message() : failure->message);
        };
        const double started = clock.monotonicNow();
        // Each file stands alone: a snapshot that cannot be encoded still leaves both texts.
        if (const auto text = snapshot->encodedPrettySorted(JsonOptions{.escapeSlashes = true})) {
            write(run / "live-window-stop-snapshot.json", *text);
        }
        write(run / "live-window-stop-source.txt", snapshot->sourceText);
        write(run / "live-window-stop-bilingual.txt", snapshot->bilingualText);
        // The braces evaluate from left to right: the time is taken first, so counting the
        // characters does not add to it.
        return {clock.monotonicNow() - started, UnicodeText::characterCount(snapshot->sourceText),
                UnicodeText::characterCount(snapshot->translationText),
                UnicodeText::characterCount(snapshot->bilingualText)};
    };
}

// Records that the stop files were written, in the live caption log, the lifecycle log and the
// runtime events. It needs the run to be current still: after finish() has reset runDir_, the call
// does nothing, so it belongs before the finish.
void SessionDiagnosticsRecorder::noteLiveCaptionStopSnapshot(const LiveCaptionStopSnapshot& snapshot,
                                                             const StopSnapshotWritten& written) {
    if (!capturesFullDiagnostics_ || !runDir_) return;
    const fs::path run = *runDir_;
    const Clock& clock = environment_.clock;
    // The three records use different units. For 0.0129 s the live caption log gets 12.9 ms, the
    // lifecycle log 0.0129 s and the runtime event 12 ms.
    const double elapsed = written.elapsedSeconds;

    const DiagnosticsFieldMap common{
        {"reason", snapshot.reason},
        {"completedTranslations", snapshot.completedTranslations},
        {"pendingTranslations", snapshot.pendingTranslations},
        {"sourceTailCount", snapshot.sourceTailCount},
        {"translationTailCount", snapshot.translationTailCount},
    };
    if (liveCaptionWriter_) {
        DiagnosticsFieldMap fields = common;
        fields["sourceCharacters"] = written.sourceCharacters;
        fields["translationCharacters"] = written.translationCharacters;
        fields["bilingualCharacters"] = written.bilingualCharacters;
        fields["elapsedMS"] = elapsed * 1000.0;
        liveCaptionWriter_->append("stop.snapshot", clock.wallNow(), std::move(fields));
    }
    if (lifecycleWriter_) {
        lifecycleWriter_->append(RunLifecycleObservation{clock.wallNow(), "liveCaption.stopSnapshot", Phase::finish,
                                                         elapsed, RunLifecycleFields::stringify(common)});
    }
    event("diagnostics.liveCaption.stopSnapshot.written",
          {{"runID", run.filename().string()},
           {"elapsedMS", elapsedMS(elapsed)},
           {"sourceTailCount", snapshot.sourceTailCount},
           {"translationTailCount", snapshot.translationTailCount}},
          false);
}

// MARK: - Finish

// What every step of a finish reads: the run, its inputs and when the finish began.
struct SessionDiagnosticsRecorder::Finishing {
    // References to the arguments of finish(): an object of this type must not outlive that call.
    // finish() fills these four by position, so their order is part of the interface.
    const CaptionCore& core;
    const std::optional<Uuid>& recordingID;
    const std::optional<std::string>& audioPath;
    const LiveSessionTranscriptSnapshot& snapshot;
    fs::path run;
    std::string runID;
    std::string recordingText;
    double startedAt = 0;
    // The engine's counters without the non-finite ones, which would make every document that holds them
    // unwritable; those are named in `dropped`.
    nlohmann::json counters = nlohmann::json::object();
    // Names of counters whose value was NaN or infinite, in alphabetical order because finish()
    // walks a std::map. They are reported at the start of the finish and do not appear in the
    // documents.
    std::vector<std::string> dropped;
};

// Writes the closing files of the current run and then lets go of it; a second call, or one
// without a run, returns at once. A step that fails is recorded and the next one still runs. The
// lifecycle and live caption logs remain open afterwards, so that more can be recorded until
// closeLifecycle().
void SessionDiagnosticsRecorder::finish(const CaptionCore& core, const std::optional<Uuid>& recordingID,
                                        const std::optional<std::string>& audioPath,
                                        const LiveSessionTranscriptSnapshot& snapshot,
                                        const std::map<std::string, double>& enginePerf) {
    if (!runDir_) return;
    Finishing finishing{core, recordingID, audioPath, snapshot};
    finishing.run = *runDir_;
    finishing.runID = finishing.run.filename().string();
    finishing.recordingText = recordingID ? recordingID->uuidString() : std::string();
    finishing.startedAt = environment_.clock.monotonicNow();
    for (const auto& [name, value] : enginePerf) {
        if (std::isfinite(value)) {
            finishing.counters[name] = value;
        } else {
            finishing.dropped.push_back(name);
        }
    }

    reportFinishStart(finishing);
    if (capturesFullDiagnostics_) {
        finishFullRun(finishing);
    } else {
        finishCoreRun(finishing);
    }
    reportFinishDone(finishing);

    // capturesFullDiagnostics_ is deliberately left as it was: together with lastFinishedRunDir_
    // it tells refreshFinishedRunTranscripts whether there are transcripts to refresh. Both are
    // set before the notification, so a listener already sees the run as finished.
    lastFinishedRunDir_ = finishing.run;
    runDir_.reset();
    environment_.notifications.post(runDidUpdateNotification, finishing.run);
}

void SessionDiagnosticsRecorder::reportFinishStart(const Finishing& finishing) {
    const auto committedCount = static_cast<std::int64_t>(finishing.core.committedSegments.get().size());
    const auto wordEventCount = static_cast<std::int64_t>(finishing.core.wordEvents().size());
    const std::string audioPath = finishing.audioPath.value_or("");
    DiagnosticsFieldMap startFields{{"recordingID", finishing.recordingText},
                                    {"audioPath", audioPath},
                                    {"committedSegments", committedCount},
                                    {"wordEvents", wordEventCount}};
    // Added when something was dropped, and in two forms: the lifecycle record takes flat text
    // such as "a,b", the runtime event below a JSON array of the same names.
    if (!finishing.dropped.empty()) {
        std::string droppedText;
        for (const auto& name : finishing.dropped) droppedText += (droppedText.empty() ? "" : ",") + name;
        startFields["droppedCounters"] = droppedText;
    }
    recordLifecycle("diagnostics.finish", Phase::start, std::nullopt, startFields);
    nlohmann::json startEvent = {{"runID", finishing.runID},
                                 {"dir", finishing.run.string()},
                                 {"recordingID", finishing.recordingText},
                                 {"audioPath", audioPath},
                                 {"committedSegments", committedCount},
                                 {"wordEvents", wordEventCount},
                                 {"sourceChars", UnicodeText::characterCount(finishing.snapshot.sourceText)},
                                 {"bilingualChars", UnicodeText::characterCount(finishing.snapshot.bilingualText)},
                                 {"hasBilingual", finishing.snapshot.hasBilingualTranscript}};
    if (!finishing.dropped.empty()) startEvent["droppedCounters"] = finishing.dropped;
    event("diagnostics.finish.start", std::move(startEvent), true);
}

// Reports one finished step twice. The runtime event always has "ok" and "error", the latter empty
// on success; the lifecycle record has "error" on failure alone and shows the outcome by its
// phase, finish or failure. An empty error string is what counts as success.
void SessionDiagnosticsRecorder::noteFinishStep(const Finishing& finishing, const FinishStep& step,
                                                const std::string& error) {
    const Clock& clock = environment_.clock;
    nlohmann::json eventFields = step.eventFields;
    eventFields["elapsedMS"] = elapsedMS(clock.monotonicNow() - step.startedAt);
    eventFields["runID"] = finishing.runID;
    eventFields["ok"] = error.empty();
    eventFields["error"] = error;
    event(step.eventName, std::move(eventFields), step.important);
    DiagnosticsFieldMap recordFields = step.recordFields;
    if (!error.empty()) recordFields["error"] = error;
    recordLifecycle(step.recordName, error.empty() ? Phase::finish : Phase::failure,
                    clock.monotonicNow() - step.startedAt, recordFields);
}

// Sampler and data logs end first, so that their files are complete; the manifest comes last,
// because it records the size of each file as found on disk. A file written after it would be
// listed with an outdated size or as absent.
void SessionDiagnosticsRecorder::finishFullRun(const Finishing& finishing) {
    const Clock& clock = environment_.clock;
    FinishStep closing{"diagnostics.finish.writersClosed", "diagnostics.finish.writersClosed", clock.monotonicNow()};
    if (samplerRunning_) environment_.perfSampler.stop();
    samplerRunning_ = false;
    closeDataWriters();
    noteFinishStep(finishing, closing, {});

    FinishStep timeline{"diagnostics.finish.timelineWritten", "diagnostics.finish.timeline", clock.monotonicNow(),
                        {{"sampleRate", sampleRate_}}, {{"sampleRate", sampleRate_}}};
    // The file is written while the argument is evaluated, before noteFinishStep reads the clock,
    // so the elapsed time covers the writing. The steps below rely on the same order.
    noteFinishStep(finishing, timeline, writeTimeline(finishing));

    FinishStep files{"diagnostics.finish.filesWritten", "diagnostics.finish.files", clock.monotonicNow()};
    noteFinishStep(finishing, files, writeRunFiles(finishing));

    FinishStep manifest{"diagnostics.finish.manifestWritten", "diagnostics.finish.manifest", clock.monotonicNow()};
    // The manifest measures the files on disk: the live caption log stays open past it, so its backlog goes first.
    if (liveCaptionWriter_) liveCaptionWriter_->waitUntilWritten();
    noteFinishStep(finishing, manifest,
                   writeManifest(finishing.run / "manifest.json",
                                 manifestDocument(finishing.core, finishing.recordingID, finishing.audioPath,
                                                  finishing.snapshot, finishing.counters, finishing.run)));
}

// A core run started neither the sampler nor the data logs, and settings.json was written at the
// start, so the manifest is the one file left to write.
void SessionDiagnosticsRecorder::finishCoreRun(const Finishing& finishing) {
    const Clock& clock = environment_.clock;
    FinishStep manifest{"diagnostics.finish.manifestWritten",
                        "diagnostics.finish.manifest",
                        clock.monotonicNow(),
                        {{"capturesFullDiagnostics", false}},
                        {{"capturesFullDiagnostics", false}},
                        true};
    noteFinishStep(finishing, manifest,
                   writeManifest(finishing.run / "manifest.json",
                                 coreManifestDocument(finishing.core, finishing.recordingID, finishing.audioPath,
                                                      finishing.snapshot, finishing.counters, finishing.run)));
}

void SessionDiagnosticsRecorder::reportFinishDone(const Finishing& finishing) {
    const Clock& clock = environment_.clock;
    nlohmann::json fields = {{"elapsedMS", elapsedMS(clock.monotonicNow() - finishing.startedAt)},
                             {"runID", finishing.runID},
                             {"dir", finishing.run.string()}};
    DiagnosticsFieldMap recordFields{{"dir", finishing.run}};
    // A core run says so in its records, and its end is logged as important.
    const bool core = !capturesFullDiagnostics_;
    if (core) {
        fields["capturesFullDiagnostics"] = false;
        recordFields["capturesFullDiagnostics"] = false;
    }
    // The flag doubles as the event's importance: the end of a core run is marked important, that
    // of a full run is not.
    event("diagnostics.finish.done", std::move(fields), core);
    recordLifecycle("diagnostics.finish", Phase::finish, clock.monotonicNow() - finishing.startedAt, recordFields);
    LumenvaleLog::diagnostics().notice((core ? "Lumenvale core diagnostics saved: " : "Lumenvale diagnostics saved: ") +
                                       finishing.run.string());
}

// Builds timeline.json from the core's committed segments and word events, with t0_ as the start
// of the run. The segmentation options come from the settings as they are now, not as they were at
// the start.
std::string SessionDiagnosticsRecorder::writeTimeline(const Finishing& finishing) {
    const auto& settings = environment_.settings;
    const auto option = ModelCatalog::recognitionOption(optionID_);
    // An option that the catalogue does not know gets default capabilities, so the timeline is
    // still written.
    const EngineCapabilities caps = option ? option->capabilities() : EngineCapabilities{};
    ArenaTimelineExport::Config config;
    config.segment = settings.sentenceSegmentation.get();
    config.freeze = settings.trueFreeze.get();
    // The one clause-level setting feeds the soft variant below, and the hard one is fixed at
    // false. boundaryBlock records the same split in the manifest, so the two have to be changed
    // together.
    config.clauseLevel = false;
    config.softClauseLevel = settings.clauseLevelSegmentation.get();
    config.freezeStableSeconds = settings.freezeStableSeconds.get();
    config.smoothPaceMS = static_cast<int>(settings.smoothPaceMS.get());
    config.partialPunctuation = false;
    ArenaTimelineExport::File timeline;
    timeline.schemaVersion = 1;
    timeline.run = {finishing.runID, t0_,
                    finishing.audioPath ? fs::path(*finishing.audioPath).filename().string() : std::string(),
                    environment_.clock.wallNow() - t0_, "live", sampleRate_};
    timeline.engines.push_back(ArenaTimelineExport::buildEngine(optionID_, optionTitle_, caps, config,
                                                                finishing.core.committedSegments.get().toVector(),
                                                                finishing.core.wordEvents(), t0_));
    const auto text = ArenaTimelineExport::encode(timeline);
    if (!text) return "not representable as JSON";
    return writeFile(finishing.run / "timeline.json", *text);
}

std::string SessionDiagnosticsRecorder::writeRunFiles(const Finishing& finishing) {
    std::string filesError;
    // Each file is tried even if an earlier one failed, and the step reports the first error. If
    // the transcripts succeed and perf.json fails, the error of perf.json is returned; if both
    // fail, that of the transcripts.
    const auto keepFirst = [&filesError](std::string error) {
        if (filesError.empty()) filesError = std::move(error);
    };
    keepFirst(writeTranscriptFiles(finishing.run, finishing.snapshot));
    if (finishing.recordingID) {
        keepFirst(writeJSON(finishing.run / "recording.json",
                            {{"recordingID", finishing.recordingText},
                             {"audioPath", finishing.audioPath.value_or("")}}));
    }
    keepFirst(writeJSON(finishing.run / "perf.json", perfDocument(finishing.counters, environment_.clock.wallNow())));
    return filesError;
}

// A process-wide mutex and not one per recorder, so that it also covers other code that takes
// DiagnosticsManifestLock to change a manifest.
std::mutex& SessionDiagnosticsRecorder::manifestLock() { return DiagnosticsManifestLock::shared(); }

// Takes the manifest lock itself, so it must not be called with the lock held: std::mutex cannot
// be locked twice by one thread. refreshManifestTranscriptSummary, which holds it already, calls
// writeJSON instead.
std::string SessionDiagnosticsRecorder::writeManifest(const fs::path& path, const nlohmann::json& document) {
    std::lock_guard lock(manifestLock());
    return writeJSON(path, document);
}

// Used by the finish and by the late refresh. Both files are tried, and the first error is
// returned.
std::string SessionDiagnosticsRecorder::writeTranscriptFiles(const fs::path& runDirectory,
                                                             const LiveSessionTranscriptSnapshot& snapshot) {
    std::string error = writeFile(runDirectory / "transcript.txt", snapshot.sourceText);
    if (snapshot.hasBilingualTranscript) {
        auto bilingualError = writeFile(runDirectory / "bilingual-transcript.txt", snapshot.bilingualText);
        if (error.empty()) error = std::move(bilingualError);
    } else {
        // A refresh may come without a translation where the finish had one. The old file is
        // removed so that it cannot be taken for the counterpart of the new transcript; that it
        // may not exist is no error.
        std::error_code ignored;
        fs::remove(runDirectory / "bilingual-transcript.txt", ignored);
    }
    return error;
}

// Source and auto-stop values are those given to start(), so the block describes the run even if
// the options have changed since. perf.json and both manifests share it.
nlohmann::json SessionDiagnosticsRecorder::captureBlock() const {
    return DiagnosticsRunContext::captureSnapshot(environment_.settings, audioInactivityAutoStop_, audioSource_,
                                                  audioSourceName_);
}

// The content of perf.json. `enginePerf` must be the filtered counters from finish(), since a
// non-finite number would make the whole document unwritable. wallSeconds is the difference of two
// wall clock readings: started at 1000.0 and now 1090.5 gives 90.5.
nlohmann::json SessionDiagnosticsRecorder::perfDocument(const nlohmann::json& enginePerf, double now) const {
    return {
        {"schemaVersion", 3},
        {"runMode", RunSettingsSnapshot::runMode},
        {"concurrentEngines", 1},
        {"productComparable", true},
        {"resourceInterference", RunSettingsSnapshot::resourceInterference},
        {"app", DiagnosticsRunContext::appSnapshot()},
        {"host", DiagnosticsRunContext::hostSnapshot()},
        {"runtime", RunSettingsSnapshot::runtimeBlock()},
        {"wallSeconds", now - t0_},
        {"engines", nlohmann::json::array({{{"title", optionTitle_}, {"stats", enginePerf}}})},
        {"capture", captureBlock()},
        {"translation", DiagnosticsRunContext::translationSnapshot(environment_.settings)},
        {"internalTools", DiagnosticsRunContext::internalToolsSnapshot(environment_.windowVisible)},
    };
}

// The fields that full and core manifests have in common; each adds its own kind and blocks. `now`
// is read once by the caller, so that "finishedWall" minus "startedWall" is exactly
// "durationSeconds". "stop" holds the fields of the last "listen.stop.requested" record and has
// none if no such record came.
nlohmann::json SessionDiagnosticsRecorder::commonManifestHead(const fs::path& run, double now) const {
    return {
        {"diagnosticsSchemaVersion", RunSettingsSnapshot::diagnosticsSchemaVersion},
        {"runID", run.filename().string()},
        {"runDirectory", run.string()},
        {"startedWall", t0_},
        {"finishedWall", now},
        {"durationSeconds", now - t0_},
        {"runMode", RunSettingsSnapshot::runMode},
        {"productComparable", true},
        {"resourceInterference", RunSettingsSnapshot::resourceInterference},
        {"diagnosticsLevel", std::string(storageName(environment_.settings.diagnosticsLevel.get()))},
        {"app", DiagnosticsRunContext::appSnapshot()},
        {"host", DiagnosticsRunContext::hostSnapshot()},
        {"runtime", RunSettingsSnapshot::runtimeBlock()},
        {"internalTools", DiagnosticsRunContext::internalToolsSnapshot(environment_.windowVisible)},
        {"capture", captureBlock()},
        {"translation", DiagnosticsRunContext::translationSnapshot(environment_.settings)},
        {"stop", DiagnosticsNDJSONWriter::sanitized(stopRequestFields_)},
    };
}

namespace {

// Describes the recogniser from the catalogue. For an option that is not in it, the title is the
// one given to start(), the engine is empty, the capability flags are false, the unit is "words"
// and the limit is the default one, so the block has the same keys in either case.
nlohmann::json recognitionBlock(const std::string& optionID, const std::string& optionTitle) {
    const auto option = ModelCatalog::recognitionOption(optionID);
    const EngineCapabilities caps = option ? option->capabilities() : EngineCapabilities{};
    return {
        {"optionID", optionID},
        {"title", option ? option->title : optionTitle},
        {"engine", option ? engineText(*option) : std::string()},
        {"punctuatesNatively", option && caps.punctuatesNatively},
        {"selfSegments", option && caps.selfSegments},
        {"streamsWordByWord", option && caps.streamsWordByWord},
        {"providesWordTimestamps", option && caps.providesWordTimestamps},
        {"isOnline", option && caps.isOnline},
        {"boundaryUnit", option ? std::string(toString(caps.boundaryUnit)) : std::string("words")},
        {"maxUnpunctuatedUnits", option ? caps.maxUnpunctuatedUnits : EngineCapabilities::defaultMaxUnpunctuatedWords},
    };
}

// The clause-level setting appears under two keys with one value: when it is on, the plain and the
// soft key are true, and the hard key is false as always.
nlohmann::json boundaryBlock(const AppSettings& settings) {
    const bool clauseLevel = settings.clauseLevelSegmentation.get();
    return {
        {"sentenceSegmentation", settings.sentenceSegmentation.get()},
        {"clauseLevelSegmentation", clauseLevel},
        {"hardClauseLevelSegmentation", false},
        {"softClauseLevelSegmentation", clauseLevel},
        {"trueFreeze", settings.trueFreeze.get()},
        {"freezeStableSeconds", settings.freezeStableSeconds.get()},
        {"duplicateCommitWindowSeconds", settings.duplicateCommitWindowSeconds.get()},
        {"appleAnalyzerEarlyFinalize", settings.recogniserEarlyFinalize.get()},
        {"appleAnalyzerHistoryRefinement", settings.recogniserHistoryRefinement.get()},
        {"appleAnalyzerDiagnosticsMode", std::string(toString(settings.recogniserDiagnosticsMode.get()))},
        {"softCaptionEnabled", settings.softCaptionEnabled.get()},
        {"softCaptionStableSeconds", settings.softCaptionStableSeconds.get()},
    };
}

nlohmann::json displayBlock(const AppSettings& settings) {
    const auto layout = settings.subtitleLayoutMode.get();
    nlohmann::json display = RunSettingsSnapshot::appearanceFields(settings);
    // Merges into the appearance fields; on an equal key the value given here would replace
    // theirs.
    display.update({
        {"smoothStreaming", settings.smoothStreaming.get()},
        {"smoothPaceMS", settings.smoothPaceMS.get()},
        {"subtitleLayoutMode", std::string(toString(layout))},
        {"subtitleLyricsLayout", layout == SubtitleLayoutMode::lyrics},
        {"swapCaptionOrder", settings.swapCaptionOrder.get()},
        {"liveSubtitleWindowMaxSegments", RunSettingsSnapshot::liveSubtitleWindowMaxSegments},
        {"softCaptionEnabled", settings.softCaptionEnabled.get()},
        {"softCaptionStableSeconds", settings.softCaptionStableSeconds.get()},
    });
    return display;
}

nlohmann::json recordingBlock(const Uuid& recordingID, const std::optional<std::string>& audioPath) {
    return {
        {"recordingID", recordingID.uuidString()},
        {"audioPath", audioPath.value_or("")},
        {"audioFile", audioPath ? fs::path(*audioPath).filename().string() : std::string()},
    };
}

}  // namespace

// Builds the manifest of a full run but does not write it. It looks at the files on disk while it
// runs, so the other files have to be in place before the call.
nlohmann::json SessionDiagnosticsRecorder::manifestDocument(const CaptionCore& core,
                                                            const std::optional<Uuid>& recordingID,
                                                            const std::optional<std::string>& audioPath,
                                                            const LiveSessionTranscriptSnapshot& snapshot,
                                                            const nlohmann::json& enginePerf,
                                                            const fs::path& run) const {
    const auto& settings = environment_.settings;
    nlohmann::json manifest = commonManifestHead(run, environment_.clock.wallNow());
    manifest["kind"] = "liveSessionDiagnosticsManifest";
    manifest["capturesFullDiagnostics"] = true;
    manifest["recognition"] = recognitionBlock(optionID_, optionTitle_);
    manifest["boundary"] = boundaryBlock(settings);
    manifest["display"] = displayBlock(settings);
    manifest["performance"] = {{"perfSampleIntervalSeconds", settings.perfSampleIntervalSeconds.get()}};
    manifest["summary"] = {
        {"sampleRate", sampleRate_},
        {"committedSegmentCount", core.committedSegments.get().size()},
        {"transcriptCharacters", UnicodeText::characterCount(snapshot.sourceText)},
        {"bilingualTranscriptCharacters", UnicodeText::characterCount(snapshot.bilingualText)},
        {"hasBilingualTranscript", snapshot.hasBilingualTranscript},
        {"enginePerf", enginePerf},
    };
    nlohmann::json files = nlohmann::json::array();
    for (const auto& row : fullFileTable()) {
        // An empty path in the table stands for the recogniser's event file, named after the run's
        // option title: "A/B test" gives "events/A-B_test.ndjson".
        const std::string path =
            *row.path ? std::string(row.path) : "events/" + recogniserEventFileName(optionTitle_);
        files.push_back(fileEntry(run, row.name, path, row.description));
    }
    manifest["files"] = std::move(files);
    manifest["analysisCommandsDisabledReason"] = analysisCommandsDisabledReason;
    if (recordingID) {
        nlohmann::json recording = recordingBlock(*recordingID, audioPath);
        // The two paths lead to the transcripts stored with the recording, not to the copies in
        // the run folder. Without a lookup in the environment they are empty strings, so the keys
        // are there in both cases.
        recording["sourceTranscriptPath"] =
            environment_.sourceTranscriptPath ? environment_.sourceTranscriptPath(*recordingID).string() : "";
        recording["bilingualTranscriptPath"] =
            environment_.bilingualTranscriptPath ? environment_.bilingualTranscriptPath(*recordingID).string() : "";
        manifest["recording"] = std::move(recording);
    }
    return manifest;
}

// The shorter manifest of a core run. It holds counts of segments, words and characters, but
// neither the transcript text nor the audio data, and it lists the two files that the start
// created.
nlohmann::json SessionDiagnosticsRecorder::coreManifestDocument(const CaptionCore& core,
                                                                const std::optional<Uuid>& recordingID,
                                                                const std::optional<std::string>& audioPath,
                                                                const LiveSessionTranscriptSnapshot& snapshot,
                                                                const nlohmann::json& enginePerf,
                                                                const fs::path& run) const {
    nlohmann::json manifest = commonManifestHead(run, environment_.clock.wallNow());
    manifest["kind"] = "liveSessionCoreDiagnosticsManifest";
    manifest["capturesFullDiagnostics"] = false;
    const auto option = ModelCatalog::recognitionOption(optionID_);
    manifest["recognition"] = {{"optionID", optionID_},
                               {"title", option ? option->title : optionTitle_},
                               {"engine", option ? engineText(*option) : std::string()}};
    manifest["summary"] = {
        {"sampleRate", sampleRate_},
        {"committedSegmentCount", core.committedSegments.get().size()},
        {"wordEventCount", core.wordEvents().size()},
        {"transcriptCharacters", UnicodeText::characterCount(snapshot.sourceText)},
        {"bilingualTranscriptCharacters", UnicodeText::characterCount(snapshot.bilingualText)},
        {"hasBilingualTranscript", snapshot.hasBilingualTranscript},
        {"enginePerf", enginePerf},
    };
    // These flags are constants and are not derived from what was written. Whoever adds a file or
    // a log to the core run has to bring them, and the list below, up to date.
    manifest["privacy"] = {{"containsTranscriptText", false},
                           {"containsASREvents", false},
                           {"containsAppleRawResults", false},
                           {"containsTimeline", false},
                           {"containsPerfSamples", false}};
    manifest["files"] = nlohmann::json::array(
        {fileEntry(run, "settings", "settings.json", "Settings snapshot captured at session start."),
         fileEntry(run, "lifecycleEvents", "events/lifecycle.ndjson",
                   "Core session lifecycle breadcrumbs, including start and stop trigger reason.")});
    if (recordingID) manifest["recording"] = recordingBlock(*recordingID, audioPath);
    return manifest;
}

// MARK: - Late transcript refresh

void SessionDiagnosticsRecorder::refreshManifestTranscriptSummary(const fs::path& runDirectory,
                                                                  const LiveSessionTranscriptSnapshot& snapshot) {
    // Held from reading to writing, so that a change made by another holder of the lock in between
    // is not overwritten with old content.
    std::lock_guard lock(manifestLock());
    const fs::path path = runDirectory / "manifest.json";
    const auto text = readWholeFile(path, maxSessionManifestBytes);
    std::optional<nlohmann::json> manifest = text ? Json::parse(*text) : std::nullopt;
    if (!manifest || !manifest->is_object()) {
        // Left as it is: a manifest we cannot read is not ours to replace.
        event("diagnostics.manifest.unreadable",
              {{"runID", runDirectory.filename().string()},
               {"dir", runDirectory.string()},
               {"reason", text ? "not a JSON object" : "cannot be read"}},
              true);
        return;
    }
    // Starts from the summary already there, so that values such as "sampleRate" and "enginePerf"
    // survive and just the three transcript fields change. A summary that is absent or not an
    // object is replaced by a new one.
    nlohmann::json summary =
        manifest->contains("summary") && (*manifest)["summary"].is_object() ? (*manifest)["summary"]
                                                                             : nlohmann::json::object();
    summary["transcriptCharacters"] = UnicodeText::characterCount(snapshot.sourceText);
    summary["bilingualTranscriptCharacters"] = UnicodeText::characterCount(snapshot.bilingualText);
    summary["hasBilingualTranscript"] = snapshot.hasBilingualTranscript;
    (*manifest)["summary"] = std::move(summary);
    (*manifest)["transcriptUpdatedAfterFinishWall"] = environment_.clock.wallNow();

    auto files = manifest->find("files");
    // The list is touched when it is an array of nothing but objects; otherwise it stays as it is,
    // and the new summary is still written. An empty array passes the test and gets both entries.
    if (files != manifest->end() && files->is_array() &&
        std::all_of(files->begin(), files->end(), [](const nlohmann::json& entry) { return entry.is_object(); })) {
        for (const auto& [name, path, description] :
             {std::tuple{"transcript", "transcript.txt", transcriptDescription},
              std::tuple{"bilingualTranscript", "bilingual-transcript.txt", bilingualTranscriptDescription}}) {
            // Measured now, after writeTranscriptFiles has run, so the entry has the new size. For
            // a bilingual file that was just removed it says "exists": false.
            auto entry = fileEntry(runDirectory, name, path, description);
            auto existing = std::find_if(files->begin(), files->end(), [&](const nlohmann::json& candidate) {
                const auto found = candidate.find("name");
                return found != candidate.end() && found->is_string() && found->get<std::string>() == name;
            });
            // Replaced in place, so the order of the list is kept; an entry not found by its name
            // goes to the end.
            if (existing != files->end()) {
                *existing = std::move(entry);
            } else {
                files->push_back(std::move(entry));
            }
        }
    }
    // Not writeManifest: the lock is already held here, and that function would try to take it
    // again.
    writeJSON(path, *manifest);
}

void SessionDiagnosticsRecorder::refreshFinishedRunTranscripts(const LiveSessionTranscriptSnapshot& snapshot) {
    // Nothing to do after a core run, which has no transcript files, or once abandon() or a new
    // start() has cleared the last run.
    if (!capturesFullDiagnostics_ || !lastFinishedRunDir_) return;
    const fs::path run = *lastFinishedRunDir_;
    // The folders may have been swapped for links since the run finished.
    if (!DataFolder::isReal(diagnosticsDirectory()) || !DataFolder::isReal(run)) return;
    // Before the manifest, which records the size of both files and whether they exist.
    writeTranscriptFiles(run, snapshot);
    refreshManifestTranscriptSummary(run, snapshot);
    environment_.notifications.post(runDidUpdateNotification, run);
}

}  // namespace lumenvale
