#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/System/LoginItemService.hpp"

namespace lumenvale {

// Launch at login through an XDG autostart entry: registering writes a desktop entry that starts this executable,
// unregistering removes it. The entry counts as registered while its file exists, is not hidden and starts this
// executable, so a program that has moved writes its entry again. Earlier builds named the entry
// "lumenvale.desktop": while the entry is missing, that one stands in for it, and registering or unregistering
// removes it.
class XdgAutostartLoginItem final : public LoginItemService {
public:
    // ${XDG_CONFIG_HOME:-~/.config}/autostart/<application id>.desktop, the id the installed entry is named by.
    static std::filesystem::path defaultEntryPath();
    // "lumenvale.desktop" beside the entry.
    static std::filesystem::path formerEntryPath(const std::filesystem::path& entryPath);
    // The running program, as the kernel names it.
    static std::filesystem::path currentExecutable();
    // The whole entry; its Exec line starts exactly `executable`, whatever characters the path holds.
    static std::string desktopEntry(const std::filesystem::path& executable);

    XdgAutostartLoginItem(std::filesystem::path entryPath, std::filesystem::path executable);

    Status status() const override;
    std::optional<Error> registerItem() override;
    std::optional<Error> unregisterItem() override;

private:
    std::optional<Error> removeFormerEntry();

    std::filesystem::path entryPath_;
    std::filesystem::path executable_;
};

}  // namespace lumenvale
