#include "Platform/System/XdgAutostartLoginItem.hpp"

#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/AtomicWrite.hpp"

namespace lumenvale {

namespace {

// One argument of an Exec key: quoted, with the characters that stay special inside quotes escaped, then
// percent signs doubled (field codes), then the escapes every string value of a desktop entry needs.
std::string execArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';

    std::string value;
    for (const char c : quoted) {
        switch (c) {
            case '%':
                value += "%%";
                break;
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value += c;
        }
    }
    return value;
}

}  // namespace

std::filesystem::path XdgAutostartLoginItem::defaultEntryPath() {
    return LumenvalePaths::userConfigHome() / "autostart" / "lumenvale.desktop";
}

std::filesystem::path XdgAutostartLoginItem::currentExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::string XdgAutostartLoginItem::desktopEntry(const std::filesystem::path& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Lumen Vale\n"
           "Exec=" +
           execArgument(executable.string()) +
           "\n"
           "Terminal=false\n";
}

XdgAutostartLoginItem::XdgAutostartLoginItem(std::filesystem::path entryPath, std::filesystem::path executable)
    : entryPath_(std::move(entryPath)), executable_(std::move(executable)) {}

LoginItemService::Status XdgAutostartLoginItem::status() const {
    std::error_code error;
    return std::filesystem::is_regular_file(entryPath_, error) ? Status::enabled : Status::notRegistered;
}

std::optional<LoginItemService::Error> XdgAutostartLoginItem::registerItem() {
    if (executable_.empty()) return Error{"the path of the running program is unknown"};
    std::error_code error;
    std::filesystem::create_directories(entryPath_.parent_path(), error);
    if (error) return Error{"cannot create " + entryPath_.parent_path().string() + ": " + error.message()};
    if (auto failure = atomicWrite(entryPath_, desktopEntry(executable_))) return Error{failure->message};
    return std::nullopt;
}

std::optional<LoginItemService::Error> XdgAutostartLoginItem::unregisterItem() {
    std::error_code error;
    std::filesystem::remove(entryPath_, error);
    if (error) return Error{"cannot remove " + entryPath_.string() + ": " + error.message()};
    return std::nullopt;
}

}  // namespace lumenvale
