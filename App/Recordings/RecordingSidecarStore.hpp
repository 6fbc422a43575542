#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "App/Recordings/HistoryWordTimeline.hpp"
#include "App/Recordings/RecordingIndexFile.hpp"
#include "App/Recordings/RecordingPaths.hpp"
#include "App/Recordings/RecordingRefusal.hpp"
#include "App/Recordings/RecordingTranscriptSaveOutcome.hpp"
#include "Core/Log/RuntimeEventSink.hpp"
#include "Core/Runtime/Files/FileError.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// Reads, writes and removes a recording's transcript sidecars in the Transcripts folder. Writes are atomic and only
// through real folders under the base. Saves run on the catalog's queue only; reads and refusal() on any
// thread.
class RecordingSidecarStore {
public:
    RecordingSidecarStore(const RecordingPaths& paths, RuntimeEventSink runtimeEvent);

    // A sidecar's bytes; none when missing, unreadable, larger than `maxBytes`, or not a regular file in a real
    // folder (links are never read through).
    static std::optional<std::string> read(const std::filesystem::path& file, std::uint64_t maxBytes);
    // The word timeline sidecar, read the same way; none when it cannot be read or is no timeline.
    static std::optional<HistoryWordTimeline> readWordTimeline(const std::filesystem::path& file);

    // Plain saves: true when saved (or removed, for an empty text or timeline).
    bool saveTranscript(std::string_view text, const Uuid& id);
    bool saveBilingualTranscript(std::string_view text, const Uuid& id);
    bool saveWordTimeline(const std::optional<HistoryWordTimeline>& timeline, const Uuid& id);

    // Refined saves, judged against `index` as just read: only for a recording it lists. An index whose every entry
    // is known and that lacks the recording means it was deleted: nothing is written and its sidecars are removed.
    // Otherwise the save fails and leaves the sidecars alone.
    RecordingTranscriptSaveOutcome saveRefinedSource(const RecordingIndexFile::Contents& index,
                                                     std::string_view sourceText,
                                                     const std::optional<HistoryWordTimeline>& timeline,
                                                     const Uuid& id);
    RecordingTranscriptSaveOutcome saveRefined(const RecordingIndexFile::Contents& index, std::string_view sourceText,
                                               std::string_view bilingualText,
                                               const std::optional<HistoryWordTimeline>& timeline, const Uuid& id);

    // Removes every sidecar of the recording; nothing through a linked Transcripts folder.
    void removeAll(const Uuid& id) const;

    // Why the last save failed, for a person (Simplified Chinese); none after a save.
    std::optional<std::string> refusal() const { return refusal_.get(); }

private:
    // Kind and event name of one save, for the log and the runtime event.
    struct Kind {
        std::string_view name;
        std::string_view failedEvent;
    };

    // Keeps the outcome of one save: the refusal is cleared, or the failure logged and explained.
    bool settle(Kind kind, const Uuid& id, const std::filesystem::path& url, const std::optional<FileError>& failure);
    RecordingTranscriptSaveOutcome saveRefinedIfListed(const RecordingIndexFile::Contents& index, const Uuid& id,
                                                       Kind kind, std::string_view skipNotice,
                                                       const std::function<std::optional<FileError>()>& saves);

    const RecordingPaths& paths_;
    RuntimeEventSink runtimeEvent_;
    RecordingRefusal refusal_;
};

}  // namespace lumenvale
