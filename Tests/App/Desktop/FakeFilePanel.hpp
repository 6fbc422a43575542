#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "App/Desktop/FilePanel.hpp"

namespace lumenvale::testing {

// Answers every panel with the scripted choice (nothing = the user cancelled) and keeps the requests.
class FakeFilePanel final : public FilePanel {
public:
    std::optional<std::filesystem::path> choice;
    std::vector<SaveRequest> saveRequests;
    std::vector<OpenRequest> openRequests;
    // Runs while a panel is up, as the real panel's own window would be.
    std::function<void()> whileShown;

    std::optional<std::filesystem::path> runSavePanel(const SaveRequest& request) override {
        saveRequests.push_back(request);
        if (whileShown) whileShown();
        return choice;
    }
    std::optional<std::filesystem::path> runOpenPanel(const OpenRequest& request) override {
        openRequests.push_back(request);
        if (whileShown) whileShown();
        return choice;
    }
};

}  // namespace lumenvale::testing
