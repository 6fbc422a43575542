// Start-up repairs of the recording index and the deletion of recordings with all their traces.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "App/Recordings/DateText.hpp"
#include "App/Recordings/RecordingAudioProbe.hpp"
#include "App/Recordings/RecordingCatalog.hpp"
#include "App/Recordings/RecordingIndexRebuild.hpp"
#include "App/Recordings/StorageRefusal.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Files/AtomicFile.hpp"
#include "Core/Runtime/Files/DataFolder.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// The system reads a path only up to a NUL, so a path from the index holding one names some other file than it
// says: it is never used.
bool catalogPathHoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

bool fileIsMissing(const std::string& path) {
    if (path.empty()) return true;
    // Cannot be looked at, so it is not known to be gone.
    if (catalogPathHoldsNul(path)) return false;
    std::error_code error;
    const auto status = fs::status(path, error);
    // Only a definite "not there" counts; a file we merely cannot inspect is kept.
    return status.type() == fs::file_type::not_found;
}

bool jsonObjectContainsRecordingID(const nlohmann::json& value, const std::set<std::string>& lowerIDs) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == "recordingID" && it.value().is_string()) {
                std::string text = it.value().get<std::string>();
                std::transform(text.begin(), text.end(), text.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                if (lowerIDs.count(text)) return true;
            }
            if (jsonObjectContainsRecordingID(it.value(), lowerIDs)) return true;
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            if (jsonObjectContainsRecordingID(element, lowerIDs)) return true;
        }
    }
    return false;
}

// A run's JSON files are far smaller than an index.
constexpr std::uint64_t runDocumentByteLimit = 16ull * 1024 * 1024;

bool looksLikeUuidAt(std::string_view text, std::size_t at) {
    if (at + 36 > text.size()) return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = text[at + i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Identifiers named in index copies kept aside: their recordings may still be restored, so their sidecars are
// not orphans.
std::set<Uuid> idsInKeptAsideIndexes(const fs::path& index) {
    std::set<Uuid> ids;
    for (const auto& file : RecordingIndexFile::keptAsideFiles(index)) {
        auto bytes = readWholeFile(file, RecordingIndexFile::maxBytes);
        if (!bytes) continue;
        for (std::size_t at = 0; at + 36 <= bytes->size(); ++at) {
            if (!looksLikeUuidAt(*bytes, at)) continue;
            if (auto id = Uuid::parse(std::string_view(*bytes).substr(at, 36))) ids.insert(*id);
            at += 35;
        }
    }
    return ids;
}

}  // namespace

// --- Paths of artefacts ---

std::vector<fs::path> RecordingCatalog::audioArtifactURLs(const RecordingMetadata& entry) const {
    std::vector<fs::path> artifacts;
    // Refused before the text is normalised: "a.wav\0/../x.wav" would otherwise become x.wav.
    if (entry.filePath.empty() || catalogPathHoldsNul(entry.filePath)) return artifacts;
    const fs::path file = fs::path(entry.filePath).lexically_normal();
    artifacts.push_back(file);
    if (paths_.isInRecordingsDirectory(file)) {
        for (const char* extension : {".wav", ".m4a", ".pcm"}) {
            auto sibling = file;
            sibling.replace_extension(extension);
            if (std::find(artifacts.begin(), artifacts.end(), sibling) == artifacts.end()) {
                artifacts.push_back(sibling);
            }
        }
    }
    return artifacts;
}

void RecordingCatalog::deleteRecordingArtifacts(const RecordingMetadata& entry) const {
    for (const auto& url : audioArtifactURLs(entry)) {
        if (!paths_.isInRecordingsDirectory(url)) {
            LumenvaleLog::storage().notice(
                [&] { return "Lumenvale kept audio outside the recordings folder: " + url.string(); });
            continue;
        }
        std::error_code ignored;
        fs::remove(url, ignored);
    }
    removeAllSidecars(entry.id);
}

std::vector<fs::path> RecordingCatalog::diagnosticsRunURLs(const std::set<Uuid>& ids) const {
    if (ids.empty()) return {};
    std::set<std::string> lowerIDs;
    for (const auto& id : ids) {
        std::string text = id.uuidString();
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        lowerIDs.insert(std::move(text));
    }
    struct Run {
        fs::path url;
        std::optional<fs::file_time_type> modified;
    };
    std::vector<Run> runs;
    if (!DataFolder::isReal(paths_.diagnosticsDirectory())) return {};
    std::error_code error;
    fs::directory_iterator it(paths_.diagnosticsDirectory(), error);
    if (error) return {};
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const auto& url = it->path();
        if (url.filename().string().starts_with(".")) continue;
        std::error_code statusError;
        if (!fs::is_directory(fs::symlink_status(url, statusError)) || statusError) continue;
        for (const char* name : {"recording.json", "manifest.json"}) {
            auto bytes = readWholeFile(url / name, runDocumentByteLimit);
            if (!bytes) continue;
            auto document = Json::parse(*bytes);
            if (!document || !jsonObjectContainsRecordingID(*document, lowerIDs)) continue;
            std::error_code timeError;
            auto modified = fs::last_write_time(url, timeError);
            runs.push_back({url, timeError ? std::nullopt : std::optional(modified)});
            break;
        }
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        if (a.modified != b.modified) return a.modified > b.modified;  // an unknown date counts as the earliest
        return a.url.filename().string() > b.url.filename().string();
    });
    std::vector<fs::path> urls;
    for (auto& run : runs) urls.push_back(std::move(run.url));
    return urls;
}

// --- Start-up repairs ---

void RecordingCatalog::healStaleRecordingsOnQueue() {
    // A quit meanwhile: every repair is found again by the next start.
    if (readsAbandoned()) return;
    // No save, compression, import copy or diagnostics run has started yet: the temporaries in the data folders are
    // a killed process's. Through a link in a folder's place another folder's files would go.
    sweepStaleTemporaries();
    // Before the index is read: an unreadable or rebuilt index no longer says which recordings a crash cut short.
    RecordingIndexRebuild::completeSessionWavHeaders(paths_.recordingsDirectory());
    auto contents = readIndex(true);
    if (contents.condition == RecordingIndexFile::Condition::missing ||
        contents.condition == RecordingIndexFile::Condition::unreadable) {
        return;
    }
    auto entries = usableEntries(contents);
    bool changed = false;
    std::vector<RecordingMetadata> silent;
    for (auto& entry : entries) {
        if (entry.endedAt) continue;
        const bool ownFile = paths_.isInRecordingsDirectory(entry.filePath);
        if (auto wav = RecordingAudioProbe::sessionWav(entry.filePath, ownFile)) {
            // A session killed before its first audio left only a header: as at a stop, it is no recording.
            if (wav->duration <= 0 && ownFile) {
                silent.push_back(entry);
                changed = true;
                continue;
            }
            entry.duration = wav->duration;
            entry.byteCount = wav->byteCount;
            entry.sampleRate = wav->sampleRate;
        }
        // A duration beyond the calendar ends the recording at the last date the index can hold.
        entry.endedAt = DateText::nearestWritable(entry.startedAt + entry.duration);
        // The crash took the stop's refinement with it: the next transcriptions owe it one. One killed before its
        // file was made recorded nothing, and goes with the entries whose audio is gone.
        if (!entry.transcription && !fileIsMissing(entry.filePath)) entry.transcription = RecordingTranscription{};
        changed = true;
    }
    for (const auto& empty : silent) {
        std::erase_if(entries, [&](const RecordingMetadata& entry) { return entry.id == empty.id; });
        deleteRecordingArtifacts(empty);
    }
    if (!silent.empty()) {
        LumenvaleLog::storage().notice([&] {
            return "Lumenvale catalog heal: dropped " + std::to_string(silent.size()) + " recording(s) without audio";
        });
    }
    // Saved outside the cycle: no re-sorting, no notification, and a failure is dropped.
    if (changed) (void)save(entries, contents);
}

void RecordingCatalog::sweepStaleTemporaries() const {
    for (const auto& folder : {paths_.transcriptsDirectory(), paths_.recordingsDirectory()}) {
        if (DataFolder::isReal(folder)) AtomicFile::removeStaleTemporariesIn(folder);
    }
    // A diagnostics run writes its files in its own folder and the folders below it.
    if (!DataFolder::isReal(paths_.diagnosticsDirectory())) return;
    std::error_code error;
    fs::recursive_directory_iterator it(paths_.diagnosticsDirectory(), fs::directory_options::none, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        if (it.depth() >= 3) it.disable_recursion_pending();
        std::error_code kind;
        if (it->symlink_status(kind).type() == fs::file_type::directory) AtomicFile::removeStaleTemporariesIn(it->path());
    }
    AtomicFile::removeStaleTemporariesIn(paths_.diagnosticsDirectory());
}

// A file whose name the index cannot hold would be counted, then named by a path that reaches no file.
void RecordingCatalog::renameUnnameableFiles() {
    if (const auto renamed = RecordingIndexRebuild::giveFilesNamesTheIndexCanHold(paths_.recordingsDirectory())) {
        LumenvaleLog::storage().notice([&] {
            return "Lumenvale renamed " + std::to_string(renamed) + " recording file(s) whose names were not UTF-8";
        });
    }
}

void RecordingCatalog::recoverIndexOnQueue() {
    const auto contents = readIndex(true);
    if (contents.abandoned) return;
    IndexRepair repair;
    std::vector<RecordingMetadata> rebuilt;
    switch (contents.condition) {
        case RecordingIndexFile::Condition::intact:
            return;
        case RecordingIndexFile::Condition::missing:
            // An index lost while its recordings stay (a sync tool, a hand edit) is made again; on a first start
            // there is nothing to find.
            renameUnnameableFiles();
            rebuilt = rebuiltEntries(contents, &repair.recovered, true);
            if (rebuilt.empty()) return;
            repair.missing = true;
            repair.problem = "the index is missing";
            break;
        case RecordingIndexFile::Condition::damaged:
            foundDamagedIndex_ = true;
            renameUnnameableFiles();
            rebuilt = rebuiltEntries(contents, &repair.recovered, true);
            repair.problem = contents.problems.empty() ? std::string("damaged") : contents.problems.back();
            break;
        case RecordingIndexFile::Condition::unreadable:
            // Never replaced: the list comes from the files for this run, and what was recorded stays on disk.
            foundDamagedIndex_ = true;
            repair.unreadable = true;
            setIndexRefusal(StorageRefusal::unreadableIndex(paths_.indexURL(), contents.readError));
            (void)rebuiltEntries(contents, &repair.recovered, true);
            repair.problem = contents.problems.empty() ? std::string("unreadable") : contents.problems.front();
            break;
    }
    // The cycle keeps the damaged bytes aside before it writes the list made again.
    if (!repair.unreadable) {
        repair.saved = mutateIndex([&](std::vector<RecordingMetadata>& entries) { entries = rebuilt; }, &rebuilt);
    }
    LumenvaleLog::storage().error([&] {
        return "Lumenvale recording index " + std::string(repair.saved ? "rebuilt" : "not rebuilt") + " from " +
               std::to_string(repair.recovered) + " recording file(s): " + repair.problem;
    });
    event("recording.index.rebuilt",
          {{"recovered", repair.recovered},
           {"saved", repair.saved},
           {"unreadable", repair.unreadable},
           {"problem", repair.problem}},
          true);
    std::lock_guard lock(repairLock_);
    indexRepair_ = repair;
}

Task<void> RecordingCatalog::recoverIndex() {
    co_await offload(queue_, [this] { recoverIndexOnQueue(); });
    if (indexRepair() && indexRepair()->saved) postCatalogDidChange();
}

std::optional<RecordingCatalog::IndexRepair> RecordingCatalog::indexRepair() const {
    std::lock_guard lock(repairLock_);
    return indexRepair_;
}

Task<void> RecordingCatalog::healStaleRecordings() {
    co_await offload(queue_, [this] { healStaleRecordingsOnQueue(); });
}

bool RecordingCatalog::reconcileIndexOnQueue() {
    // A transcription still owed keeps its recording listed, so the person sees why it never comes.
    const auto owed = [](const RecordingMetadata& entry) {
        return entry.transcription && (entry.transcription->state == RecordingTranscription::State::pending ||
                                       entry.transcription->audioMissing);
    };
    const auto contents = readIndex(true);
    if (contents.abandoned) return false;
    const auto& entries = contents.entries;
    std::size_t pruned = 0;
    std::vector<const RecordingMetadata*> marked;
    for (const auto& entry : entries) {
        if (!fileIsMissing(entry.filePath)) continue;
        if (!owed(entry)) {
            ++pruned;
        } else if (!entry.transcription->audioMissing) {
            marked.push_back(&entry);
        }
    }
    if (pruned == 0 && marked.empty()) return false;
    for (const auto* entry : marked) {
        event(transcriptionAudioMissingEvent, {{"recordingID", entry->id.uuidString()}, {"path", entry->filePath}},
              true);
    }
    const bool saved = mutateIndex([&](std::vector<RecordingMetadata>& current) {
        std::erase_if(current,
                      [&](const RecordingMetadata& entry) { return fileIsMissing(entry.filePath) && !owed(entry); });
        for (auto& entry : current) {
            if (!entry.transcription || !fileIsMissing(entry.filePath)) continue;
            entry.transcription->state = RecordingTranscription::State::failed;
            entry.transcription->audioMissing = true;
        }
    });
    LumenvaleLog::storage().notice([&] {
        return "Lumenvale catalog reconcile: pruned " + std::to_string(pruned) + " missing-audio entries, kept " +
               std::to_string(marked.size()) + " owed a transcription";
    });
    return saved;
}

Task<void> RecordingCatalog::reconcileIndex() {
    if (co_await offload(queue_, [this] { return reconcileIndexOnQueue(); })) postCatalogDidChange();
}

void RecordingCatalog::cleanupOrphanTranscriptsOnQueue() {
    // The index just made again may lack an identifier it had: its texts wait for the next start.
    if (foundDamagedIndex_) return;
    const auto contents = readIndex(true);
    // Only an index whose every entry is known can say what is an orphan.
    if (contents.condition != RecordingIndexFile::Condition::intact) return;
    std::set<Uuid> known = idsInKeptAsideIndexes(paths_.indexURL());
    for (const auto& entry : contents.entries) known.insert(entry.id);
    // A recording's texts are never orphans while its audio is on disk, listed or not.
    std::vector<std::string> audioNames;
    if (DataFolder::isReal(paths_.recordingsDirectory())) {
        std::error_code listError;
        for (fs::directory_iterator it(paths_.recordingsDirectory(), listError), end; !listError && it != end;
             it.increment(listError)) {
            audioNames.push_back(it->path().filename().string());
        }
    }

    if (!DataFolder::isReal(paths_.transcriptsDirectory())) return;
    std::error_code error;
    fs::directory_iterator it(paths_.transcriptsDirectory(), error);
    if (error) return;
    std::vector<fs::path> orphans;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        const auto dot = name.find('.');
        if (dot == std::string::npos) continue;
        auto id = Uuid::parse(std::string_view(name).substr(0, dot));
        if (!id || known.count(*id)) continue;
        if (std::any_of(audioNames.begin(), audioNames.end(), [&](const std::string& audio) {
                return RecordingIndexRebuild::fileNameBelongsTo(audio, *id);
            })) {
            continue;
        }
        orphans.push_back(it->path());
    }
    for (const auto& orphan : orphans) {
        std::error_code ignored;
        fs::remove_all(orphan, ignored);
    }
    if (!orphans.empty()) {
        LumenvaleLog::storage().notice([&] {
            return "Lumenvale catalog cleanup: removed " + std::to_string(orphans.size()) +
                   " orphan transcript sidecar(s)";
        });
    }
}

Task<void> RecordingCatalog::cleanupOrphanTranscripts() {
    co_await offload(queue_, [this] { cleanupOrphanTranscriptsOnQueue(); });
}

// --- Deletion ---

bool RecordingCatalog::deleteRecordingOnQueue(const Uuid& id) {
    return mutateIndex([&](std::vector<RecordingMetadata>& entries) {
        auto stored = std::find_if(entries.begin(), entries.end(),
                                   [&](const RecordingMetadata& entry) { return entry.id == id; });
        if (stored == entries.end()) return;
        std::set<std::string> tokens;
        for (const auto& url : audioArtifactURLs(*stored)) {
            tokens.insert(url.string());
            tokens.insert(url.filename().string());
        }
        deleteRecordingArtifacts(*stored);
        for (const auto& url : diagnosticsRunURLs({id})) {
            std::error_code ignored;
            fs::remove_all(url, ignored);
        }
        if (environment_.runtimeLog.deleteEntries) environment_.runtimeLog.deleteEntries({id}, tokens);
        entries.erase(stored);
    });
}

Task<void> RecordingCatalog::deleteRecording(Uuid id) {
    if (co_await offload(queue_, [this, &id] { return deleteRecordingOnQueue(id); })) postCatalogDidChange();
}

bool RecordingCatalog::deleteAllOnQueue() {
    unlisted_.clear();
    std::error_code ignored;
    fs::remove_all(paths_.recordingsDirectory(), ignored);
    fs::remove_all(paths_.transcriptsDirectory(), ignored);
    fs::remove_all(paths_.diagnosticsDirectory(), ignored);
    // Copies of unreadable indexes are history too.
    for (const auto& copy : RecordingIndexFile::keptAsideFiles(paths_.indexURL())) fs::remove(copy, ignored);
    if (environment_.runtimeLog.deleteAllLogs) environment_.runtimeLog.deleteAllLogs();
    std::optional<std::string> failure;
    // Every folder removed above comes back empty, as on a first start.
    const std::error_code transcripts =
        DataFolder::prepareInside(paths_.appSupportBase(), paths_.transcriptsDirectory().filename());
    if (auto error = prepareDirectoriesOnQueue()) {
        failure = error.message();
    } else if (transcripts) {
        failure = transcripts.message();
    } else {
        if (auto error = save({}, RecordingIndexFile::Contents{})) failure = error->message;
    }
    if (failure) {
        LumenvaleLog::storage().error([&] { return "Lumenvale failed to clear recording catalog: " + *failure; });
        return false;
    }
    return true;
}

Task<void> RecordingCatalog::deleteAll() {
    if (co_await offload(queue_, [this] { return deleteAllOnQueue(); })) postCatalogDidChange();
}

Task<std::optional<fs::path>> RecordingCatalog::diagnosticsRunURL(Uuid id) {
    co_return co_await offload(queue_, [this, &id]() -> std::optional<fs::path> {
        auto urls = diagnosticsRunURLs({id});
        if (urls.empty()) return std::nullopt;
        return urls.front();
    });
}

}  // namespace lumenvale
