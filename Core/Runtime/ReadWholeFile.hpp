#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Core/Runtime/ReadFileError.hpp"

namespace lumenvale {

// Reads a whole regular file of at most `maxBytes` bytes into `bytes`. Only a regular file is read: a FIFO, socket,
// device or folder found at the path is refused before any read, so a file planted there cannot block the reader
// or feed it without end, and a file that grows past the limit while it is read is refused too. Returns why it gave
// no bytes (`bytes` is then empty), or nothing when `bytes` holds the file.
[[nodiscard]] std::optional<ReadFileError> readWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                                         std::string& bytes);

// The same for readers that treat every failure alike.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes);

}  // namespace lumenvale
