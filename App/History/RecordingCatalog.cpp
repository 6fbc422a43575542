/*
 * Stores the recording index and the text files that belong to each recording. Index changes go
 * through RecordingCatalogQueue::mutateIndex as one find-and-edit step, and a change notification
 * follows only when the save succeeded. Plain sidecar saves write directly and turn a failure into
 * a log entry and false. Refined saves first look the recording up in the index inside the queue,
 * then write their files in order, and act on the outcome after the queue is left.
 */
#include "App/History/RecordingCatalog.hpp"

#include "App/History/RecordingCatalogQueue.hpp"
#include "Core/Text/UnicodeText.hpp"
#include "Core/Log/LumenvaleFileLogger.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/AtomicWrite.hpp"
#include "Core/Runtime/Json.hpp"

namespace lumenvale::RecordingCatalog {
namespace {

namespace fs = std::filesystem;

// A failed save of one sidecar, with the failure's description.
using SaveError = std::optional<std::string>;

// A returned value means failure, and nullopt means the text was written. The parent folder is
// created on demand, which is how Transcripts comes to exist, since prepareDirectories() does not
// make it.
SaveError writeFile(std::string_view text, const fs::path& url) {
    std::error_code error;
    fs::create_directories(url.parent_path(), error);
    if (error) return "cannot create " + url.parent_path().string() + ": " + error.message();
    if (auto failure = atomicWrite(url, text)) return failure->message;
    return std::nullopt;
}

SaveError removeSidecarIfPresent(const fs::path& url) {
    std::error_code error;
    fs::remove(url, error);
    // A file that was never there counts as removed, so clearing an absent sidecar succeeds.
    if (error && error != std::errc::no_such_file_or_directory) {
        return "cannot remove " + url.string() + ": " + error.message();
    }
    return std::nullopt;
}

// Unlike the two savers below, this has no removal case: an empty source text is passed on to be
// written like any other.
SaveError saveTranscriptFile(std::string_view text, const fs::path& url) { return writeFile(text, url); }

// Expects text already trimmed by the caller. A text of only spaces and newlines arrives here
// empty and removes the file, so no earlier bilingual text is left behind.
SaveError saveBilingualTranscriptFile(std::string_view trimmedText, const fs::path& url) {
    if (trimmedText.empty()) return removeSidecarIfPresent(url);
    return writeFile(trimmedText, url);
}

SaveError saveWordTimelineFile(const std::optional<HistoryWordTimeline>& timeline, const fs::path& url) {
    // Both lists must be empty for the file to go: a timeline with no words but three sentences is
    // still written.
    if (!timeline || (timeline->words.empty() && timeline->sentences.empty())) return removeSidecarIfPresent(url);
    auto bytes = Json::encodePrettySorted(timeline->toJSON());
    // Encoding comes before any write, so a timeline that cannot be encoded leaves the existing
    // file untouched.
    if (!bytes) return std::string("the word timeline holds a number that JSON cannot represent");
    return writeFile(*bytes, url);
}

void recordSidecarSaveFailure(std::string_view kind, std::string_view event, const Uuid& id, const fs::path& url,
                              const std::string& error) {
    LumenvaleLog::storage().error([&] {
        return "Lumenvale failed to save " + std::string(kind) + " transcript sidecar for " + id.uuidString() + ": " +
               error;
    });
    LumenvaleFileLogger::shared().event(
        event, {{"recordingID", id.uuidString()}, {"kind", kind}, {"path", url.string()}, {"error", error}}, true);
}

// Best effort: a recording may lack some of these files, so errors are dropped. A new kind of
// sidecar has to be added here too, or it would outlive its recording.
void removeAllSidecars(const Uuid& id) {
    std::error_code ignored;
    fs::remove(transcriptURL(id), ignored);
    fs::remove(bilingualTranscriptURL(id), ignored);
    fs::remove(wordTimelineURL(id), ignored);
}

// The common body of both refined saves: `saves` runs the writes in order and stops at the first failure.
RecordingTranscriptSaveOutcome saveRefined(const Uuid& id, std::string_view kind, std::string_view event,
                                           std::string_view skipNotice,
                                           const std::function<SaveError()>& saves) {
    // Starts as failed so that each early exit from the block that sets nothing else reports a
    // failure. The block writes to this local by reference, so run() must have finished it before
    // the switch below reads it.
    auto outcome = RecordingTranscriptSaveOutcome::failed;
    RecordingCatalogQueue::run([&] {
        const auto contents = RecordingCatalogQueue::readIndex();
        // The lookup and the writes share one queue block, so no index change made through the
        // queue can fall between them.
        const bool present = std::any_of(contents.entries.begin(), contents.entries.end(),
                                         [&](const RecordingMetadata& entry) { return entry.id == id; });
        SaveError failure;
        if (present) {
            // An entry that was read is enough to save, even when other entries of the index could
            // not be read.
            failure = saves();
        } else if (contents.knowsEveryEntry()) {
            // Returns before the failure report below, because a deleted recording is an expected
            // end and not a save error.
            outcome = RecordingTranscriptSaveOutcome::skippedDeleted;
            return;
        } else {
            // The recording may be one of the entries that could not be read: keep its sidecars.
            failure = "the recording index cannot be read";
        }
        if (failure) {
            // The folder is logged as the path because one refined save can touch several files.
            recordSidecarSaveFailure(kind, event, id, transcriptsDirectory(), *failure);
            return;
        }
        outcome = RecordingTranscriptSaveOutcome::saved;
    });
    switch (outcome) {
        case RecordingTranscriptSaveOutcome::saved:
            // Posted only once every write of the save succeeded; a save that stopped halfway
            // posts nothing.
            RecordingCatalogQueue::postTranscriptDidUpdate(id);
            break;
        case RecordingTranscriptSaveOutcome::skippedDeleted:
            removeAllSidecars(id);
            LumenvaleLog::storage().notice(
                [&] { return std::string(skipNotice) + id.uuidString() + " was deleted"; });
            break;
        case RecordingTranscriptSaveOutcome::failed:
            break;
    }
    return outcome;
}

// The new record wins in every field but an absent note, which keeps the stored one.
void replaceEntry(RecordingMetadata& stored, RecordingMetadata record) {
    // A record without a note therefore cannot clear one: with "draft" stored and no note in the
    // new record, "draft" stays. Removing a note takes setNote(). The copy must come before the
    // move, which overwrites the stored entry.
    if (!record.note) record.note = stored.note;
    stored = std::move(record);
}

}  // namespace

fs::path indexURL() { return LumenvalePaths::appSupportBase() / "recordings.json"; }
fs::path recordingsDirectory() { return LumenvalePaths::appSupportBase() / "Recordings"; }
fs::path transcriptsDirectory() { return LumenvalePaths::appSupportBase() / "Transcripts"; }
fs::path diagnosticsDirectory() { return LumenvalePaths::appSupportBase() / "Diagnostics"; }

std::vector<RecordingMetadata> load() { return RecordingIndexFile::read(indexURL()).entries; }

bool upsert(const RecordingMetadata& record) {
    const bool saved = RecordingCatalogQueue::mutateIndex([&](std::vector<RecordingMetadata>& entries) {
        auto stored = std::find_if(entries.begin(), entries.end(),
                                   [&](const RecordingMetadata& entry) { return entry.id == record.id; });
        if (stored != entries.end()) {
            replaceEntry(*stored, record);
        } else {
            // New records go to the end, so the stored order is the order of insertion.
            entries.push_back(record);
        }
    });
    if (saved) RecordingCatalogQueue::postCatalogDidChange();
    return saved;
}

bool updateExisting(const RecordingMetadata& record) {
    // Tells a real replacement from a save that changed nothing, since mutateIndex() reports only
    // whether the index was saved.
    bool found = false;
    const bool saved = RecordingCatalogQueue::mutateIndex([&](std::vector<RecordingMetadata>& entries) {
        auto stored = std::find_if(entries.begin(), entries.end(),
                                   [&](const RecordingMetadata& entry) { return entry.id == record.id; });
        if (stored == entries.end()) return;
        found = true;
        replaceEntry(*stored, record);
    });
    if (saved) RecordingCatalogQueue::postCatalogDidChange();
    // For an unknown id, a successful save still posts the notification above, yet the answer is
    // false because no entry was replaced.
    return saved && found;
}

void setNote(std::string_view note, const Uuid& id) {
    const bool saved = RecordingCatalogQueue::mutateIndex([&](std::vector<RecordingMetadata>& entries) {
        auto stored = std::find_if(entries.begin(), entries.end(),
                                   [&](const RecordingMetadata& entry) { return entry.id == id; });
        if (stored == entries.end()) return;
        // An empty note is stored as absent rather than as an empty string, so there is one form
        // for "no note".
        stored->note = note.empty() ? std::nullopt : std::optional<std::string>(note);
    });
    if (saved) RecordingCatalogQueue::postCatalogDidChange();
}

std::error_code prepareDirectories() {
    std::error_code error;
    fs::create_directories(recordingsDirectory(), error);
    // Stops at the first error, so Diagnostics is not attempted when Recordings cannot be created.
    if (error) return error;
    fs::create_directories(diagnosticsDirectory(), error);
    return error;
}

// The three sidecars share the id as their stem and differ only in the suffix: <id>.txt,
// <id>.bilingual.txt and <id>.words.json. Stripping just the last extension gives the bare id only
// for the first.
fs::path transcriptURL(const Uuid& id) { return transcriptsDirectory() / (id.uuidString() + ".txt"); }
fs::path bilingualTranscriptURL(const Uuid& id) {
    return transcriptsDirectory() / (id.uuidString() + ".bilingual.txt");
}
fs::path wordTimelineURL(const Uuid& id) { return transcriptsDirectory() / (id.uuidString() + ".words.json"); }

bool saveTranscript(std::string_view text, const Uuid& id) {
    const auto url = transcriptURL(id);
    if (auto failure = saveTranscriptFile(text, url)) {
        recordSidecarSaveFailure("source", "recording.transcript.source.saveFailed", id, url, *failure);
        return false;
    }
    return true;
}

bool saveBilingualTranscript(std::string_view text, const Uuid& id) {
    const auto url = bilingualTranscriptURL(id);
    // Trimming happens here because the file saver decides between writing and removing by
    // emptiness alone.
    if (auto failure = saveBilingualTranscriptFile(UnicodeText::trimmed(text), url)) {
        recordSidecarSaveFailure("bilingual", "recording.transcript.bilingual.saveFailed", id, url, *failure);
        return false;
    }
    return true;
}

bool saveWordTimeline(const std::optional<HistoryWordTimeline>& timeline, const Uuid& id) {
    const auto url = wordTimelineURL(id);
    if (auto failure = saveWordTimelineFile(timeline, url)) {
        recordSidecarSaveFailure("wordTimeline", "recording.transcript.timeline.saveFailed", id, url, *failure);
        return false;
    }
    return true;
}

// Leaves the bilingual sidecar as it is; only the source text and the word timeline are replaced.
RecordingTranscriptSaveOutcome saveRefinedSourceTranscript(std::string_view sourceText,
                                                           const std::optional<HistoryWordTimeline>& timeline,
                                                           const Uuid& id) {
    return saveRefined(id, "refinedSource", "recording.transcript.refinedSource.saveFailed",
                       "Lumenvale source refinement skipped: recording ", [&]() -> SaveError {
                           // The source text goes first, and a failure returns at once: the
                           // timeline file is then not touched and the outcome is failed.
                           if (auto failure = saveTranscriptFile(sourceText, transcriptURL(id))) return failure;
                           return saveWordTimelineFile(timeline, wordTimelineURL(id));
                       });
}

// Covers all three sidecars in the order source, bilingual, timeline. An empty bilingual text or
// timeline removes its file and still counts as success, so the whole save can end as saved with
// only the source file present.
RecordingTranscriptSaveOutcome saveRefinedTranscript(std::string_view sourceText, std::string_view bilingualText,
                                                     const std::optional<HistoryWordTimeline>& timeline,
                                                     const Uuid& id) {
    return saveRefined(id, "refined", "recording.transcript.refined.saveFailed",
                       "Lumenvale refinement skipped: recording ", [&]() -> SaveError {
                           if (auto failure = saveTranscriptFile(sourceText, transcriptURL(id))) return failure;
                           if (auto failure = saveBilingualTranscriptFile(UnicodeText::trimmed(bilingualText),
                                                                          bilingualTranscriptURL(id))) {
                               return failure;
                           }
                           return saveWordTimelineFile(timeline, wordTimelineURL(id));
                       });
}

}  // namespace lumenvale::RecordingCatalog
