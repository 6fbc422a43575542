/*
 * Takes screenshots of real Qt widgets, first through the whole ScreenshotService and then through
 * QtScreenshotCapture alone. In the first test a timer-driven service captures the visible
 * subtitle window on the GUI thread and a writer queue stores the PNG, so the test has to process
 * events until a file turns up. The second test calls the capture directly and probes which
 * windows yield no image.
 */
#include "App/Launch/QtScreenshotCapture.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QWidget>
#include <filesystem>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Desktop/QtTimerService.hpp"
#include "App/Diagnostics/ScreenshotService.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Tests/App/Diagnostics/ScreenshotTestSupport.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<QWidget> qtScreenshotWindow(QSize size, Qt::GlobalColor colour) {
    auto window = std::make_unique<QWidget>();
    // The capture is given no widget, so the window has to be recognisable; both the hidden and
    // the shown ones carry the subtitle window's title.
    window->setWindowTitle(QStringLiteral("实时字幕"));
    window->resize(size);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    return window;
}

std::vector<fs::path> qtScreenshotFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    // Before the first screenshot is written the folder may not exist; an empty list then lets the
    // caller go on polling.
    if (!fs::exists(folder, error)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") files.push_back(entry.path());
    }
    return files;
}

TEST(QtScreenshotCaptureTests, TheVisibleSubtitleWindowIsWrittenAsAPngOfItsSize) {
    testing::qtTestApplication();
    // Two windows share the title but differ in size and colour, so picking the hidden one would
    // show up as 200 × 50 and green.
    const auto hidden = qtScreenshotWindow({200, 50}, Qt::green);
    const auto shown = qtScreenshotWindow({320, 90}, Qt::red);
    shown->show();
    QtScreenshotCapture capture;
    testing::FakeScreenshotLiveState live(1796912400.0);
    QtTimerService timers;
    SerialQueue writer("ScreenshotTestWriter");
    TemporaryFolder base;
    // The objects handed over here are declared before the service and are therefore destroyed
    // after it.
    ScreenshotService service({
        .mainExecutor = QtMainExecutor::shared(),
        .timers = timers,
        .clock = SystemClock::shared(),
        .observeSettings = testing::screenshotsAlwaysOn(50),
        .liveState = [&live]() -> const ScreenshotLiveState* { return &live; },
        .capture = capture,
        .writer = writer,
        .appSupportBase = base.path(),
        // The test machine's own free space must not pause the screenshots; the pause has its own tests.
        .freeBytes = [](const fs::path&) -> std::optional<std::uint64_t> { return 8ull << 30; },
    });
    service.startObserving();

    ASSERT_TRUE(testing::processEventsUntil([&] { return !qtScreenshotFiles(base / "Shots").empty(); }, 20000));
    const fs::path file = qtScreenshotFiles(base / "Shots").front();
    // Going up two levels must lead to the Shots folder, so the file lies in exactly one subfolder
    // of it.
    EXPECT_EQ(file.parent_path().parent_path().string(), (base / "Shots").string());
    const QImage image(QString::fromStdString(file.string()), "png");
    ASSERT_FALSE(image.isNull());
    // Widget sizes are in logical pixels and the image is in device pixels: at a ratio of 2 the
    // file is 640 × 180.
    EXPECT_EQ(image.size(), QSize(320, 90) * shown->devicePixelRatio());
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
    image.save(QStringLiteral("/tmp/shots-capture.png"));
}

TEST(QtScreenshotCaptureTests, NoVisibleOrOnlyADegenerateSubtitleWindowGivesNoImage) {
    testing::qtTestApplication();
    QtScreenshotCapture capture;
    // Kept alive through the whole test without being shown, so it must also be passed over once
    // the other window is visible.
    const auto hidden = qtScreenshotWindow({200, 50}, Qt::green);
    EXPECT_EQ(capture.captureSubtitleWindow(), nullptr);

    const auto tiny = qtScreenshotWindow({1, 1}, Qt::green);
    tiny->show();
    EXPECT_EQ(capture.captureSubtitleWindow(), nullptr);

    // The edge of what counts as degenerate: 1 × 1 gives no image, 2 × 2 does.
    tiny->resize(2, 2);
    const auto image = capture.captureSubtitleWindow();
    ASSERT_NE(image, nullptr);
    const auto png = image->encodePng();
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(QImage::fromData(QByteArray(png->data(), static_cast<qsizetype>(png->size())), "png").size(),
              QSize(2, 2) * tiny->devicePixelRatio());
}

}  // namespace
}  // namespace lumenvale
