#include "Platform/System/XdgAutostartLoginItem.hpp"

#include "Core/Diagnostics/BuildInfo.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Files/AtomicWrite.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"

namespace lumenvale {

namespace {

// A desktop entry is a few lines; anything far larger is not one of ours.
constexpr std::uint64_t entryFileSizeLimit = 64 * 1024;

// A desktop entry's string value: the backslash and control characters escaped, a leading blank as "\s".
std::string stringValue(std::string_view text) {
    std::string value;
    for (const char c : text) {
        switch (c) {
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
    if (value.starts_with(' ')) value.replace(0, 1, "\\s");
    return value;
}

// One argument of an Exec key: quoted, with the characters that stay special inside quotes escaped, then the escapes
// of every string value, with percent signs doubled (field codes).
std::string execArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : stringValue(quoted)) {
        if (c == '%') value += '%';
        value += c;
    }
    return value;
}

// The escapes of a desktop entry's string value undone.
std::string unescapedValue(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        text += next == 's' ? ' ' : next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next;
    }
    return text;
}

// The program an Exec value starts: its first argument, quoted or not, with "%%" read as "%".
std::string execProgram(std::string_view exec) {
    std::string program;
    if (exec.starts_with('"')) {
        for (std::size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            program += exec[i];
        }
    } else {
        program = exec.substr(0, exec.find(' '));
    }
    for (auto at = program.find("%%"); at != std::string::npos; at = program.find("%%", at + 1)) program.erase(at, 1);
    return program;
}

struct AutostartEntry {
    std::string program;  // empty without an Exec key
    bool hidden = false;
};

// Reads the keys of the [Desktop Entry] group that decide whether the entry starts a program at login.
AutostartEntry autostartEntry(std::string_view text) {
    AutostartEntry entry;
    bool inMainGroup = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || line.starts_with('#') || equals == std::string_view::npos) continue;
        std::string_view key = line.substr(0, equals);
        while (key.ends_with(' ')) key.remove_suffix(1);
        std::string_view value = line.substr(equals + 1);
        while (value.starts_with(' ')) value.remove_prefix(1);
        if (key == "Exec") entry.program = execProgram(unescapedValue(value));
        if (key == "Hidden") entry.hidden = value == "true";
    }
    return entry;
}

std::optional<AutostartEntry> readAutostartEntry(const std::filesystem::path& path) {
    const auto text = readWholeFile(path, entryFileSizeLimit);
    if (!text) return std::nullopt;
    return autostartEntry(*text);
}

}  // namespace

std::filesystem::path XdgAutostartLoginItem::defaultEntryPath() {
    return LumenvalePaths::userConfigHome() / "autostart" / (BuildInfo::bundleIdentifier() + ".desktop");
}

std::filesystem::path XdgAutostartLoginItem::formerEntryPath(const std::filesystem::path& entryPath) {
    return entryPath.parent_path() / "lumenvale.desktop";
}

std::filesystem::path XdgAutostartLoginItem::currentExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::string XdgAutostartLoginItem::desktopEntry(const std::filesystem::path& executable) {
    // The icon and window class are the installed application's, so the desktop shows the login start as it.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Lumenvale\n"
           "Comment=Live captions and on-device translation\n"
           "Comment[zh_CN]=实时字幕与本机翻译\n"
           "Icon=" +
           BuildInfo::bundleIdentifier() +
           "\n"
           // Without the program (the package removed), the desktop skips the entry instead of failing at each login.
           "TryExec=" +
           stringValue(executable.string()) +
           "\n"
           "Exec=" +
           execArgument(executable.string()) +
           "\n"
           "Terminal=false\n"
           "StartupWMClass=Lumenvale\n";
}

XdgAutostartLoginItem::XdgAutostartLoginItem(std::filesystem::path entryPath, std::filesystem::path executable)
    : entryPath_(std::move(entryPath)), executable_(std::move(executable)) {}

LoginItemService::Status XdgAutostartLoginItem::status() const {
    auto entry = readAutostartEntry(entryPath_);
    if (!entry && formerEntryPath(entryPath_) != entryPath_) entry = readAutostartEntry(formerEntryPath(entryPath_));
    if (!entry) return Status::notRegistered;
    // A hidden entry counts as deleted, and one that starts another program does not start this one.
    return !entry->hidden && entry->program == executable_.string() ? Status::enabled : Status::notRegistered;
}

std::optional<LoginItemService::Error> XdgAutostartLoginItem::registerItem() {
    if (executable_.empty()) return Error{"the path of the running program is unknown"};
    std::error_code error;
    std::filesystem::create_directories(entryPath_.parent_path(), error);
    if (error) return Error{"cannot create " + entryPath_.parent_path().string() + ": " + error.message()};
    if (auto failure = atomicWrite(entryPath_, desktopEntry(executable_))) return Error{failure->message};
    // Left in place, the former entry would start the program a second time at login.
    return removeFormerEntry();
}

std::optional<LoginItemService::Error> XdgAutostartLoginItem::unregisterItem() {
    std::error_code error;
    std::filesystem::remove(entryPath_, error);
    if (error) return Error{"cannot remove " + entryPath_.string() + ": " + error.message()};
    return removeFormerEntry();
}

std::optional<LoginItemService::Error> XdgAutostartLoginItem::removeFormerEntry() {
    const auto former = formerEntryPath(entryPath_);
    if (former == entryPath_) return std::nullopt;
    // Only an entry that starts a program of ours: another one of that name is the user's.
    const auto entry = readAutostartEntry(former);
    if (!entry || std::filesystem::path(entry->program).filename() != "lumenvale") return std::nullopt;
    std::error_code error;
    std::filesystem::remove(former, error);
    if (error) return Error{"cannot remove " + former.string() + ": " + error.message()};
    return std::nullopt;
}

}  // namespace lumenvale
