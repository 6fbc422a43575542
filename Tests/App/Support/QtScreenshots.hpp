#pragma once
#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <string>

namespace lumenvale::testing {

// Where screenshots of views go: out/test/screenshots in the source tree (out/ is build space, never committed).
inline std::filesystem::path screenshotsDirectory() {
    return std::filesystem::path(LUMENVALE_FIXTURES_DIR).parent_path().parent_path() / "out" / "test" / "screenshots";
}

// Saves `<name>@1x.png` (QWidget::grab) and `<name>@2x.png` (the widget rendered at pixel ratio 2, as with
// QT_SCALE_FACTOR=2). Answers whether both were written.
inline bool saveScreenshots(QWidget& widget, const std::string& name) {
    std::filesystem::create_directories(screenshotsDirectory());
    const auto path = [&](const char* suffix) {
        return QString::fromStdString((screenshotsDirectory() / (name + suffix)).string());
    };
    const QPixmap normal = widget.grab();
    QPixmap doubled(widget.size() * 2);
    doubled.setDevicePixelRatio(2);
    doubled.fill(Qt::transparent);
    widget.render(&doubled, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return normal.save(path("@1x.png")) && doubled.save(path("@2x.png"));
}

}  // namespace lumenvale::testing
