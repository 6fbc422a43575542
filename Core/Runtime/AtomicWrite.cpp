#include "Core/Runtime/AtomicWrite.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace lumenvale {

namespace {

FileError failure(int error, const std::string& step, const std::filesystem::path& path) {
    const std::error_code code(error, std::generic_category());
    return FileError{code, step + " " + path.string() + ": " + code.message()};
}

std::string randomSuffix() {
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) {
        bits = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<std::uintptr_t>(&bits);
    }
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 10; ++i, bits /= 36) suffix += digits[bits % 36];
    return suffix;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::optional<FileError> atomicWrite(const std::filesystem::path& path, std::string_view bytes) {
    if (!path.has_filename()) return failure(EISDIR, "write", path);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder / ("." + path.filename().string() + ".tmp-" + randomSuffix());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return failure(errno, "create temporary file for", path);
    }
    if (fd < 0) return failure(EEXIST, "create temporary file for", path);

    const auto abandon = [&](int error, const char* step) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        return failure(error, step, path);
    };

    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        if (::fchmod(fd, existing.st_mode & 07777) != 0) return abandon(errno, "keep permissions of");
    }
    if (!writeAll(fd, bytes)) return abandon(errno, "write");
    if (::fsync(fd) != 0) return abandon(errno, "flush");
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon(errno, "close");
    if (::rename(temporary.c_str(), path.c_str()) != 0) return abandon(errno, "replace");

    // The rename is done and the new content is in place; flushing the folder only hardens it against a power
    // cut, so a failure here is not reported as a failed write.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return std::nullopt;
}

}  // namespace lumenvale
