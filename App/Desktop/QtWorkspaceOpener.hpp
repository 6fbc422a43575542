#pragma once
#include "App/Desktop/WorkspaceOpener.hpp"

namespace lumenvale {

// The workspace opener through QDesktopServices (xdg-open on Linux). A QGuiApplication must exist.
class QtWorkspaceOpener final : public WorkspaceOpener {
public:
    bool openFolder(const std::filesystem::path& folder) override;
    bool openURL(const std::string& url) override;

    // The process's opener.
    static QtWorkspaceOpener& shared();
};

}  // namespace lumenvale
