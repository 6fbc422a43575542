#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "App/Recordings/RecordingMetadata.hpp"
#include "Core/Runtime/Files/FileError.hpp"

namespace lumenvale {

// Reading and writing the bytes of recordings.json. One bad entry costs only itself: every entry that decodes is
// read, and a file that did not read cleanly is kept aside before it is first replaced.
class RecordingIndexFile {
public:
    // The most an index or a kept-aside copy is read or written: an entry is under a kilobyte, so room for ten
    // recordings a day for twenty years, and a read that stays small in memory.
    static constexpr std::uint64_t maxBytes = 64ull * 1024 * 1024;
    // The most memory one entry may take while it is read: a long note and every field at once fit many times.
    static constexpr std::size_t maxEntryBuiltBytes = 1u << 20;

    enum class Condition {
        missing,     // no file: an empty index
        intact,      // every entry decoded
        damaged,     // read, but the document or some entries did not decode; `entries` holds those that did
        unreadable,  // the file exists but could not be read; nothing is known of its entries
    };

    struct Contents {
        Condition condition = Condition::missing;
        std::vector<RecordingMetadata> entries;
        std::string originalBytes;          // the file as read, kept aside before a damaged index is replaced
        std::vector<std::string> problems;  // why the document or an entry was refused, or why reading failed
        std::error_code readError;          // why an unreadable file could not be read
        // The read was given up part-way (the process is ending): counted as unreadable, so nothing replaces it.
        bool abandoned = false;

        bool knowsEveryEntry() const { return condition == Condition::missing || condition == Condition::intact; }
    };

    // The last intact read of an index and what its bytes were: a read of the same bytes takes its entries from
    // here instead of decoding them again (an index of years is tens of megabytes).
    struct ReadCache {
        std::size_t byteCount = 0;
        std::size_t byteHash = 0;
        std::vector<RecordingMetadata> entries;
    };

    // `stop`, asked between entries, gives the read up when it says so.
    static Contents read(const std::filesystem::path& file, ReadCache* cache = nullptr,
                         const std::function<bool()>& stop = {});

    // Whether the index lists at least one recording that decodes; reads no further than the first.
    static bool holdsEntry(const std::filesystem::path& file);

    // Pretty-printed, keys sorted, "/" escaped; nothing when an entry cannot be encoded (a non-finite number).
    static std::optional<std::string> encode(const std::vector<RecordingMetadata>& entries);

    // Replaces the file atomically with `entries`. When `previous` (what the caller read) was damaged, its bytes
    // are first kept as "<name>.unreadable-<stamp>" beside it; an unreadable file is never replaced. A date the
    // stored form cannot hold keeps the entry's date in `previous`. Returns the failure (its code and description),
    // or nothing on success.
    static std::optional<FileError> save(const std::filesystem::path& file,
                                           const std::vector<RecordingMetadata>& entries, const Contents& previous,
                                           double now);

    // The files kept aside by save(), for the callers that must not lose sight of their entries.
    static std::vector<std::filesystem::path> keptAsideFiles(const std::filesystem::path& file);
};

}  // namespace lumenvale
