#pragma once
#include <filesystem>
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

    std::optional<std::filesystem::path> runSavePanel(const SaveRequest& request) override {
        saveRequests.push_back(request);
        return choice;
    }
    std::optional<std::filesystem::path> runOpenPanel(const OpenRequest& request) override {
        openRequests.push_back(request);
        return choice;
    }
};

}  // namespace lumenvale::testing
