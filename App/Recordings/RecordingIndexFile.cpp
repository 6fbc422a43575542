#include "App/Recordings/RecordingIndexFile.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "App/Recordings/DateText.hpp"
#include "Core/Runtime/Files/AtomicWrite.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Json/JsonBoundedReader.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"

namespace lumenvale {
namespace {

std::string asideName(const std::filesystem::path& file) { return file.filename().string() + ".unreadable-"; }

// A name that no earlier kept-aside copy has, so an older copy is never replaced.
std::filesystem::path freeAsidePath(const std::filesystem::path& file, double now) {
    const std::string stem = asideName(file) + DateText::localFileStamp(now);
    std::filesystem::path candidate = file.parent_path() / stem;
    std::error_code error;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, error)); ++n) {
        candidate = file.parent_path() / (stem + "-" + std::to_string(n));
    }
    return candidate;
}

bool datesWritable(const RecordingMetadata& entry) {
    return DateText::isWritable(entry.startedAt) && (!entry.endedAt || DateText::isWritable(*entry.endedAt));
}

// A date the stored form cannot hold keeps what the entry had in the file before, so the entry still reads back
// (and older builds read it too); an entry new to the file is written with the nearest date that can be.
std::vector<RecordingMetadata> withWritableDates(const std::vector<RecordingMetadata>& entries,
                                                 const RecordingIndexFile::Contents& previous) {
    std::vector<RecordingMetadata> kept = entries;
    for (auto& entry : kept) {
        if (datesWritable(entry)) continue;
        const auto stored = std::find_if(previous.entries.begin(), previous.entries.end(),
                                         [&](const RecordingMetadata& old) { return old.id == entry.id; });
        if (stored == previous.entries.end()) continue;
        if (!DateText::isWritable(entry.startedAt)) entry.startedAt = stored->startedAt;
        if (entry.endedAt && !DateText::isWritable(*entry.endedAt)) entry.endedAt = stored->endedAt;
    }
    return kept;
}

}  // namespace

namespace {

RecordingIndexFile::Contents abandonedRead() {
    RecordingIndexFile::Contents contents;
    contents.condition = RecordingIndexFile::Condition::unreadable;
    contents.abandoned = true;
    return contents;
}

// An index that is there but could not be read, with why.
RecordingIndexFile::Contents unreadableRead(const ReadFileError& error) {
    RecordingIndexFile::Contents contents;
    contents.condition = RecordingIndexFile::Condition::unreadable;
    contents.problems.push_back(error.description());
    if (error.kind == ReadFileError::Kind::folder) {
        contents.readError = std::make_error_code(std::errc::is_a_directory);
    } else if (error.kind == ReadFileError::Kind::tooLarge) {
        contents.readError = std::make_error_code(std::errc::file_too_large);
    } else if (error.kind == ReadFileError::Kind::io) {
        contents.readError = {error.code, std::generic_category()};
    }
    return contents;
}

}  // namespace

RecordingIndexFile::Contents RecordingIndexFile::read(const std::filesystem::path& file, ReadCache* cache,
                                                      const std::function<bool()>& stop) {
    if (stop && stop()) return abandonedRead();
    Contents contents;
    // One entry per recording: a copy of one (a sync tool's merge, a hand edit) would be listed twice and its
    // transcription run twice. The first stands; a copy only fills what it lacks.
    std::unordered_map<Uuid, std::size_t> positions;
    std::string bytes;
    if (auto error = readWholeFile(file, RecordingIndexFile::maxBytes, bytes)) {
        return error->kind == ReadFileError::Kind::missing ? contents : unreadableRead(*error);
    }

    contents.condition = Condition::intact;
    const std::size_t byteHash = cache != nullptr ? std::hash<std::string_view>{}(bytes) : 0;
    if (cache != nullptr && cache->byteCount == bytes.size() && cache->byteHash == byteHash &&
        !cache->entries.empty()) {
        contents.entries = cache->entries;
        return contents;
    }
    std::size_t index = 0;
    // Each entry becomes a record as soon as it is read: a large index never exists as one document in memory, and
    // the entries before a syntax error are still read. An entry nested too deep or too large to be one of ours
    // is skipped as it is read.
    const JsonBoundedReader::Options options{.shape = JsonBoundedReader::Shape::streamedArray,
                                             .maxDepth = Json::maxParseDepth,
                                             .maxBuiltBytes = maxEntryBuiltBytes};
    const auto result = JsonBoundedReader::read(
        bytes, options, [&](std::string_view, nlohmann::json&& element, JsonBoundedReader::ElementProblem problem) {
            if (stop && stop()) {
                contents.abandoned = true;
                return false;
            }
            std::string error;
            if (problem == JsonBoundedReader::ElementProblem::tooDeep) {
                contents.condition = Condition::damaged;
                contents.problems.push_back("entry " + std::to_string(index) + ": nested deeper than " +
                                            std::to_string(Json::maxParseDepth) + " levels");
            } else if (problem == JsonBoundedReader::ElementProblem::tooLarge) {
                contents.condition = Condition::damaged;
                contents.problems.push_back("entry " + std::to_string(index) + ": larger than any recording's entry");
            } else if (auto entry = RecordingMetadata::fromJSON(element, &error)) {
                const auto [found, added] = positions.emplace(entry->id, contents.entries.size());
                if (added) {
                    contents.entries.push_back(std::move(*entry));
                } else {
                    contents.entries[found->second].keepAbsentFrom(*entry);
                }
            } else {
                contents.condition = Condition::damaged;
                contents.problems.push_back("entry " + std::to_string(index) + ": " + error);
            }
            ++index;
            return true;
        });
    if (contents.abandoned) return abandonedRead();
    if (result.failure) {
        contents.condition = Condition::damaged;
        contents.problems.push_back(result.failure == JsonBoundedReader::Failure::syntax
                                        ? "the index is not valid JSON at byte " + std::to_string(result.syntaxPosition) +
                                              " (" + result.syntaxMessage + ")"
                                        : std::string("the index is not a JSON array"));
    }
    if (contents.condition == Condition::damaged) contents.originalBytes = std::move(bytes);
    if (cache != nullptr) {
        // Only an index read whole is remembered: a damaged one keeps its problems and bytes for the repair.
        *cache = contents.condition == Condition::intact ? ReadCache{bytes.size(), byteHash, contents.entries}
                                                         : ReadCache{};
    }
    return contents;
}

bool RecordingIndexFile::holdsEntry(const std::filesystem::path& file) {
    std::string bytes;
    if (readWholeFile(file, RecordingIndexFile::maxBytes, bytes)) return false;
    bool found = false;
    const JsonBoundedReader::Options options{.shape = JsonBoundedReader::Shape::streamedArray,
                                             .maxDepth = Json::maxParseDepth,
                                             .maxBuiltBytes = maxEntryBuiltBytes};
    (void)JsonBoundedReader::read(
        bytes, options, [&](std::string_view, nlohmann::json&& element, JsonBoundedReader::ElementProblem problem) {
            found = problem == JsonBoundedReader::ElementProblem::none && RecordingMetadata::fromJSON(element);
            return !found;
        });
    return found;
}

std::optional<std::string> RecordingIndexFile::encode(const std::vector<RecordingMetadata>& entries) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    array.get_ref<nlohmann::ordered_json::array_t&>().reserve(entries.size());
    for (const auto& entry : entries) array.push_back(entry.toJSON());
    return Json::encodePrettySorted(array, JsonOptions{.escapeSlashes = true});
}

std::optional<FileError> RecordingIndexFile::save(const std::filesystem::path& file,
                                                    const std::vector<RecordingMetadata>& entries,
                                                    const Contents& previous, double now) {
    if (previous.condition == Condition::unreadable) {
        return FileError{std::make_error_code(std::errc::io_error),
                         "the recording index exists but cannot be read (" +
                             (previous.problems.empty() ? std::string("unknown error") : previous.problems.front()) +
                             "); it is left as it is"};
    }
    const bool writable = std::all_of(entries.begin(), entries.end(), datesWritable);
    const auto bytes = writable ? encode(entries) : encode(withWritableDates(entries, previous));
    if (!bytes) {
        return FileError{std::make_error_code(std::errc::invalid_argument),
                         "an entry holds a number that JSON cannot represent"};
    }
    // An index its own reader would refuse is never written: the one on disk stays readable.
    if (bytes->size() > maxBytes) {
        return FileError{std::make_error_code(std::errc::file_too_large), "the index would be larger than it is read"};
    }
    if (previous.condition == Condition::damaged) {
        const auto aside = freeAsidePath(file, now);
        if (auto error = atomicWrite(aside, previous.originalBytes)) {
            return FileError{error->code, "cannot keep the unreadable index aside: " + error->message};
        }
    }
    if (auto error = atomicWrite(file, *bytes)) return error;
    return std::nullopt;
}

std::vector<std::filesystem::path> RecordingIndexFile::keptAsideFiles(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> found;
    const std::string prefix = asideName(file);
    std::error_code error;
    for (std::filesystem::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace lumenvale
