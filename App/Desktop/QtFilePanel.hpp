#pragma once
#include "App/Desktop/FilePanel.hpp"

class QFileDialog;

namespace lumenvale {

// The file panels as Qt's file dialogs, run modally on the GUI thread (a QApplication must exist). A panel opens in
// the folder a file was last chosen in; before that in the desktop's music folder (audio) or documents folder
// (transcripts) when it exists, else in the home folder, never in the program's working directory.
class QtFilePanel final : public FilePanel {
public:
    std::optional<std::filesystem::path> runSavePanel(const SaveRequest& request) override;
    std::optional<std::filesystem::path> runOpenPanel(const OpenRequest& request) override;

    // The folder the next panel for `type` opens in.
    std::filesystem::path startFolder(ContentType type) const;

private:
    std::optional<std::filesystem::path> chosen(QFileDialog& dialog);

    std::optional<std::filesystem::path> lastFolder_;
};

}  // namespace lumenvale
