#include "App/Recordings/RecordingCatalogRepairs.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <set>

#include "App/Recordings/DateText.hpp"
#include "App/Recordings/RecordingAudioProbe.hpp"
#include "App/Recordings/RecordingFolders.hpp"
#include "App/Recordings/RecordingIndexRebuild.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Recordings/StorageRefusal.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Files/DataFolder.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

bool fileIsMissing(const std::string& path) {
    if (path.empty()) return true;
    // The system reads a path only up to a NUL: one holding it cannot be looked at, so it is not known to be gone.
    if (path.find('\0') != std::string::npos) return false;
    std::error_code error;
    const auto status = fs::status(path, error);
    // Only a definite "not there" counts; a file we merely cannot inspect is kept.
    return status.type() == fs::file_type::not_found;
}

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

// The names in a real folder; none when it is a link or cannot be listed.
std::vector<std::string> fileNamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (!DataFolder::isReal(folder)) return names;
    std::error_code listError;
    for (fs::directory_iterator it(folder, listError), end; !listError && it != end; it.increment(listError)) {
        names.push_back(it->path().filename().string());
    }
    return names;
}

}  // namespace

RecordingCatalogRepairs::RecordingCatalogRepairs(Environment environment) : environment_(std::move(environment)) {}

void RecordingCatalogRepairs::event(std::string_view name, const nlohmann::json& fields,
                                    std::source_location site) const {
    if (environment_.runtimeEvent) environment_.runtimeEvent(name, fields, true, site);
}

void RecordingCatalogRepairs::healStaleRecordings() {
    const auto& paths = environment_.paths;
    // A quit meanwhile: every repair is found again by the next start.
    if (environment_.abandoned()) return;
    // No save, compression, import copy or diagnostics run has started yet: the temporaries in the data folders are
    // a killed process's. Through a link in a folder's place another folder's files would go.
    RecordingFolders::sweepStaleTemporaries(paths);
    // Before the index is read: an unreadable or rebuilt index no longer says which recordings a crash cut short.
    RecordingIndexRebuild::completeSessionWavHeaders(paths.recordingsDirectory());
    auto contents = environment_.index.read(true);
    if (contents.condition == RecordingIndexFile::Condition::missing ||
        contents.condition == RecordingIndexFile::Condition::unreadable) {
        return;
    }
    auto entries = environment_.index.usableEntries(contents);
    bool changed = false;
    std::vector<RecordingMetadata> silent;
    for (auto& entry : entries) {
        if (entry.endedAt) continue;
        const bool ownFile = paths.isInRecordingsDirectory(entry.filePath);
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
        environment_.deletion.deleteArtifacts(empty);
    }
    if (!silent.empty()) {
        LumenvaleLog::storage().notice([&] {
            return "Lumenvale catalog heal: dropped " + std::to_string(silent.size()) + " recording(s) without audio";
        });
    }
    // Saved outside the cycle: no re-sorting, no notification, and a failure is dropped.
    if (changed) (void)environment_.index.save(entries, contents);
}

// A file whose name the index cannot hold would be counted, then named by a path that reaches no file.
void RecordingCatalogRepairs::renameUnnameableFiles() const {
    if (const auto renamed =
            RecordingIndexRebuild::giveFilesNamesTheIndexCanHold(environment_.paths.recordingsDirectory())) {
        LumenvaleLog::storage().notice([&] {
            return "Lumenvale renamed " + std::to_string(renamed) + " recording file(s) whose names were not UTF-8";
        });
    }
}

RecordingIndexStore::RebuildProgress RecordingCatalogRepairs::announcedProgress() const {
    return [this, last = std::chrono::steady_clock::time_point()](std::size_t done, std::size_t total) mutable {
        const auto now = std::chrono::steady_clock::now();
        if (done != 0 && done < total && now - last < std::chrono::milliseconds(200)) return;
        last = now;
        environment_.notifications.post(std::string(recordingIndexRebuildProgress), RebuildProgress{done, total});
    };
}

void RecordingCatalogRepairs::recoverIndex() {
    auto& index = environment_.index;
    const auto contents = index.read(true);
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
            rebuilt = index.rebuiltEntries(contents, &repair.recovered, announcedProgress());
            if (rebuilt.empty()) return;
            repair.missing = true;
            repair.problem = "the index is missing";
            break;
        case RecordingIndexFile::Condition::damaged:
            foundDamagedIndex_ = true;
            renameUnnameableFiles();
            rebuilt = index.rebuiltEntries(contents, &repair.recovered, announcedProgress());
            repair.problem = contents.problems.empty() ? std::string("damaged") : contents.problems.back();
            break;
        case RecordingIndexFile::Condition::unreadable:
            // Never replaced: the list comes from the files for this run, and what was recorded stays on disk.
            foundDamagedIndex_ = true;
            repair.unreadable = true;
            index.setRefusal(StorageRefusal::unreadableIndex(environment_.paths.indexURL(), contents.readError));
            (void)index.rebuiltEntries(contents, &repair.recovered, announcedProgress());
            repair.problem = contents.problems.empty() ? std::string("unreadable") : contents.problems.front();
            break;
    }
    // The cycle keeps the damaged bytes aside before it writes the list made again.
    if (!repair.unreadable) {
        repair.saved = index.mutate([&](std::vector<RecordingMetadata>& entries) { entries = rebuilt; }, &rebuilt);
    }
    LumenvaleLog::storage().error([&] {
        return "Lumenvale recording index " + std::string(repair.saved ? "rebuilt" : "not rebuilt") + " from " +
               std::to_string(repair.recovered) + " recording file(s): " + repair.problem;
    });
    event("recording.index.rebuilt", {{"recovered", repair.recovered},
                                      {"saved", repair.saved},
                                      {"unreadable", repair.unreadable},
                                      {"problem", repair.problem}});
    std::lock_guard lock(repairLock_);
    indexRepair_ = repair;
}

std::optional<RecordingCatalogRepairs::IndexRepair> RecordingCatalogRepairs::indexRepair() const {
    std::lock_guard lock(repairLock_);
    return indexRepair_;
}

bool RecordingCatalogRepairs::reconcileIndex() {
    // A transcription still owed keeps its recording listed, so the person sees why it never comes.
    const auto owed = [](const RecordingMetadata& entry) {
        return entry.transcription && (entry.transcription->state == RecordingTranscription::State::pending ||
                                       entry.transcription->audioMissing);
    };
    const auto contents = environment_.index.read(true);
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
        event(transcriptionAudioMissingEvent, {{"recordingID", entry->id.uuidString()}, {"path", entry->filePath}});
    }
    const bool saved = environment_.index.mutate([&](std::vector<RecordingMetadata>& current) {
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

void RecordingCatalogRepairs::cleanupOrphanTranscripts() {
    const auto& paths = environment_.paths;
    // The index just made again may lack an identifier it had: its texts wait for the next start.
    if (foundDamagedIndex_) return;
    const auto contents = environment_.index.read(true);
    // Only an index whose every entry is known can say what is an orphan.
    if (contents.condition != RecordingIndexFile::Condition::intact) return;
    std::set<Uuid> known = idsInKeptAsideIndexes(paths.indexURL());
    for (const auto& entry : contents.entries) known.insert(entry.id);
    // A recording's texts are never orphans while its audio is on disk, listed or not.
    const std::vector<std::string> audioNames = fileNamesIn(paths.recordingsDirectory());

    if (!DataFolder::isReal(paths.transcriptsDirectory())) return;
    std::error_code error;
    fs::directory_iterator it(paths.transcriptsDirectory(), error);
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

}  // namespace lumenvale
