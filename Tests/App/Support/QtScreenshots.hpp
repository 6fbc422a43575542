#pragma once
#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <string>

#include "App/Views/Look/RenderedWidget.hpp"

namespace lumenvale::testing {

// Where screenshots of views go: out/test/screenshots in the source tree (out/ is build space, never committed).
inline std::filesystem::path screenshotsDirectory() {
    return std::filesystem::path(LUMENVALE_FIXTURES_DIR).parent_path().parent_path() / "out" / "test" / "screenshots";
}

// Saves `<name>@1x.png` (as QWidget::grab paints it) and `<name>@2x.png` (the widget painted at pixel ratio 2, as
// with QT_SCALE_FACTOR=2). Answers whether both were written.
inline bool saveScreenshots(QWidget& widget, const std::string& name) {
    std::filesystem::create_directories(screenshotsDirectory());
    const auto path = [&](const char* suffix) {
        return QString::fromStdString((screenshotsDirectory() / (name + suffix)).string());
    };
    return renderedWidget(widget).save(path("@1x.png")) && renderedWidget(widget, 2).save(path("@2x.png"));
}

}  // namespace lumenvale::testing
