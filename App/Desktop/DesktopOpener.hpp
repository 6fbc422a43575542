#pragma once
#include <filesystem>
#include <string>

namespace lumenvale {

// Hands folders and web addresses to the desktop (file manager, browser), behind one small interface so that views
// opening them can be tested. Called on the GUI thread; returns at once.
class DesktopOpener {
public:
    virtual ~DesktopOpener() = default;
    // Shows an existing folder in the file manager. Anything that is not a folder is refused (false): handing a
    // file to the desktop would run or open it.
    virtual bool openFolder(const std::filesystem::path& folder) = 0;
    // Opens an https address in the browser or a mailto address in the mail program; any other scheme is refused
    // (false) and the refusal logged.
    virtual bool openURL(const std::string& url) = 0;
};

}  // namespace lumenvale
