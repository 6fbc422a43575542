#include "App/Recordings/RecordingCatalog.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "App/Recordings/RecordingIndexRebuild.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Recordings/StorageRefusal.hpp"
#include "Core/Log/LumenvaleFileLogger.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Log/RuntimeEventLogSink.hpp"
#include "Core/Runtime/Files/AtomicFile.hpp"
#include "Core/Runtime/Files/AtomicWrite.hpp"
#include "Core/Runtime/Files/DataFolder.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// A failed save of one sidecar: the system's code and the failure's description.
using SaveError = std::optional<FileError>;

// Every folder between the base and the file is a real one: through a link the file would land outside the base,
// where the history cannot read it and a deletion cannot reach it.
SaveError writeFile(const fs::path& base, std::string_view text, const fs::path& url) {
    if (const auto error = DataFolder::prepareInside(base, url.parent_path().lexically_relative(base))) {
        return FileError{error, "cannot create " + url.parent_path().string() + ": " + error.message()};
    }
    if (auto failure = atomicWrite(url, text)) return failure;
    return std::nullopt;
}

SaveError removeSidecarIfPresent(const fs::path& url) {
    std::error_code error;
    // Through a link in the folder's place the name would reach a file elsewhere.
    if (fs::exists(fs::symlink_status(url.parent_path(), error)) && !DataFolder::isReal(url.parent_path())) {
        return FileError{std::make_error_code(std::errc::not_a_directory),
                         "cannot remove " + url.string() + ": its folder is not a real folder"};
    }
    fs::remove(url, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        return FileError{error, "cannot remove " + url.string() + ": " + error.message()};
    }
    return std::nullopt;
}

SaveError saveTranscriptFile(const fs::path& base, std::string_view text, const fs::path& url) {
    return writeFile(base, text, url);
}

SaveError saveBilingualTranscriptFile(const fs::path& base, std::string_view trimmedText, const fs::path& url) {
    if (trimmedText.empty()) return removeSidecarIfPresent(url);
    return writeFile(base, trimmedText, url);
}

SaveError saveWordTimelineFile(const fs::path& base, const std::optional<HistoryWordTimeline>& timeline,
                               const fs::path& url) {
    if (!timeline || (timeline->words.empty() && timeline->sentences.empty())) return removeSidecarIfPresent(url);
    auto bytes = Json::encodePrettySorted(timeline->toJSON());
    if (!bytes) {
        return FileError{std::make_error_code(std::errc::invalid_argument),
                         "the word timeline holds a number that JSON cannot represent"};
    }
    // A timeline its reader would refuse is not written: the file before it stays readable.
    if (bytes->size() > HistoryWordTimeline::maxFileBytes) {
        return FileError{std::make_error_code(std::errc::file_too_large),
                         "the word timeline is larger than its reader takes"};
    }
    return writeFile(base, *bytes, url);
}

void logFailure(const std::string& description) {
    LumenvaleLog::storage().error([&] { return "Lumenvale failed to update recording catalog: " + description; });
}

// The new record wins in every field but an absent note, transcription or capture loss, which keeps the stored
// one: the recorder's and the compressor's updates know nothing of the first two, the compressor of the third.
void replaceEntry(RecordingMetadata& stored, RecordingMetadata record) {
    record.keepAbsentFrom(stored);
    stored = std::move(record);
}

// Newest first; a start that is not a number sorts as 1970 instead of breaking the ordering.
void sortNewestFirst(std::vector<RecordingMetadata>& entries) {
    const auto key = [](const RecordingMetadata& entry) {
        return std::isfinite(entry.startedAt) ? entry.startedAt : 0.0;
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const RecordingMetadata& a, const RecordingMetadata& b) { return key(a) > key(b); });
}

// Lays the entries the index could not take over `entries`: each replaces one of the same identifier or of the same
// audio (a list made from the files names the recording being made by its file, under an identifier of its own).
void layOverUnlisted(std::vector<RecordingMetadata>& entries, const std::vector<RecordingMetadata>& unlisted) {
    if (unlisted.empty()) return;
    const auto audio = [](const std::string& file) { return fs::path(file).replace_extension().string(); };
    for (const auto& kept : unlisted) {
        std::erase_if(entries, [&](const RecordingMetadata& entry) {
            return entry.id == kept.id || audio(entry.filePath) == audio(kept.filePath);
        });
        entries.push_back(kept);
    }
    sortNewestFirst(entries);
}

}  // namespace

RecordingCatalog::RuntimeLogDeletion RecordingCatalog::RuntimeLogDeletion::of(LumenvaleFileLogger& log) {
    return {[&log](const std::set<Uuid>& ids, const std::set<std::string>& texts) { log.deleteEntries(ids, texts); },
            [&log] { log.deleteAllLogs(); }};
}

RecordingCatalog::RecordingCatalog(Environment environment)
    : environment_(std::move(environment)), paths_(environment_.appSupportBase) {}

RecordingCatalog::~RecordingCatalog() { queue_.close(); }

RecordingCatalog& RecordingCatalog::shared() {
    // The log and the notification centre are made first, so that they outlive the catalog's queue at exit.
    auto& log = LumenvaleFileLogger::shared();
    auto& notifications = NotificationCenter::shared();
    static RecordingCatalog catalog(
        {LumenvalePaths::appSupportBase(), notifications, runtimeEventLogSink(log), RuntimeLogDeletion::of(log)});
    return catalog;
}

template <class F>
auto RecordingCatalog::runBlocking(F work) -> std::invoke_result_t<F&> {
    using Result = std::invoke_result_t<F&>;
    if (queue_.isCurrent()) return work();
    if constexpr (std::is_void_v<Result>) {
        if (!queue_.sync(work)) throw std::logic_error("the recording catalog's queue is closed");
    } else {
        std::optional<Result> result;
        if (!queue_.sync([&] { result.emplace(work()); })) {
            throw std::logic_error("the recording catalog's queue is closed");
        }
        return std::move(*result);
    }
}

void RecordingCatalog::event(std::string_view name, const nlohmann::json& fields, bool important,
                             std::source_location site) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, important, site);
}

void RecordingCatalog::postCatalogDidChange() const {
    environment_.notifications.post(std::string(recordingCatalogDidChange));
}

void RecordingCatalog::postTranscriptDidUpdate(const Uuid& id) const {
    environment_.notifications.post(std::string(recordingTranscriptDidUpdate), id);
}

std::optional<std::string> RecordingCatalog::readSidecar(const fs::path& file, std::uint64_t maxBytes) {
    // Through a link, the Transcripts folder's or the file's own, an outside file would be shown and exported.
    if (!DataFolder::isReal(file.parent_path())) return std::nullopt;
    return readWholeFile(file, maxBytes, FinalLink::refuse);
}

std::optional<HistoryWordTimeline> RecordingCatalog::readWordTimeline(const fs::path& file) {
    const auto bytes = readSidecar(file, HistoryWordTimeline::maxFileBytes);
    return bytes ? HistoryWordTimeline::fromJSONText(*bytes) : std::nullopt;
}

// --- The cycle ---

std::error_code RecordingCatalog::prepareDirectoriesOnQueue() {
    if (auto error = DataFolder::prepareInside(paths_.appSupportBase(), paths_.recordingsDirectory().filename()))
        return error;
    // A Diagnostics folder that is not a real folder stops only the diagnostics run, whose writer refuses it on its
    // own: the recording goes on.
    (void)DataFolder::prepareInside(paths_.appSupportBase(), paths_.diagnosticsDirectory().filename());
    return {};
}

RecordingIndexFile::Contents RecordingCatalog::readIndex(bool abandonable) {
    auto contents = abandonable
                        ? RecordingIndexFile::read(paths_.indexURL(), &readCache_, [this] { return readsAbandoned(); })
                        : RecordingIndexFile::read(paths_.indexURL(), &readCache_);
    for (const auto& problem : contents.problems) {
        LumenvaleLog::storage().error([&] { return "Lumenvale recording index: skipped " + problem; });
    }
    return contents;
}

std::optional<FileError> RecordingCatalog::save(const std::vector<RecordingMetadata>& entries,
                                               const RecordingIndexFile::Contents& previous) {
    const Clock& clock = environment_.clock != nullptr ? *environment_.clock : systemClock_;
    return RecordingIndexFile::save(paths_.indexURL(), entries, previous, clock.wallNow());
}

std::vector<RecordingMetadata> RecordingCatalog::rebuiltEntries(const RecordingIndexFile::Contents& contents,
                                                                std::size_t* recovered, bool announce) const {
    RecordingIndexRebuild::Sources sources{
        paths_.recordingsDirectory(), paths_.transcriptsDirectory(), contents.entries, {}, {}};
    if (announce) {
        // A few times a second at most: each post wakes the history window.
        sources.progress = [this, last = std::chrono::steady_clock::time_point()](std::size_t done,
                                                                                  std::size_t total) mutable {
            const auto now = std::chrono::steady_clock::now();
            if (done != 0 && done < total && now - last < std::chrono::milliseconds(200)) return;
            last = now;
            environment_.notifications.post(std::string(recordingIndexRebuildProgress), RebuildProgress{done, total});
        };
    }
    if (!contents.originalBytes.empty()) sources.remembered = RecordingIndexRebuild::remembered(contents.originalBytes);
    for (const auto& copy : RecordingIndexFile::keptAsideFiles(paths_.indexURL())) {
        if (auto bytes = readWholeFile(copy, RecordingIndexFile::maxBytes)) {
            auto more = RecordingIndexRebuild::remembered(*bytes);
            sources.remembered.insert(sources.remembered.end(), more.begin(), more.end());
        }
    }
    auto result = RecordingIndexRebuild::rebuild(sources);
    if (recovered != nullptr) *recovered = result.recovered;
    return std::move(result.entries);
}

std::vector<RecordingMetadata> RecordingCatalog::usableEntries(const RecordingIndexFile::Contents& contents) const {
    if (contents.knowsEveryEntry()) return contents.entries;
    return rebuiltEntries(contents);
}

bool RecordingCatalog::mutateIndex(const std::function<void(std::vector<RecordingMetadata>&)>& change,
                                   const std::vector<RecordingMetadata>* rebuilt) {
    // The index lives in the base itself: a linked Recordings or Diagnostics folder must not stop a deletion.
    std::error_code error;
    fs::create_directories(paths_.appSupportBase(), error);
    if (error) {
        logFailure(error.message());
        setIndexRefusal(StorageRefusal::explain(paths_.appSupportBase().parent_path(), paths_.appSupportBase(), error));
        return false;
    }
    auto contents = readIndex();
    if (contents.condition == RecordingIndexFile::Condition::unreadable) {
        logFailure("the index exists but cannot be read, so it is left unchanged");
        setIndexRefusal(StorageRefusal::unreadableIndex(paths_.indexURL(), contents.readError));
        return false;
    }
    // A copy: the save looks up the dates as they were read for any it cannot write. A damaged index is made again
    // from the files first, so that the change never drops the entries that did not decode.
    auto entries = rebuilt != nullptr && !contents.knowsEveryEntry() ? *rebuilt : usableEntries(contents);
    // What an earlier change could not save goes in with this one.
    layOverUnlisted(entries, unlisted_);
    std::set<Uuid> madeAgain;
    if (!contents.knowsEveryEntry()) {
        for (const auto& entry : entries) madeAgain.insert(entry.id);
        for (const auto& entry : contents.entries) madeAgain.erase(entry.id);
    }
    change(entries);
    // A file the list made again gave an identifier of its own may have been added by the change under its real one.
    if (!madeAgain.empty()) {
        std::set<std::string> knownFiles;
        for (const auto& entry : entries) {
            if (!madeAgain.contains(entry.id)) knownFiles.insert(entry.filePath);
        }
        std::erase_if(entries, [&](const RecordingMetadata& entry) {
            return madeAgain.contains(entry.id) && knownFiles.contains(entry.filePath);
        });
    }
    sortNewestFirst(entries);
    if (auto failure = save(entries, contents)) {
        logFailure(failure->message);
        setIndexRefusal(StorageRefusal::explain(paths_.appSupportBase(), paths_.indexURL(), failure->code));
        return false;
    }
    setIndexRefusal(std::nullopt);
    unlisted_.clear();
    return true;
}

void RecordingCatalog::setIndexRefusal(std::optional<std::string> refusal) {
    std::lock_guard lock(repairLock_);
    indexRefusal_ = std::move(refusal);
}

std::optional<std::string> RecordingCatalog::indexRefusal() const {
    std::lock_guard lock(repairLock_);
    return indexRefusal_;
}

// --- The index ---

Task<std::vector<RecordingMetadata>> RecordingCatalog::load() {
    co_return co_await offload(queue_, [this] {
        if (readsAbandoned()) return std::vector<RecordingMetadata>{};
        // The queue is the index's only writer and none of its writes is under way: any copy left is a killed one's.
        AtomicFile::removeStaleTemporaries(paths_.indexURL());
        const auto contents =
            RecordingIndexFile::read(paths_.indexURL(), &readCache_, [this] { return readsAbandoned(); });
        if (contents.abandoned) return std::vector<RecordingMetadata>{};
        auto entries = usableEntries(contents);
        // One whose audio went (a discarded empty recording) goes from the list with it.
        std::erase_if(unlisted_, [](const RecordingMetadata& entry) {
            std::error_code ignored;
            return !fs::exists(entry.filePath, ignored);
        });
        layOverUnlisted(entries, unlisted_);
        return entries;
    });
}

RecordingCatalog::Change RecordingCatalog::upsertOnQueue(const RecordingMetadata& record, bool mayAdd) {
    Change change;
    change.saved = mutateIndex([&](std::vector<RecordingMetadata>& entries) {
        auto stored = std::find_if(entries.begin(), entries.end(),
                                   [&](const RecordingMetadata& entry) { return entry.id == record.id; });
        change.found = stored != entries.end();
        if (change.found) {
            replaceEntry(*stored, record);
        } else if (mayAdd) {
            entries.push_back(record);
        }
    });
    // A record the index refused (a folder in its place, a full disk) is still listed for this run while its audio
    // is on disk: the recording being made keeps its live row, and its stop ends that row.
    std::error_code ignored;
    if (!change.saved && fs::exists(record.filePath, ignored)) {
        auto kept = std::find_if(unlisted_.begin(), unlisted_.end(),
                                 [&](const RecordingMetadata& entry) { return entry.id == record.id; });
        if (kept != unlisted_.end()) {
            replaceEntry(*kept, record);
            change.keptUnlisted = true;
        } else if (mayAdd) {
            unlisted_.push_back(record);
            change.keptUnlisted = true;
        }
    }
    return change;
}

Task<bool> RecordingCatalog::upsert(RecordingMetadata record) {
    const auto change = co_await offload(queue_, [this, &record] { return upsertOnQueue(record, true); });
    if (change.saved || change.keptUnlisted) postCatalogDidChange();
    co_return change.saved;
}

bool RecordingCatalog::upsertBlocking(const RecordingMetadata& record) {
    const auto change = runBlocking([&] { return upsertOnQueue(record, true); });
    if (change.saved || change.keptUnlisted) postCatalogDidChange();
    return change.saved;
}

Task<bool> RecordingCatalog::updateExisting(RecordingMetadata record) {
    const auto change = co_await offload(queue_, [this, &record] { return upsertOnQueue(record, false); });
    if (change.saved || change.keptUnlisted) postCatalogDidChange();
    co_return change.saved && change.found;
}

bool RecordingCatalog::updateExistingBlocking(const RecordingMetadata& record) {
    const auto change = runBlocking([&] { return upsertOnQueue(record, false); });
    if (change.saved || change.keptUnlisted) postCatalogDidChange();
    return change.saved && change.found;
}

bool RecordingCatalog::deleteRecordingBlocking(const Uuid& id) {
    const bool deleted = runBlocking([&] { return deleteRecordingOnQueue(id); });
    if (deleted) postCatalogDidChange();
    return deleted;
}

bool RecordingCatalog::setNoteOnQueue(const std::string& note, const Uuid& id) {
    return mutateIndex([&](std::vector<RecordingMetadata>& entries) {
        auto stored = std::find_if(entries.begin(), entries.end(),
                                   [&](const RecordingMetadata& entry) { return entry.id == id; });
        if (stored == entries.end()) return;
        stored->note = note.empty() ? std::nullopt : std::optional<std::string>(note);
    });
}

Task<void> RecordingCatalog::setNote(std::string note, Uuid id) {
    if (co_await offload(queue_, [this, &note, &id] { return setNoteOnQueue(note, id); })) postCatalogDidChange();
}

bool RecordingCatalog::setTranscriptionsOnQueue(const TranscriptionChanges& changes) {
    // Nothing to save for recordings deleted meanwhile or already so: each save rewrites the whole index.
    const auto entries = usableEntries(readIndex());
    const bool anyChange = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
        const auto stored = std::find_if(entries.begin(), entries.end(),
                                         [&](const RecordingMetadata& entry) { return entry.id == change.first; });
        return stored != entries.end() && stored->transcription != change.second;
    });
    if (!anyChange) return false;
    return mutateIndex([&](std::vector<RecordingMetadata>& current) {
        for (auto& entry : current) {
            const auto change = std::find_if(changes.begin(), changes.end(),
                                             [&](const auto& candidate) { return candidate.first == entry.id; });
            if (change != changes.end()) entry.transcription = change->second;
        }
    });
}

bool RecordingCatalog::setTranscriptionOnQueue(const Uuid& id,
                                               const std::optional<RecordingTranscription>& transcription) {
    return setTranscriptionsOnQueue({{id, transcription}});
}

Task<bool> RecordingCatalog::setTranscription(Uuid id, std::optional<RecordingTranscription> transcription) {
    co_return co_await offload(queue_, [&] { return setTranscriptionOnQueue(id, transcription); });
}

bool RecordingCatalog::setTranscriptionBlocking(const Uuid& id,
                                                const std::optional<RecordingTranscription>& transcription) {
    return runBlocking([&] { return setTranscriptionOnQueue(id, transcription); });
}

Task<bool> RecordingCatalog::setTranscriptions(TranscriptionChanges changes) {
    if (changes.empty()) co_return false;
    co_return co_await offload(queue_, [&] { return setTranscriptionsOnQueue(changes); });
}

void RecordingCatalog::setTranscriptionLater(Uuid id, std::optional<RecordingTranscription> transcription) {
    queue_.async([this, id, transcription = std::move(transcription)] {
        (void)setTranscriptionOnQueue(id, transcription);
    });
}

void RecordingCatalog::waitUntilQueuedWritten() {
    if (queue_.isCurrent()) return;
    ++quitsWaiting_;
    (void)queue_.sync([] {});
    --quitsWaiting_;
}

std::error_code RecordingCatalog::prepareDirectoriesBlocking() {
    return runBlocking([this] { return prepareDirectoriesOnQueue(); });
}

// --- Transcript sidecars ---

void RecordingCatalog::recordSidecarSaveFailure(std::string_view kind, std::string_view eventName, const Uuid& id,
                                                const fs::path& url, const FileError& error) {
    LumenvaleLog::storage().error([&] {
        return "Lumenvale failed to save " + std::string(kind) + " transcript sidecar for " + id.uuidString() + ": " +
               error.message;
    });
    event(eventName,
          {{"recordingID", id.uuidString()}, {"kind", kind}, {"path", url.string()}, {"error", error.message}}, true);
    setSidecarRefusal(StorageRefusal::explain(paths_.appSupportBase(), url, error.code));
}

void RecordingCatalog::setSidecarRefusal(std::optional<std::string> refusal) {
    std::lock_guard lock(repairLock_);
    sidecarRefusal_ = std::move(refusal);
}

std::optional<std::string> RecordingCatalog::sidecarRefusal() const {
    std::lock_guard lock(repairLock_);
    return sidecarRefusal_;
}

void RecordingCatalog::removeAllSidecars(const Uuid& id) const {
    // Through a Transcripts link the names would reach files elsewhere.
    if (!DataFolder::isReal(paths_.transcriptsDirectory())) return;
    std::error_code ignored;
    fs::remove(paths_.transcriptURL(id), ignored);
    fs::remove(paths_.bilingualTranscriptURL(id), ignored);
    fs::remove(paths_.wordTimelineURL(id), ignored);
    fs::remove(paths_.transcriptionPiecesURL(id), ignored);
}

Task<bool> RecordingCatalog::saveTranscript(std::string text, Uuid id) {
    co_return co_await offload(queue_, [this, &text, &id] {
        const auto url = paths_.transcriptURL(id);
        if (auto failure = saveTranscriptFile(paths_.appSupportBase(), text, url)) {
            recordSidecarSaveFailure("source", "recording.transcript.source.saveFailed", id, url, *failure);
            return false;
        }
        setSidecarRefusal(std::nullopt);
        return true;
    });
}

Task<bool> RecordingCatalog::saveBilingualTranscript(std::string text, Uuid id) {
    co_return co_await offload(queue_, [this, &text, &id] {
        const auto url = paths_.bilingualTranscriptURL(id);
        if (auto failure = saveBilingualTranscriptFile(paths_.appSupportBase(), UnicodeText::trimmed(text), url)) {
            recordSidecarSaveFailure("bilingual", "recording.transcript.bilingual.saveFailed", id, url, *failure);
            return false;
        }
        setSidecarRefusal(std::nullopt);
        return true;
    });
}

Task<bool> RecordingCatalog::saveWordTimeline(std::optional<HistoryWordTimeline> timeline, Uuid id) {
    co_return co_await offload(queue_, [this, &timeline, &id] {
        const auto url = paths_.wordTimelineURL(id);
        if (auto failure = saveWordTimelineFile(paths_.appSupportBase(), timeline, url)) {
            recordSidecarSaveFailure("wordTimeline", "recording.transcript.timeline.saveFailed", id, url, *failure);
            return false;
        }
        setSidecarRefusal(std::nullopt);
        return true;
    });
}

// The common body of both refined saves: `saves` runs the writes in order and stops at the first failure.
RecordingTranscriptSaveOutcome RecordingCatalog::saveRefinedOnQueue(const Uuid& id, std::string_view kind,
                                                                    std::string_view eventName,
                                                                    std::string_view skipNotice,
                                                                    const std::function<SaveError()>& saves) {
    const auto contents = readIndex();
    const bool present = std::any_of(contents.entries.begin(), contents.entries.end(),
                                     [&](const RecordingMetadata& entry) { return entry.id == id; });
    SaveError failure;
    if (present) {
        failure = saves();
    } else if (contents.knowsEveryEntry()) {
        removeAllSidecars(id);
        LumenvaleLog::storage().notice([&] { return std::string(skipNotice) + id.uuidString() + " was deleted"; });
        return RecordingTranscriptSaveOutcome::skippedDeleted;
    } else {
        // The recording may be one of the entries that could not be read: keep its sidecars.
        failure = FileError{std::make_error_code(std::errc::io_error), "the recording index cannot be read"};
    }
    if (failure) {
        recordSidecarSaveFailure(kind, eventName, id, paths_.transcriptsDirectory(), *failure);
        return RecordingTranscriptSaveOutcome::failed;
    }
    setSidecarRefusal(std::nullopt);
    return RecordingTranscriptSaveOutcome::saved;
}

RecordingTranscriptSaveOutcome RecordingCatalog::saveRefinedSourceOnQueue(
    std::string_view sourceText, const std::optional<HistoryWordTimeline>& timeline, const Uuid& id) {
    return saveRefinedOnQueue(
        id, "refinedSource", "recording.transcript.refinedSource.saveFailed",
        "Lumenvale source refinement skipped: recording ", [&]() -> SaveError {
            if (auto failure = saveTranscriptFile(paths_.appSupportBase(), sourceText, paths_.transcriptURL(id)))
                return failure;
            return saveWordTimelineFile(paths_.appSupportBase(), timeline, paths_.wordTimelineURL(id));
        });
}

RecordingTranscriptSaveOutcome RecordingCatalog::saveRefinedBothOnQueue(
    std::string_view sourceText, std::string_view bilingualText, const std::optional<HistoryWordTimeline>& timeline,
    const Uuid& id) {
    return saveRefinedOnQueue(
        id, "refined", "recording.transcript.refined.saveFailed", "Lumenvale refinement skipped: recording ",
        [&]() -> SaveError {
            if (auto failure = saveTranscriptFile(paths_.appSupportBase(), sourceText, paths_.transcriptURL(id)))
                return failure;
            if (auto failure = saveBilingualTranscriptFile(paths_.appSupportBase(), UnicodeText::trimmed(bilingualText),
                                                           paths_.bilingualTranscriptURL(id))) {
                return failure;
            }
            return saveWordTimelineFile(paths_.appSupportBase(), timeline, paths_.wordTimelineURL(id));
        });
}

Task<RecordingTranscriptSaveOutcome> RecordingCatalog::saveRefinedSourceTranscript(
    std::string sourceText, std::optional<HistoryWordTimeline> timeline, Uuid id) {
    const auto outcome = co_await offload(
        queue_, [this, &sourceText, &timeline, &id] { return saveRefinedSourceOnQueue(sourceText, timeline, id); });
    if (outcome == RecordingTranscriptSaveOutcome::saved) postTranscriptDidUpdate(id);
    co_return outcome;
}

Task<RecordingTranscriptSaveOutcome> RecordingCatalog::saveRefinedTranscript(
    std::string sourceText, std::string bilingualText, std::optional<HistoryWordTimeline> timeline, Uuid id) {
    const auto outcome = co_await offload(queue_, [this, &sourceText, &bilingualText, &timeline, &id] {
        return saveRefinedBothOnQueue(sourceText, bilingualText, timeline, id);
    });
    if (outcome == RecordingTranscriptSaveOutcome::saved) postTranscriptDidUpdate(id);
    co_return outcome;
}

std::optional<std::filesystem::path> RecordingCatalog::diagnosticsRunURLBlocking(const Uuid& id) {
    return runBlocking([&]() -> std::optional<std::filesystem::path> {
        auto urls = diagnosticsRunURLs({id});
        if (urls.empty()) return std::nullopt;
        return urls.front();
    });
}

RecordingTranscriptSaveOutcome RecordingCatalog::saveRefinedSourceTranscriptBlocking(
    std::string_view sourceText, const std::optional<HistoryWordTimeline>& timeline, const Uuid& id) {
    const auto outcome = runBlocking([&] { return saveRefinedSourceOnQueue(sourceText, timeline, id); });
    if (outcome == RecordingTranscriptSaveOutcome::saved) postTranscriptDidUpdate(id);
    return outcome;
}

RecordingTranscriptSaveOutcome RecordingCatalog::saveRefinedTranscriptBlocking(
    std::string_view sourceText, std::string_view bilingualText, const std::optional<HistoryWordTimeline>& timeline,
    const Uuid& id) {
    const auto outcome = runBlocking([&] { return saveRefinedBothOnQueue(sourceText, bilingualText, timeline, id); });
    if (outcome == RecordingTranscriptSaveOutcome::saved) postTranscriptDidUpdate(id);
    return outcome;
}

}  // namespace lumenvale
