#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace lumenvale {

// The desktop's modal file choosers, behind one small interface so that services choosing files can be tested.
// Called on the main thread; each call returns when the user has closed the panel.
class FilePanel {
public:
    // The kinds of file a panel offers.
    enum class ContentType {
        mpeg4Audio,  // .m4a
        audio,       // any audio file
        html,        // .html
        pdf,         // .pdf
    };

    struct SaveRequest {
        std::string title;
        std::string proposedName;
        ContentType allowedType = ContentType::mpeg4Audio;
        bool canCreateDirectories = true;
    };

    struct OpenRequest {
        std::string title;
        std::string prompt;  // the confirming button's text
        ContentType allowedType = ContentType::audio;
    };

    virtual ~FilePanel() = default;
    // The chosen destination, or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> runSavePanel(const SaveRequest& request) = 0;
    // One chosen existing file (never a folder), or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> runOpenPanel(const OpenRequest& request) = 0;
};

}  // namespace lumenvale
