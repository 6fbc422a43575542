#include "App/Recordings/RecordingIndexStore.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <system_error>

#include "App/Recordings/RecordingIndexRebuild.hpp"
#include "App/Recordings/StorageRefusal.hpp"
#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Files/AtomicFile.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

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

std::vector<RecordingMetadata>::iterator findEntry(std::vector<RecordingMetadata>& entries, const Uuid& id) {
    return std::find_if(entries.begin(), entries.end(), [&](const RecordingMetadata& entry) { return entry.id == id; });
}

// A file the list made again gave an identifier of its own may have been added by a change under its real one.
void dropEntriesAddedAgain(std::vector<RecordingMetadata>& entries, const std::set<Uuid>& madeAgain) {
    if (madeAgain.empty()) return;
    std::set<std::string> knownFiles;
    for (const auto& entry : entries) {
        if (!madeAgain.contains(entry.id)) knownFiles.insert(entry.filePath);
    }
    std::erase_if(entries, [&](const RecordingMetadata& entry) {
        return madeAgain.contains(entry.id) && knownFiles.contains(entry.filePath);
    });
}

}  // namespace

RecordingIndexStore::RecordingIndexStore(const RecordingPaths& paths, const Clock& clock,
                                         std::function<bool()> abandoned)
    : paths_(paths), clock_(clock), abandoned_(std::move(abandoned)) {}

RecordingIndexFile::Contents RecordingIndexStore::read(bool abandonable) {
    auto contents = abandonable ? RecordingIndexFile::read(paths_.indexURL(), &readCache_, abandoned_)
                                : RecordingIndexFile::read(paths_.indexURL(), &readCache_);
    for (const auto& problem : contents.problems) {
        LumenvaleLog::storage().error([&] { return "Lumenvale recording index: skipped " + problem; });
    }
    return contents;
}

std::optional<FileError> RecordingIndexStore::save(const std::vector<RecordingMetadata>& entries,
                                                   const RecordingIndexFile::Contents& previous) {
    return RecordingIndexFile::save(paths_.indexURL(), entries, previous, clock_.wallNow());
}

std::vector<RecordingMetadata> RecordingIndexStore::rebuiltEntries(const RecordingIndexFile::Contents& contents,
                                                                   std::size_t* recovered,
                                                                   const RebuildProgress& progress) const {
    RecordingIndexRebuild::Sources sources{
        paths_.recordingsDirectory(), paths_.transcriptsDirectory(), contents.entries, {}, progress};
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

std::vector<RecordingMetadata> RecordingIndexStore::usableEntries(const RecordingIndexFile::Contents& contents) const {
    if (contents.knowsEveryEntry()) return contents.entries;
    return rebuiltEntries(contents);
}

bool RecordingIndexStore::mutate(const std::function<void(std::vector<RecordingMetadata>&)>& change,
                                 const std::vector<RecordingMetadata>* rebuilt) {
    // The index lives in the base itself: a linked Recordings or Diagnostics folder must not stop a deletion.
    std::error_code error;
    fs::create_directories(paths_.appSupportBase(), error);
    if (error) {
        logFailure(error.message());
        setRefusal(StorageRefusal::explain(paths_.appSupportBase().parent_path(), paths_.appSupportBase(), error));
        return false;
    }
    auto contents = read();
    if (contents.condition == RecordingIndexFile::Condition::unreadable) {
        logFailure("the index exists but cannot be read, so it is left unchanged");
        setRefusal(StorageRefusal::unreadableIndex(paths_.indexURL(), contents.readError));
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
    dropEntriesAddedAgain(entries, madeAgain);
    sortNewestFirst(entries);
    if (auto failure = save(entries, contents)) {
        logFailure(failure->message);
        setRefusal(StorageRefusal::explain(paths_.appSupportBase(), paths_.indexURL(), failure->code));
        return false;
    }
    setRefusal(std::nullopt);
    unlisted_.clear();
    return true;
}

std::vector<RecordingMetadata> RecordingIndexStore::load() {
    if (abandoned_()) return {};
    // The queue is the index's only writer and none of its writes is under way: any copy left is a killed one's.
    AtomicFile::removeStaleTemporaries(paths_.indexURL());
    const auto contents = RecordingIndexFile::read(paths_.indexURL(), &readCache_, abandoned_);
    if (contents.abandoned) return {};
    auto entries = usableEntries(contents);
    // One whose audio went (a discarded empty recording) goes from the list with it.
    std::erase_if(unlisted_, [](const RecordingMetadata& entry) {
        std::error_code ignored;
        return !fs::exists(entry.filePath, ignored);
    });
    layOverUnlisted(entries, unlisted_);
    return entries;
}

RecordingIndexStore::Change RecordingIndexStore::upsert(const RecordingMetadata& record, bool mayAdd) {
    Change change;
    change.saved = mutate([&](std::vector<RecordingMetadata>& entries) {
        auto stored = findEntry(entries, record.id);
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
        auto kept = findEntry(unlisted_, record.id);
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

bool RecordingIndexStore::setNote(const std::string& note, const Uuid& id) {
    return mutate([&](std::vector<RecordingMetadata>& entries) {
        auto stored = findEntry(entries, id);
        if (stored == entries.end()) return;
        stored->note = note.empty() ? std::nullopt : std::optional<std::string>(note);
    });
}

bool RecordingIndexStore::setTranscriptions(const TranscriptionChanges& changes) {
    // Nothing to save for recordings deleted meanwhile or already so: each save rewrites the whole index.
    const auto entries = usableEntries(read());
    const bool anyChange = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
        const auto stored = std::find_if(entries.begin(), entries.end(),
                                         [&](const RecordingMetadata& entry) { return entry.id == change.first; });
        return stored != entries.end() && stored->transcription != change.second;
    });
    if (!anyChange) return false;
    return mutate([&](std::vector<RecordingMetadata>& current) {
        for (auto& entry : current) {
            const auto change = std::find_if(changes.begin(), changes.end(),
                                             [&](const auto& candidate) { return candidate.first == entry.id; });
            if (change != changes.end()) entry.transcription = change->second;
        }
    });
}

}  // namespace lumenvale
