/*
 * Implements file replacement by way of a temporary sibling and a rename. The calls run open(),
 * any number of write(), then commit(); fd_ and temporary_ record how far that has got, and
 * discard() uses them to undo whatever remains. Errors come back as FileError values built by
 * failure(), and a write error is also kept so that commit() can refuse. The name helpers serve
 * both open() and the stale-file sweep, so the two must agree on the naming pattern.
 */
#include "Core/Runtime/Files/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "Core/Runtime/Files/WriteAll.hpp"

namespace lumenvale {

namespace {

// Builds messages of the form "flush /data/a.json: No space left on device", with the step first
// and the system's text last.
FileError failure(int error, const std::string& step, const std::filesystem::path& path) {
    const std::error_code code(error, std::generic_category());
    return FileError{code, step + " " + path.string() + ": " + code.message()};
}

constexpr std::size_t suffixLength = 10;
constexpr std::string_view suffixDigits = "0123456789abcdefghijklmnopqrstuvwxyz";

// For "a.json" this is ".a.json.tmp-", to which open() adds a random suffix.
std::string temporaryPrefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".tmp-"; }

std::string randomSuffix() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        // Without system randomness the process id and a stack address are mixed instead;
        // uniqueness still rests on O_EXCL and the retries in open().
        bits = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<std::uintptr_t>(&bits);
    }
    std::string suffix;
    // Writes base-36 digits, lowest first, and always ten of them: 37 would give "1100000000". The
    // sweep depends on that fixed length.
    for (std::size_t i = 0; i < suffixLength; ++i, bits /= suffixDigits.size()) {
        suffix += suffixDigits[bits % suffixDigits.size()];
    }
    return suffix;
}

// A bare "a.json" has no parent, so "." is used. Staying in the target's folder lets rename()
// replace it without crossing file systems.
std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() { discard(); }

std::optional<FileError> AtomicFile::open() {
    if (fd_ >= 0) return failure(EBUSY, "open", target_);
    if (!target_.has_filename()) return failure(EISDIR, "write", target_);
    writeError_.reset();
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary_ = folderOf(target_) / (temporaryPrefix(target_) + randomSuffix());
        fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ >= 0) return std::nullopt;
        // Only a name collision is worth another suffix; any other error would recur.
        if (errno != EEXIST) break;
    }
    const int error = errno;
    // After a collision this name belongs to someone else's file, so it must be forgotten or
    // discard() would unlink that file.
    temporary_.clear();
    return failure(error, "create temporary file for", target_);
}

std::optional<FileError> AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0) return failure(EBADF, "write", target_);
    if (const int error = writeAll(fd_, bytes)) {
        // Kept even if later writes succeed, since the content already has a gap.
        writeError_ = failure(error, "write", target_);
        return writeError_;
    }
    return std::nullopt;
}

// Takes the error by value, so the caller's errno is captured before discard() closes and unlinks,
// which may change it.
std::optional<FileError> AtomicFile::abandon(int error, const char* step) {
    discard();
    return failure(error, step, target_);
}

std::optional<FileError> AtomicFile::commit(Durability durability) {
    if (fd_ < 0) return failure(EBADF, "write", target_);
    if (writeError_) {
        auto error = std::move(writeError_);
        discard();
        return error;
    }
    struct stat existing {};
    // With no regular file at the target, the mode given at creation, 0666 less the umask, stays.
    if (::stat(target_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (::fchmod(fd_, existing.st_mode & 07777) != 0) return abandon(errno, "keep permissions of");
    }
    // The content has to reach the disk before the rename; otherwise a crash could leave the
    // target's name on incomplete data.
    if (durability == Durability::flushed && ::fsync(fd_) != 0) return abandon(errno, "flush");
    // fd_ is cleared before the result is known, so discard() cannot close the same descriptor a
    // second time if close() fails.
    const int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0) return abandon(errno, "close");
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return abandon(errno, "replace");
    // The temporary name no longer exists after the rename; clearing it leaves the destructor
    // nothing to unlink.
    temporary_.clear();
    if (durability == Durability::unflushed) return std::nullopt;

    // The new content is in place; flushing the folder only hardens the rename against a power cut, so a failure
    // here is not reported as a failed write.
    const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return std::nullopt;
}

// Can be called repeatedly and in any state, as each part is skipped once its field is cleared.
void AtomicFile::discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

namespace {

// Removes the files of `folder` that a killed open() left: a name of `prefix` ("." + the target's name + ".tmp-", or
// any target's when empty) followed by a suffix open() makes.
void removeTemporariesIn(const std::filesystem::path& folder, std::string_view prefix) {
    constexpr std::string_view marker = ".tmp-";
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Also keeps the subtraction below from wrapping around on short names.
        if (name.size() <= suffixLength) continue;
        const std::string_view head = std::string_view(name).substr(0, name.size() - suffixLength);
        const std::string_view suffix = std::string_view(name).substr(head.size());
        if (suffix.find_first_not_of(suffixDigits) != std::string_view::npos) continue;
        // With no prefix, at least one character must stand between the dot and the marker:
        // ".a.tmp-" qualifies as a head, "..tmp-" does not.
        if (prefix.empty() ? !(head.starts_with('.') && head.size() > 1 + marker.size() && head.ends_with(marker))
                           : head != prefix) {
            continue;
        }
        // A link of that name is removed itself, never what it points at.
        ::unlink(it->path().c_str());
    }
}

}  // namespace

void AtomicFile::removeStaleTemporaries(const std::filesystem::path& target) {
    if (!target.has_filename()) return;
    removeTemporariesIn(folderOf(target), temporaryPrefix(target));
}

void AtomicFile::removeStaleTemporariesIn(const std::filesystem::path& folder) { removeTemporariesIn(folder, {}); }

}  // namespace lumenvale
