/*
 * Reads a regular file into a string under a byte limit, either whole or until the caller's test
 * accepts the prefix. The public functions share readAll() and clear the output before it and
 * again on failure, so a partial read is not handed back. Type and size are taken from the open
 * descriptor, not the path, so they describe the very file being read.
 */
#include "Core/Runtime/Files/ReadWholeFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lumenvale {

namespace {

// Closes the file on every return path of readAll(); a negative descriptor from a failed open is
// left alone.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

ReadFileError failure(ReadFileError::Kind kind, int code = 0) { return ReadFileError{kind, code}; }

// Returns nullopt on success. A null `enough` means the whole file is wanted, and `bytes` must
// come in empty because its size is counted against the limit.
std::optional<ReadFileError> readAll(const std::filesystem::path& path, std::uint64_t maxBytes, std::string& bytes,
                                     const std::function<bool(std::string_view)>* enough, FinalLink link) {
    // Non-blocking only for the open itself: opening a FIFO without a writer would otherwise wait for one.
    const int noFollow = link == FinalLink::refuse ? O_NOFOLLOW : 0;
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | noFollow));
    if (file.get() < 0) {
        const int error = errno;
        if (error == ENOENT) return failure(ReadFileError::Kind::missing);
        // With O_NOFOLLOW, a final symbolic link is reported as ELOOP. When links are followed,
        // the same error falls through to io.
        if (error == ELOOP && link == FinalLink::refuse) return failure(ReadFileError::Kind::notRegular);
        // A socket, or a device without its driver, cannot even be opened.
        if (error == ENXIO) return failure(ReadFileError::Kind::notRegular);
        return failure(ReadFileError::Kind::io, error);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return failure(ReadFileError::Kind::io, errno);
    if (S_ISDIR(status.st_mode)) return failure(ReadFileError::Kind::folder);
    if (!S_ISREG(status.st_mode)) return failure(ReadFileError::Kind::notRegular);
    // A prefix read skips this check, since a file over the limit may satisfy `enough` early.
    if (!enough && static_cast<std::uint64_t>(status.st_size) > maxBytes) {
        return failure(ReadFileError::Kind::tooLarge);
    }
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return failure(ReadFileError::Kind::io, errno);
    }

    // Files under /proc and /sys say they are empty; their size is only known by reading them to the end.
    if (!enough) bytes.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[65536];
    for (;;) {
        // One byte past the limit is enough to know the file is too large.
        const std::uint64_t left = maxBytes - bytes.size();
        // With a limit of 10 and 10 bytes read, left is 0 and wanted is 1: one more byte means too
        // large, end of file means an exact fit. The added byte cannot overrun chunk, as left is
        // below its size there.
        const std::size_t wanted = left < sizeof chunk ? static_cast<std::size_t>(left) + 1 : sizeof chunk;
        const ssize_t count = ::read(file.get(), chunk, wanted);
        if (count < 0) {
            if (errno == EINTR) continue;
            return failure(ReadFileError::Kind::io, errno);
        }
        // End of file is success for a prefix read too, even if `enough` never returned true.
        if (count == 0) return std::nullopt;
        bytes.append(chunk, static_cast<std::size_t>(count));
        // Checked before `enough`, so a read that passes the limit fails without asking it. This
        // also keeps `left` from wrapping below zero in the next round.
        if (bytes.size() > maxBytes) return failure(ReadFileError::Kind::tooLarge);
        if (enough && (*enough)(bytes)) return std::nullopt;
    }
}

}  // namespace

std::optional<ReadFileError> readWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                           std::string& bytes, FinalLink link) {
    bytes.clear();
    auto error = readAll(path, maxBytes, bytes, nullptr, link);
    if (error) bytes.clear();
    return error;
}

std::optional<ReadFileError> readFilePrefix(const std::filesystem::path& path, std::uint64_t maxBytes,
                                            std::string& bytes, const std::function<bool(std::string_view)>& enough) {
    bytes.clear();
    auto error = readAll(path, maxBytes, bytes, &enough, FinalLink::follow);
    if (error) bytes.clear();
    return error;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes, FinalLink link) {
    std::string bytes;
    // The reason for the failure is dropped here; callers that need it use the overload above.
    if (readWholeFile(path, maxBytes, bytes, link)) return std::nullopt;
    return bytes;
}

}  // namespace lumenvale
