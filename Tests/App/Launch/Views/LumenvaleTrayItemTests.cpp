/*
 * Covers two separate parts of the desktop start: how the tray picture is chosen, and how a second
 * start hands over to the instance already running. The picture test makes the preferred sources
 * fail one after another and checks the chosen source, the size and the single log line, then
 * draws all results on one sheet. The hand-over test needs two sides at once, so the later start
 * runs on its own thread while the test's event loop answers for the first.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <thread>

#include "App/Launch/QtSingleInstance.hpp"
#include "App/Launch/Views/LumenvaleTrayItem.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// Shows a status picture on a dark and a light panel, four times enlarged.
class StatusIconSheet final : public QWidget {
public:
    // Each picture gets a column 80 wide with two cells 80 high, so four pictures make a sheet of
    // 320 × 160.
    explicit StatusIconSheet(std::vector<QPixmap> pictures) : pictures_(std::move(pictures)) {
        setFixedSize(static_cast<int>(pictures_.size()) * 80, 160);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 80), QColor(0x20, 0x20, 0x22));
        painter.fillRect(QRect(0, 80, width(), 80), QColor(0xEE, 0xEE, 0xEE));
        for (std::size_t index = 0; index < pictures_.size(); ++index) {
            QPixmap picture = pictures_[index];
            // Works on a copy, so the stored picture keeps its own pixel ratio.
            picture.setDevicePixelRatio(1);
            // Leaves a margin of 4 at each side, since 4 + 72 + 4 = 80; the second picture starts
            // at x = 84. The height works out alike with 8 + 64 + 8.
            const int x = static_cast<int>(index) * 80 + 4;
            painter.drawPixmap(QRect(x, 8, 72, 64), picture);
            painter.drawPixmap(QRect(x, 88, 72, 64), picture);
        }
    }

private:
    std::vector<QPixmap> pictures_;
};

TEST(LumenvaleTrayItemIconTests, ThePictureFallsBackThroughTheSymbolsToText) {
    testing::qtTestApplication();
    ScopedRecordingLog log;
    // Set here so that the recorded lines do not depend on a level left by an earlier test.
    LumenvaleLog::setLevel(DiagnosticsLevel::standard);
    const auto standard = LumenvaleTrayItemIcon::standardSymbols();
    // Each row reaches one source further: the custom resource, a standard symbol, the second
    // symbol of a list whose first is missing, and plain text when nothing is found.
    const struct {
        QString resource;
        std::vector<std::string_view> symbols;
        std::string source;
        std::string line;
    } cases[] = {
        {QString::fromUtf8(LumenvaleTrayItemIcon::customResource.data()), standard, "MenuBarIcon.png",
         "Lumenvale: status item using custom image MenuBarIcon.png"},
        {":/Resources/NoSuchIcon.png", standard, "waveform.halfdashed.badge.sparkles",
         "Lumenvale: status item using SF Symbol waveform.halfdashed.badge.sparkles"},
        {":/Resources/NoSuchIcon.png", {"no.such.symbol", "waveform"}, "waveform",
         "Lumenvale: status item using fallback SF Symbol waveform"},
        {":/Resources/NoSuchIcon.png", {"no.such.symbol", "another.missing"}, "text",
         "Lumenvale: status item using text fallback"},
    };
    std::vector<QPixmap> pictures;
    for (const auto& c : cases) {
        // Choosing a picture must log exactly one line, so the count is taken before each call.
        const std::size_t logged = log.backend().entries().size();
        const auto image = LumenvaleTrayItemIcon::choose(c.resource, c.symbols);
        EXPECT_EQ(image.source, c.source);
        // 36 × 32 pixels at a pixel ratio of 2 give the size in points below, the same for every
        // source so that the tray item does not change size.
        EXPECT_EQ(image.pixmap.size(), QSize(36, 32)) << c.source;
        // 18 × 16 points.
        EXPECT_EQ(image.pixmap.deviceIndependentSize(), QSizeF(18, 16)) << c.source;
        EXPECT_FALSE(image.pixmap.toImage().isNull());
        const auto entries = log.backend().entries();
        ASSERT_EQ(entries.size(), logged + 1) << c.source;
        EXPECT_EQ(entries.back().message, c.line);
        EXPECT_EQ(entries.back().type, LogMessageType::info);
        pictures.push_back(image.pixmap);
    }
    // Every picture draws something on a clear ground.
    for (const QPixmap& picture : pictures) {
        const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Counts pixels that are more than half opaque. Over 40 of the 36 × 32 = 1152 must be,
            // which a blank picture fails.
            for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
        EXPECT_GT(opaque, 40);
    }
    StatusIconSheet sheet(pictures);
    EXPECT_TRUE(testing::saveScreenshots(sheet, "menus-status-icons"));
}

TEST(QtSingleInstanceTests, ALaterStartHandsOverToTheRunningInstance) {
    testing::qtTestApplication();
    TemporaryFolder folder;
    // A socket in a temporary folder keeps the test away from an instance really running on this
    // desktop.
    const QString path = QString::fromStdString((folder.path() / "lumenvale.socket").string());
    QtSingleInstance first(path);
    // Nothing listens yet: a start goes on by itself.
    EXPECT_FALSE(first.handOverToRunningInstance(200));
    int reopens = 0;
    ASSERT_EQ(first.listen([&reopens] { ++reopens; }), QtSingleInstance::ListenResult::listening);

    // -1 means not finished, 0 not handed over, 1 handed over. It is atomic because the other
    // thread writes it while this one polls.
    std::atomic<int> result{-1};
    // The later start blocks on its socket, as a starting process does; the first answers on its event loop.
    std::thread later([&] { result = QtSingleInstance(path).handOverToRunningInstance(10000) ? 1 : 0; });
    // The limit is longer than the 10000 given to the later start, so that side gives up first. A
    // non-fatal check makes sure join() is reached; destroying a thread that is still joinable
    // would end the process.
    EXPECT_TRUE(testing::processEventsUntil([&] { return result.load() != -1; }, 15000));
    later.join();
    EXPECT_EQ(result.load(), 1);
    // One hand-over gives one reopen, and the attempt made before listening left no trace.
    EXPECT_EQ(reopens, 1);
}

}  // namespace
}  // namespace lumenvale
