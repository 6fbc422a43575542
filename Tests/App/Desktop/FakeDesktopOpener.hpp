/*
 * Takes the desktop's place in tests: both open calls store their argument before returning the
 * same settable flag, so refused requests are recorded just like accepted ones, in call order.
 */
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "App/Desktop/DesktopOpener.hpp"

namespace lumenvale::testing {

// Records what would have been opened and answers with `accepts`.
class FakeDesktopOpener final : public DesktopOpener {
public:
    bool accepts = true;
    std::vector<std::filesystem::path> openedFolders;
    std::vector<std::string> openedURLs;

    bool openFolder(const std::filesystem::path& folder) override {
        openedFolders.push_back(folder);
        return accepts;
    }
    bool openURL(const std::string& url) override {
        openedURLs.push_back(url);
        return accepts;
    }
};

}  // namespace lumenvale::testing
