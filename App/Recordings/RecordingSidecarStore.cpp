/*
 * Saves, reads and removes the text files that accompany a recording: its transcript, the
 * bilingual transcript and the word timeline. Each save runs a file helper that returns a failure
 * or nothing, then passes that to settle(), which logs, reports and remembers it for the person.
 * Refined saves first look the recording up in an index the caller has read, so that a deleted
 * recording does not get its files back. Folders are checked for links before files are read,
 * written or removed.
 */
#include "App/Recordings/RecordingSidecarStore.hpp"

#include <algorithm>
#include <source_location>
#include <system_error>

#include "App/Recordings/StorageRefusal.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Files/AtomicWrite.hpp"
#include "Core/Runtime/Files/DataFolder.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// A failed save of one sidecar: the system's code and the failure's description.
using SaveError = std::optional<FileError>;

// Every folder between the base and the file is a real one: through a link the file would land outside the base,
// where the history cannot read it and a deletion cannot reach it.
SaveError writeFile(const fs::path& base, std::string_view text, const fs::path& url) {
    // For base/Transcripts/x.txt the relative part is "Transcripts", so the folder is prepared
    // from the base downwards. This must succeed before the write.
    if (const auto error = DataFolder::prepareInside(base, url.parent_path().lexically_relative(base))) {
        return FileError{error, "cannot create " + url.parent_path().string() + ": " + error.message()};
    }
    if (auto failure = atomicWrite(url, text)) return failure;
    return std::nullopt;
}

// A file that is already gone counts as removed, so callers may ask for this without knowing
// whether one was ever saved.
SaveError removeSidecarIfPresent(const fs::path& url) {
    // symlink_status looks at the link itself, so even a link that leads nowhere is noticed. When
    // nothing stands in the folder's place, the check passes and the removal finds no file.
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

// Expects text already trimmed. Empty text removes the earlier file, so an old translation does
// not stay beside a newer transcript.
SaveError saveBilingualTranscriptFile(const fs::path& base, std::string_view trimmedText, const fs::path& url) {
    if (trimmedText.empty()) return removeSidecarIfPresent(url);
    return writeFile(base, trimmedText, url);
}

SaveError saveWordTimelineFile(const fs::path& base, const std::optional<HistoryWordTimeline>& timeline,
                               const fs::path& url) {
    // Words or sentences alone are enough to write a file. With neither, the earlier timeline is
    // removed, since it would describe older text.
    if (!timeline || (timeline->words.empty() && timeline->sentences.empty())) return removeSidecarIfPresent(url);
    auto bytes = Json::encodePrettySorted(timeline->toJSON());
    // Encoding comes before any file is touched, so this failure also leaves the earlier timeline
    // in place.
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

}  // namespace

RecordingSidecarStore::RecordingSidecarStore(const RecordingPaths& paths, RuntimeEventSink runtimeEvent)
    : paths_(paths), runtimeEvent_(std::move(runtimeEvent)) {}

// None stands for every refusal alike: a folder that is not real, or a file readWholeFile does not
// give.
std::optional<std::string> RecordingSidecarStore::read(const fs::path& file, std::uint64_t maxBytes) {
    // Through a link, the Transcripts folder's or the file's own, an outside file would be shown and exported.
    if (!DataFolder::isReal(file.parent_path())) return std::nullopt;
    return readWholeFile(file, maxBytes, FinalLink::refuse);
}

std::optional<HistoryWordTimeline> RecordingSidecarStore::readWordTimeline(const fs::path& file) {
    const auto bytes = read(file, HistoryWordTimeline::maxFileBytes);
    return bytes ? HistoryWordTimeline::fromJSONText(*bytes) : std::nullopt;
}

// Every save but a skipped one ends here, and its result is true when saved. One refusal serves
// all kinds, so the latest save decides it: a transcript saved after a failed timeline clears the
// timeline's refusal.
bool RecordingSidecarStore::settle(Kind kind, const Uuid& id, const fs::path& url, const SaveError& failure) {
    if (!failure) {
        refusal_.set(std::nullopt);
        return true;
    }
    LumenvaleLog::storage().error([&] {
        return "Lumenvale failed to save " + std::string(kind.name) + " transcript sidecar for " + id.uuidString() +
               ": " + failure->message;
    });
    // The sink is optional. The source location is taken here, so events from all saves carry this
    // same place, and "kind" tells them apart.
    if (runtimeEvent_) {
        runtimeEvent_(kind.failedEvent,
                      {{"recordingID", id.uuidString()},
                       {"kind", kind.name},
                       {"path", url.string()},
                       {"error", failure->message}},
                      true, std::source_location::current());
    }
    refusal_.set(StorageRefusal::explain(paths_.appSupportBase(), url, failure->code));
    return false;
}

// Each removal stands alone: a missing or stubborn file does not keep the others from being
// removed. Failures are neither logged nor kept as a refusal.
void RecordingSidecarStore::removeAll(const Uuid& id) const {
    // Through a Transcripts link the names would reach files elsewhere.
    if (!DataFolder::isReal(paths_.transcriptsDirectory())) return;
    std::error_code ignored;
    fs::remove(paths_.transcriptURL(id), ignored);
    fs::remove(paths_.bilingualTranscriptURL(id), ignored);
    fs::remove(paths_.wordTimelineURL(id), ignored);
    fs::remove(paths_.transcriptionPiecesURL(id), ignored);
}

// The text is written as given, without trimming. Empty text leaves an empty file here, where an
// empty bilingual text removes its file.
bool RecordingSidecarStore::saveTranscript(std::string_view text, const Uuid& id) {
    const auto url = paths_.transcriptURL(id);
    return settle({"source", "recording.transcript.source.saveFailed"}, id, url,
                  writeFile(paths_.appSupportBase(), text, url));
}

// Trimming comes first, so a text of only spaces and line breaks counts as empty and removes the
// file.
bool RecordingSidecarStore::saveBilingualTranscript(std::string_view text, const Uuid& id) {
    const auto url = paths_.bilingualTranscriptURL(id);
    return settle({"bilingual", "recording.transcript.bilingual.saveFailed"}, id, url,
                  saveBilingualTranscriptFile(paths_.appSupportBase(), UnicodeText::trimmed(text), url));
}

bool RecordingSidecarStore::saveWordTimeline(const std::optional<HistoryWordTimeline>& timeline, const Uuid& id) {
    const auto url = paths_.wordTimelineURL(id);
    return settle({"wordTimeline", "recording.transcript.timeline.saveFailed"}, id, url,
                  saveWordTimelineFile(paths_.appSupportBase(), timeline, url));
}

// The common body of both refined saves: `saves` runs the writes in order and stops at the first failure.
RecordingTranscriptSaveOutcome RecordingSidecarStore::saveRefinedIfListed(const RecordingIndexFile::Contents& index,
                                                                          const Uuid& id, Kind kind,
                                                                          std::string_view skipNotice,
                                                                          const std::function<SaveError()>& saves) {
    // Absence from the list proves a deletion only when the index knows every entry. Listed means
    // save; unlisted in a whole index means deleted; unlisted in a damaged one is a failure that
    // leaves the files alone.
    const bool present = std::any_of(index.entries.begin(), index.entries.end(),
                                     [&](const RecordingMetadata& entry) { return entry.id == id; });
    SaveError failure;
    if (present) {
        failure = saves();
    } else if (index.knowsEveryEntry()) {
        // Sidecars still on disk would belong to no listed recording, so they go as well. The
        // return passes settle() by, which leaves the refusal as it was.
        removeAll(id);
        LumenvaleLog::storage().notice([&] { return std::string(skipNotice) + id.uuidString() + " was deleted"; });
        return RecordingTranscriptSaveOutcome::skippedDeleted;
    } else {
        // The recording may be one of the entries that could not be read: keep its sidecars.
        failure = FileError{std::make_error_code(std::errc::io_error), "the recording index cannot be read"};
    }
    // The writes cover several files, so the folder stands for them in the event and the refusal.
    // The failure's own message names the file where the helper gave one.
    return settle(kind, id, paths_.transcriptsDirectory(), failure) ? RecordingTranscriptSaveOutcome::saved
                                                                     : RecordingTranscriptSaveOutcome::failed;
}

// The bilingual transcript is left as it is. The text goes first and is not rolled back: if the
// timeline then fails, the new text stays on disk and the outcome is failed.
RecordingTranscriptSaveOutcome RecordingSidecarStore::saveRefinedSource(
    const RecordingIndexFile::Contents& index, std::string_view sourceText,
    const std::optional<HistoryWordTimeline>& timeline, const Uuid& id) {
    return saveRefinedIfListed(index, id, {"refinedSource", "recording.transcript.refinedSource.saveFailed"},
                               "Lumenvale source refinement skipped: recording ", [&]() -> SaveError {
                                   if (auto failure = writeFile(paths_.appSupportBase(), sourceText,
                                                                paths_.transcriptURL(id))) {
                                       return failure;
                                   }
                                   return saveWordTimelineFile(paths_.appSupportBase(), timeline,
                                                               paths_.wordTimelineURL(id));
                               });
}

RecordingTranscriptSaveOutcome RecordingSidecarStore::saveRefined(const RecordingIndexFile::Contents& index,
                                                                  std::string_view sourceText,
                                                                  std::string_view bilingualText,
                                                                  const std::optional<HistoryWordTimeline>& timeline,
                                                                  const Uuid& id) {
    // The three files are settled in turn, and a removal counts as success. With an empty
    // bilingual text and no timeline, the source is written, the other two files are removed and
    // the outcome is saved. A failure at the second step leaves the new source beside the old
    // timeline.
    return saveRefinedIfListed(
        index, id, {"refined", "recording.transcript.refined.saveFailed"}, "Lumenvale refinement skipped: recording ",
        [&]() -> SaveError {
            if (auto failure = writeFile(paths_.appSupportBase(), sourceText, paths_.transcriptURL(id))) return failure;
            if (auto failure = saveBilingualTranscriptFile(paths_.appSupportBase(), UnicodeText::trimmed(bilingualText),
                                                           paths_.bilingualTranscriptURL(id))) {
                return failure;
            }
            return saveWordTimelineFile(paths_.appSupportBase(), timeline, paths_.wordTimelineURL(id));
        });
}

}  // namespace lumenvale
