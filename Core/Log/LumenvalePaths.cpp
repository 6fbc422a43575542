/*
 * Works out where application data and user configuration live, without creating or checking any
 * directory. The data base tries the override first, then XDG_DATA_HOME, then the home directory;
 * the configuration home skips the override. Only the override is shared state, and one mutex
 * guards it, while the environment is read again on every call.
 */
#include "Core/Log/LumenvalePaths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace lumenvale {
namespace {

std::mutex& overrideMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<std::filesystem::path>& storedOverride() {
    static std::optional<std::filesystem::path> directory;
    return directory;
}

std::filesystem::path homeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with a null result means the user has no entry, so both are tested. The
    // entry's strings point into the buffer, so the path has to be built before this function
    // returns.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    // No home at all (a bare service account): keep the data beside the working directory rather than at "/".
    std::error_code error;
    auto workingDirectory = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : workingDirectory;
}

}  // namespace

namespace LumenvalePaths {

void setAppSupportBaseOverride(std::optional<std::filesystem::path> directory) {
    std::lock_guard lock(overrideMutex());
    storedOverride() = std::move(directory);
}

// Returns a copy made under the lock, so the caller never holds a reference that a later set could
// change.
std::optional<std::filesystem::path> appSupportBaseOverride() {
    std::lock_guard lock(overrideMutex());
    return storedOverride();
}

std::filesystem::path appSupportBase() {
    if (auto directory = appSupportBaseOverride()) return *directory;
    // Relative values of XDG_DATA_HOME are invalid and ignored, as the base-directory convention says.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && dataHome[0] == '/') {
        return std::filesystem::path(dataHome) / "Lumenvale";
    }
    return homeDirectory() / ".local" / "share" / "Lumenvale";
}

std::filesystem::path userConfigHome() {
    if (const char* configHome = std::getenv("XDG_CONFIG_HOME"); configHome != nullptr && configHome[0] == '/') {
        return configHome;
    }
    return homeDirectory() / ".config";
}

}  // namespace LumenvalePaths

}  // namespace lumenvale
