#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "Core/Runtime/Files/FileError.hpp"

namespace lumenvale {

// A file written in full before it replaces its target, so that readers, and the disk after a crash, see either
// the old content or the new one. open() creates a temporary file beside the target: a fresh name, created
// exclusively, so nothing planted under that name (a link least of all) is ever written through. The content
// streams into it; commit() flushes it to disk, gives it the permission bits of the file it replaces, renames it
// over the target and flushes the folder. Dropped without a commit, or after a failed one, it removes the temporary
// file and the target is untouched.
class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    [[nodiscard]] std::optional<FileError> open();
    // Appends. After a failed write the content is incomplete, so commit() fails too.
    [[nodiscard]] std::optional<FileError> write(std::string_view bytes);
    // The temporary file's descriptor while open, for writers that stream through a library of their own and may
    // seek; -1 otherwise.
    int descriptor() const { return fd_; }
    // How far commit() goes for a power cut: `flushed` waits until the content and the rename are on the disk;
    // `unflushed` leaves that to the kernel, for files that can be made again (readers still see old or new).
    enum class Durability { flushed, unflushed };
    [[nodiscard]] std::optional<FileError> commit(Durability durability = Durability::flushed);
    // Closes and removes the temporary file now; the target is untouched.
    void discard();

    const std::filesystem::path& target() const { return target_; }
    // The temporary file while open (for a reader that checks the content before the commit); empty otherwise.
    const std::filesystem::path& temporary() const { return temporary_; }

    // Removes the temporary files that open() made for `target` and a killed process left behind. Only for the
    // target's sole writer, at a moment when none of its own writes is under way.
    static void removeStaleTemporaries(const std::filesystem::path& target);
    // The same for every target of `folder`: for a folder whose files have one writer, which none of its writes
    // is using.
    static void removeStaleTemporariesIn(const std::filesystem::path& folder);

private:
    std::optional<FileError> abandon(int error, const char* step);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    std::optional<FileError> writeError_;
};

}  // namespace lumenvale
