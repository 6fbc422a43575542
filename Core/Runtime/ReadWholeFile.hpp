#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Runtime/Files/ReadFileError.hpp"

namespace lumenvale {

// Whether a link in the place of the file itself is read through or refused (as notRegular). Folders above it are
// always followed.
enum class FinalLink { follow, refuse };

// Reads a whole regular file of at most `maxBytes` bytes into `bytes`. Only a regular file is read: a FIFO, socket,
// device or folder found at the path is refused before any read, so a file planted there cannot block the reader
// or feed it without end, and a file that grows past the limit while it is read is refused too. Returns why it gave
// no bytes (`bytes` is then empty), or nothing when `bytes` holds the file.
[[nodiscard]] std::optional<ReadFileError> readWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                                         std::string& bytes, FinalLink link = FinalLink::follow);

// Reads the file's start, chunk by chunk, with the same checks and limit, until `enough` says the bytes read so far
// suffice or the file ends: for readers that need only the first characters of a file of any size.
[[nodiscard]] std::optional<ReadFileError> readFilePrefix(const std::filesystem::path& path, std::uint64_t maxBytes,
                                                          std::string& bytes,
                                                          const std::function<bool(std::string_view)>& enough);

// The same for readers that treat every failure alike.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::uint64_t maxBytes,
                                         FinalLink link = FinalLink::follow);

}  // namespace lumenvale
