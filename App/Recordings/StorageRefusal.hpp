#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace lumenvale {

// Why a file or folder of the data folder cannot be written, in words a person understands: the true cause (a link
// in a folder's place, a file in its way, no write permission, a read-only disk, a path too long, a full disk), the
// place concerned and what to do.
namespace StorageRefusal {

// `target` lies below `base` (or is it); `error` is what the failed step reported. Looks at the file system to find
// the cause the error code alone does not tell (which folder is a link).
std::string explain(const std::filesystem::path& base, const std::filesystem::path& target, std::error_code error);

// The cause alone, as a short phrase without a full stop, for a sentence that names the place itself
// ("磁盘已满"); a code without words of its own is given by its number.
std::string cause(std::error_code error);

// The recording index exists but cannot be read (`error` from the read): what is wrong and what to do. That the
// recordings themselves are safe on disk is for the message around it to say, once.
std::string unreadableIndex(const std::filesystem::path& index, std::error_code error);

// A path cut to `maxCharacters` characters, its middle left out ("…"), so both the start and the name stay.
std::string shortenedPath(std::string_view path, std::size_t maxCharacters = 60);

}  // namespace StorageRefusal

}  // namespace lumenvale
