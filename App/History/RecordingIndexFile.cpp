/*
 * Reads the recording index from disk, encodes it, and replaces it without losing what could not
 * be decoded. An open or read error other than a missing file makes the contents unreadable, while
 * a file that was read in full ends up intact or damaged. Damaged contents carry the original
 * bytes, and save depends on that: it refuses after unreadable, and after damaged it writes those
 * bytes to a new aside file before replacing the index. The contents given to save must therefore
 * come from the read that the entries are based on. keptAsideFiles finds the copies again through
 * the name prefix that asideName gives both sides.
 */
#include "App/History/RecordingIndexFile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "App/History/DateText.hpp"
#include "Core/Runtime/AtomicWrite.hpp"
#include "Core/Runtime/Json.hpp"

namespace lumenvale {
namespace {

std::string asideName(const std::filesystem::path& file) { return file.filename().string() + ".unreadable-"; }

// A name that no earlier kept-aside copy has, so an older copy is never replaced.
std::filesystem::path freeAsidePath(const std::filesystem::path& file, double now) {
    const std::string stem = asideName(file) + DateText::localFileStamp(now);
    std::filesystem::path candidate = file.parent_path() / stem;
    std::error_code error;
    // If the stem is taken, the tries go on with "-2", "-3" and so on. symlink_status looks at the
    // link itself, so a dangling link counts as taken too.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, error)); ++n) {
        candidate = file.parent_path() / (stem + "-" + std::to_string(n));
    }
    return candidate;
}

}  // namespace

RecordingIndexFile::Contents RecordingIndexFile::read(const std::filesystem::path& file) {
    Contents contents;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return contents;
        contents.condition = Condition::unreadable;
        contents.problems.push_back(std::strerror(errno));
        return contents;
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count == 0) break;
        if (count < 0) {
            // A signal interrupted the call before any byte arrived, so nothing is lost by reading
            // again.
            if (errno == EINTR) continue;
            contents.condition = Condition::unreadable;
            // errno becomes text before close is called, since close may overwrite it.
            contents.problems.push_back(std::strerror(errno));
            ::close(fd);
            return contents;
        }
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(fd);

    contents.condition = Condition::intact;
    auto document = Json::parse(bytes);
    if (!document || !document->is_array()) {
        contents.condition = Condition::damaged;
        contents.problems.push_back(document ? "the index is not a JSON array" : "the index is not valid JSON");
        contents.originalBytes = std::move(bytes);
        return contents;
    }
    contents.entries.reserve(document->size());
    for (std::size_t index = 0; index < document->size(); ++index) {
        std::string error;
        if (auto entry = RecordingMetadata::fromJSON((*document)[index], &error)) {
            contents.entries.push_back(std::move(*entry));
        } else {
            // One bad entry does not discard its neighbours: if the second of three fails to
            // decode, two entries are returned, the problem names entry 1, and the whole file
            // counts as damaged.
            contents.condition = Condition::damaged;
            contents.problems.push_back("entry " + std::to_string(index) + ": " + error);
        }
    }
    if (contents.condition == Condition::damaged) contents.originalBytes = std::move(bytes);
    return contents;
}

std::optional<std::string> RecordingIndexFile::encode(const std::vector<RecordingMetadata>& entries) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& entry : entries) array.push_back(entry.toJSON());
    return Json::encodePrettySorted(array, JsonOptions{.escapeSlashes = true});
}

std::optional<std::string> RecordingIndexFile::save(const std::filesystem::path& file,
                                                    const std::vector<RecordingMetadata>& entries,
                                                    const Contents& previous, double now) {
    // After an unreadable result the caller never saw the stored entries, so writing here would
    // wipe recordings that are still in the file.
    if (previous.condition == Condition::unreadable) {
        return "the recording index exists but cannot be read (" +
               (previous.problems.empty() ? std::string("unknown error") : previous.problems.front()) +
               "); it is left as it is";
    }
    // Encoding comes before either write, so an entry that cannot be encoded leaves the index
    // untouched and creates no aside copy.
    const auto bytes = encode(entries);
    if (!bytes) return std::string("an entry holds a number that JSON cannot represent");
    if (previous.condition == Condition::damaged) {
        // The copy has to succeed before the index is replaced; if it fails, the damaged index
        // stays in place as the only record of the undecoded entries.
        const auto aside = freeAsidePath(file, now);
        if (auto error = atomicWrite(aside, previous.originalBytes)) {
            return "cannot keep the unreadable index aside: " + error->message;
        }
    }
    if (auto error = atomicWrite(file, *bytes)) return error->message;
    return std::nullopt;
}

std::vector<std::filesystem::path> RecordingIndexFile::keptAsideFiles(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> found;
    const std::string prefix = asideName(file);
    std::error_code error;
    // With the error_code overloads a missing or unlistable folder does not throw; the loop ends
    // and whatever was found so far is returned.
    for (std::filesystem::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
    }
    // Directory order is unspecified, so the paths are sorted. The order is textual: a name ending
    // in "-10" comes before the same name ending in "-2".
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace lumenvale
