#pragma once
#include "App/Desktop/FilePanel.hpp"

namespace lumenvale {

// The file panels as Qt's file dialogs, run modally on the GUI thread (a QApplication must exist).
class QtFilePanel final : public FilePanel {
public:
    std::optional<std::filesystem::path> runSavePanel(const SaveRequest& request) override;
    std::optional<std::filesystem::path> runOpenPanel(const OpenRequest& request) override;
};

}  // namespace lumenvale
