#pragma once
#include "App/Desktop/DesktopOpener.hpp"

namespace lumenvale {

// The workspace opener through QDesktopServices (xdg-open on Linux). A QGuiApplication must exist.
class QtDesktopOpener final : public DesktopOpener {
public:
    bool openFolder(const std::filesystem::path& folder) override;
    bool openURL(const std::string& url) override;

    // The process's opener.
    static QtDesktopOpener& shared();
};

}  // namespace lumenvale
