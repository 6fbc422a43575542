#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

#include "Core/Runtime/Files/AtomicFile.hpp"
#include "Core/Runtime/Files/FileError.hpp"

namespace lumenvale {

// Replaces the file at `path` with `bytes` through an AtomicFile: readers, and the disk after a crash, see either
// the old content or the new one, and an existing file keeps its permission bits. On failure nothing changed: the
// old file is untouched and the temporary file is gone. Returns nullopt on success. Flushed to the disk unless
// `durability` says otherwise.
[[nodiscard]] std::optional<FileError> atomicWrite(
    const std::filesystem::path& path, std::string_view bytes,
    AtomicFile::Durability durability = AtomicFile::Durability::flushed);

}  // namespace lumenvale
