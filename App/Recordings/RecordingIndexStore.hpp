#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Recordings/RecordingMetadata.hpp"
#include "App/Recordings/RecordingPaths.hpp"
#include "App/Recordings/RecordingRefusal.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Files/FileError.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// The recording index's read, change and save cycle and the edits made through it. Used on the catalog's queue only,
// but for refusal(), which any thread may ask.
class RecordingIndexStore {
public:
    // What a change leaves for the caller to announce.
    struct Change {
        bool saved = false;
        bool found = false;
        // Not saved, but kept among the unlisted records.
        bool keptUnlisted = false;
    };
    using TranscriptionChanges = std::vector<std::pair<Uuid, std::optional<RecordingTranscription>>>;
    // Files of the Recordings folder looked at so far, of how many, while the list is made again.
    using RebuildProgress = std::function<void(std::size_t done, std::size_t total)>;

    // `clock` stamps the kept-aside copies of a replaced index; `abandoned` says when reads are to be given up.
    RecordingIndexStore(const RecordingPaths& paths, const Clock& clock, std::function<bool()> abandoned);

    // `abandonable`: given up while `abandoned` says so; only for a read that writes nothing when it is.
    RecordingIndexFile::Contents read(bool abandonable = false);
    // The entries to work with: those read when the index is whole, otherwise the list made from the files.
    std::vector<RecordingMetadata> usableEntries(const RecordingIndexFile::Contents& contents) const;
    std::vector<RecordingMetadata> rebuiltEntries(const RecordingIndexFile::Contents& contents,
                                                  std::size_t* recovered = nullptr,
                                                  const RebuildProgress& progress = {}) const;
    // The cycle: prepare the base, read, apply `change`, sort newest first (stable), save. True when saved.
    // An index that exists but cannot be read is not replaced; a damaged one is kept aside before it is.
    // `rebuilt` is the list made again from the files for this very index, when the caller has it already.
    bool mutate(const std::function<void(std::vector<RecordingMetadata>&)>& change,
                const std::vector<RecordingMetadata>* rebuilt = nullptr);
    // A save outside the cycle: no sorting, no refusal kept.
    std::optional<FileError> save(const std::vector<RecordingMetadata>& entries,
                                  const RecordingIndexFile::Contents& previous);

    // The entries as stored with the unlisted records laid over them; none when given up.
    std::vector<RecordingMetadata> load();
    Change upsert(const RecordingMetadata& record, bool mayAdd);
    bool setNote(const std::string& note, const Uuid& id);
    // Saves only when a listed recording's transcription changes.
    bool setTranscriptions(const TranscriptionChanges& changes);
    // Forgets the records the index could not take (the history is emptied).
    void forgetUnlisted() { unlisted_.clear(); }

    // Why the last change could not be saved, for a person (Simplified Chinese); none after a save.
    std::optional<std::string> refusal() const { return refusal_.get(); }
    void setRefusal(std::optional<std::string> refusal) { refusal_.set(std::move(refusal)); }

private:
    const RecordingPaths& paths_;
    const Clock& clock_;
    std::function<bool()> abandoned_;
    RecordingRefusal refusal_;
    // Records the index could not take, listed by load() until a change saves them with it.
    std::vector<RecordingMetadata> unlisted_;
    // The index as last read whole, so the start's repairs and every list that follows decode it once.
    RecordingIndexFile::ReadCache readCache_;
};

}  // namespace lumenvale
