#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/System/LoginItemService.hpp"

namespace lumenvale {

// Launch at login through an XDG autostart entry: registering writes a desktop entry that starts this executable,
// unregistering removes it. The entry counts as registered while its file exists, is not hidden and starts this
// executable.
class XdgAutostartLoginItem final : public LoginItemService {
public:
    // ${XDG_CONFIG_HOME:-~/.config}/autostart/lumenvale.desktop
    static std::filesystem::path defaultEntryPath();
    // The running program, as the kernel names it.
    static std::filesystem::path currentExecutable();
    // The whole entry; its Exec line starts exactly `executable`, whatever characters the path holds.
    static std::string desktopEntry(const std::filesystem::path& executable);

    XdgAutostartLoginItem(std::filesystem::path entryPath, std::filesystem::path executable);

    Status status() const override;
    std::optional<Error> registerItem() override;
    std::optional<Error> unregisterItem() override;

private:
    std::filesystem::path entryPath_;
    std::filesystem::path executable_;
};

}  // namespace lumenvale
