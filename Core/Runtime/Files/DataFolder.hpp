#pragma once
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace lumenvale {

// The folders of the data base that files are written into or removed from. A folder there is used only when it is
// a folder itself: a link planted in its place would send writes and deletions outside the base.
namespace DataFolder {

// True when `folder` is a folder and not a link to one.
inline bool isReal(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::symlink_status(folder, error).type() == std::filesystem::file_type::directory && !error;
}

// Makes `base` (with its parents, as they are: where the base lives is the user's choice) and then every folder of
// `relative` below it, one level at a time. Each of those must end up a real folder: a link, a file or anything else
// in the way is left alone and refused with std::errc::not_a_directory. `relative` must not climb out with "..".
inline std::error_code prepareInside(const std::filesystem::path& base, const std::filesystem::path& relative) {
    std::error_code error;
    std::filesystem::create_directories(base, error);
    if (error) return error;
    std::filesystem::path folder = base;
    for (const auto& name : relative.lexically_normal()) {
        if (name.empty() || name == ".") continue;
        if (name == ".." || name.is_absolute()) return std::make_error_code(std::errc::invalid_argument);
        folder /= name;
        // mkdir never follows a link at the last name: it fails with EEXIST and the look below refuses it.
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return {errno, std::generic_category()};
        if (!isReal(folder)) return std::make_error_code(std::errc::not_a_directory);
    }
    return {};
}

}  // namespace DataFolder

}  // namespace lumenvale
