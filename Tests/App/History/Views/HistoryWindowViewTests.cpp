/*
 * Drives a real history window and its model off a temporary recordings catalog, then checks both
 * the state they report and the pixels they draw. A test usually writes recordings first, builds
 * the model and window through the fixture, and settles, which runs the environment's main queue
 * and Qt's events until the model has nothing left to do. After that it sends synthetic events or
 * calls the model, settles again where queued work is involved, and reads the result. A few tests
 * need no window: they paint rows onto an image, measure a text line, or exercise the alerts and
 * the key monitor alone. Many tests also save screenshots, to be looked at by eye.
 */
#include "App/History/Views/HistoryWindowView.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>
#include <algorithm>
#include <any>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "App/History/Views/ClearHistoryButton.hpp"
#include "App/History/Views/HistoryExportNotice.hpp"
#include "App/History/Views/HistoryRow.hpp"
#include "App/History/Views/HistorySelectionEventMonitor.hpp"
#include "App/History/Views/HistorySidebarList.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Refinement/HistoryImportCoordinator.hpp"
#include "App/Views/Controls/LoadingIndicator.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Window/TitleBarDoubleClickPreference.hpp"
#include "Tests/App/History/HistoryWindowModelCollaborators.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"
#include "Tests/App/Support/QtLabelLines.hpp"
#include "Tests/App/Support/QtAccessibilityTree.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

// The event lives on the stack, so it has to go out with sendEvent, which delivers it before
// returning; a posted event would have to be on the heap. The receiver may be a widget or a
// QWindow, and the monitor test relies on that difference.
void key(QObject* receiver, QEvent::Type type, int code) {
    QKeyEvent event(type, code, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
}

void keyClick(QObject* receiver, int code) {
    key(receiver, QEvent::KeyPress, code);
    key(receiver, QEvent::KeyRelease, code);
}

// Coordinates are cut to whole pixels, not rounded, and count image pixels, so a grab with a
// device pixel ratio other than 1 needs them scaled by the caller.
QColor pixel(const QImage& image, double x, double y) { return image.pixelColor(static_cast<int>(x), static_cast<int>(y)); }

// Compares each channel by itself, alpha included. The tolerance takes up the rounding of blending
// in 8-bit premultiplied pixels: with 3, a red of 40 matches 37 to 43.
bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The colour a fill gives over opaque `under`.
QColor over(const QColor& fill, const QColor& under) {
    // Each channel is fill × a + under × (1 − a). A red of 255 at alpha 0.12 over a red of 0 gives
    // about 31, and a fully transparent fill returns `under` unchanged. The result is opaque,
    // because fromRgbF is given no alpha.
    const double a = fill.alphaF();
    return QColor::fromRgbF(static_cast<float>(fill.redF() * a + under.redF() * (1 - a)),
                            static_cast<float>(fill.greenF() * a + under.greenF() * (1 - a)),
                            static_cast<float>(fill.blueF() * a + under.blueF() * (1 - a)));
}

// Answers with whatever the test last put in `value`, so a test can change the preference while
// the window is open. No value stands for a preference that is not set.
class HistoryWindowTitleBarPreference final : public TitleBarDoubleClickPreference {
public:
    std::optional<std::string> value;
    std::optional<std::string> actionOnDoubleClick() const override { return value; }
};

// Owns everything a window points at. The window holds a reference to the model and pointers to
// `titleBarPreference` and `liveRowRenders`, so none of these may go before the window does.
class HistoryWindowViewTests : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is created. The window pointer is
    // still null here, so asking for it in the constructor body is early enough.
    HistoryWindowViewTests() { testing::qtTestApplication(); }
    ~HistoryWindowViewTests() override {
        // The order matters. The window refers to the model and goes first, and it also points at
        // members declared after it, which implicit destruction would take away while the window
        // still stood. Work left on the main queue is run last, while the environment is still
        // there.
        window.reset();
        model.reset();
        env.main.runUntilIdle();
    }

    // With `show` false the window is built but stays hidden; with `listed` false the main queue
    // is not run, so the state before the first listing can be seen. A test that wants detail
    // panes has to set `makeDetail` before calling this.
    void makeWindow(QSize size, bool show = true, bool listed = true) {
        // Assigning a new model destroys the old one, which an earlier window would still refer
        // to. Tests that call this more than once therefore reset the window and then the model
        // beforehand.
        model = std::make_unique<HistoryWindowModel>(with.environment(env));
        window = std::make_unique<HistoryWindowView>(
            HistoryWindowView::Environment{.view = *model,
                                           .makeDetail = makeDetail,
                                           .titleBarPreference = &titleBarPreference,
                                           .liveRowRenders = &liveRowRenders});
        window->resize(size);
        if (show) window->show();
        if (listed) settle();
    }

    // Needs a model, so it can only follow makeWindow. Done means that one pass over the main
    // queue ran nothing and the model is not busy; either alone is not enough, since a pass can
    // queue more work and background work can still be under way with the queue empty. A failed
    // assertion here leaves only this helper, and the test goes on.
    void settle() {
        ASSERT_TRUE(testing::processEventsUntil([&] {
            const auto ran = env.main.runUntilIdle();
            return ran == 0 && !model->isBusy();
        }));
        // The last pass may have left layout and paint events behind; they are delivered here so
        // that geometry and grabs are up to date.
        QApplication::processEvents();
    }

    // Puts one recording straight into the catalog, without going through the model. The id comes
    // from `n`, so each recording in a test needs its own number. A live one has no end time, and
    // an empty note is left unset instead of being stored as an empty string.
    void record(int n, double startedAt, bool live, std::string note, bool bilingual) {
        ASSERT_FALSE(env.catalog.prepareDirectoriesBlocking());
        RecordingMetadata entry;
        entry.id = HistoryTestEnvironment::uuid(n);
        entry.startedAt = startedAt;
        if (!live) entry.endedAt = startedAt + 95;
        entry.filePath = (env.catalog.paths().recordingsDirectory() / (entry.id.uuidString() + ".wav")).string();
        // Four bytes are enough where a test only needs the file to exist; they are not playable
        // audio.
        HistoryTestEnvironment::write(entry.filePath, "RIFF");
        entry.duration = 95;
        if (!note.empty()) entry.note = std::move(note);
        if (bilingual)
            HistoryTestEnvironment::write(env.catalog.paths().bilingualTranscriptURL(entry.id), "Hi.\n你好。\n");
        ASSERT_TRUE(env.run(env.catalog.upsert(entry)));
    }

    // Declared before the environment so that the time zone is set before anything else is built.
    // Days and clock times depend on it: 1741352645 is 13:04:05 UTC on 7 March 2025, and 21:04:05
    // in Shanghai.
    ScopedEnvironment zone{"TZ", "Asia/Shanghai"};
    HistoryTestEnvironment env;
    HistoryWindowModelCollaborators with;
    std::unique_ptr<HistoryWindowModel> model;
    std::unique_ptr<HistoryWindowView> window;
    // The window counts into this through a pointer. Earlier paints have already raised it, so a
    // test compares two readings and not the total.
    double liveRowRenders = 0;
    HistoryWindowTitleBarPreference titleBarPreference;
    HistoryWindowView::DetailFactory makeDetail;
};

TEST_F(HistoryWindowViewTests, TheFiveRowLooksFollowTheirTable) {
    struct Look {
        const char* name;
        bool selected, live, hover;
        QColor fill;
    };
    // Hover is also set on the selected and the live row, so their own fills have to win over the
    // hover fill. A row that is both selected and live takes a red fill, not the green of
    // selection.
    const Look looks[] = {
        {"selected-live", true, true, false, Theme::rgb(0xFF, 0x3B, 0x30, 0.12)},
        {"selected", true, false, true, Theme::rgb(33, 187, 84, 0.10)},
        {"live", false, true, true, Theme::rgb(0xFF, 0x45, 0x3A, 0.055)},
        {"hover", false, false, true, Theme::white(0.055)},
        {"plain", false, false, false, Qt::transparent},
    };
    constexpr int width = 300;
    // Each row takes 55 pixels: 54 for the row and 1 of gap. Row i starts at y = 55i, and its
    // middle is sampled at 55i + 27, so row 2 is read at y = 137.
    QImage sheet(width, 5 * 55, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Theme::bgWindow());
    QPainter painter(&sheet);
    HistoryItem item;
    item.time = "21:04:05";
    item.dur = "01:35";
    item.note = "<img src=\"file:///etc/passwd\"> 周会";
    item.hasBilingualTranscript = true;
    for (int i = 0; i < 5; ++i) {
        item.live = looks[i].live;
        // Only the last row is painted without a note. The item keeps this empty note after the
        // loop, and the first checks of the note's text and opacity below depend on it.
        if (i == 4) item.note.clear();
        HistoryRow::paint(painter, QRectF(0, i * 55, width, 54), item, looks[i].selected, looks[i].hover);
    }
    // The painter has to let go of the sheet before its pixels are read and saved.
    painter.end();
    for (int i = 0; i < 5; ++i) {
        // Inside the highlight, clear of its border and of the texts; the outer margin stays the window's colour.
        EXPECT_TRUE(near(pixel(sheet, 12, i * 55 + 27), over(looks[i].fill, Theme::bgWindow())))
            << looks[i].name << " " << pixel(sheet, 12, i * 55 + 27).name().toStdString();
        EXPECT_TRUE(near(pixel(sheet, 4, i * 55 + 27), Theme::bgWindow())) << looks[i].name;
    }
    EXPECT_EQ(HistoryRow::noteText(item), "无备注");
    EXPECT_EQ(HistoryRow::noteOpacity(item), 0.55);
    item.note = "   ";
    EXPECT_EQ(HistoryRow::noteText(item), "   ");
    EXPECT_EQ(HistoryRow::noteOpacity(item), 0.88);
    std::filesystem::create_directories(testing::screenshotsDirectory());
    sheet.save(QString::fromStdString((testing::screenshotsDirectory() / "history-row-looks.png").string()));
}

// A row too narrow for the whole progress line (the translation mark takes its share) keeps the time left and drops
// the label; only a row too narrow for that too cuts it.
TEST_F(HistoryWindowViewTests, ANarrowRowKeepsTheTimeLeftOfATranscription) {
    HistoryItem item;
    item.note = "周会";
    const QString full = QStringLiteral("已转录 45% · 剩余约 4 分钟");
    const QString shorter = QStringLiteral("45% · 剩余约 4 分钟");
    // Measured in the row's own font, so the widths tried below follow the fonts of the machine
    // and are not fixed numbers.
    const QFontMetricsF metrics(HistoryRow::noteFont());
    const double fullWidth = metrics.horizontalAdvance(full);
    const double shorterWidth = metrics.horizontalAdvance(shorter);
    EXPECT_EQ(HistoryRow::noteLine(item, fullWidth + 1, full, shorter), full);
    // Halfway between the two widths the short form fits and the full one does not. If they
    // measured 180 and 140, the row would get 160.
    EXPECT_EQ(HistoryRow::noteLine(item, (fullWidth + shorterWidth) / 2, full, shorter), shorter);
    // Two pixels less than the short form needs, so even that has to be cut, and the cut has to
    // end in an ellipsis (U+2026).
    const QString cut = HistoryRow::noteLine(item, shorterWidth - 2, full, shorter);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    // Without a status the note is shown, whatever the widths.
    EXPECT_EQ(HistoryRow::noteLine(item, fullWidth, std::nullopt, shorter), QStringLiteral("周会"));
}

TEST_F(HistoryWindowViewTests, AnEmptyHistoryShowsOnlyTheStartButton) {
    makeWindow(QSize(758, 680));
    EXPECT_TRUE(window->showsEmptyState());
    EXPECT_FALSE(window->showsInspectorToggle());
    EXPECT_FALSE(window->sidebarList().isVisible());
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-empty"));
    const QImage image = window->grab().toImage();
    // The start button's green wash in the middle of the window.
    const QColor centre = pixel(image, 758 / 2 - 50, 680 / 2 - 50);
    // The sample lies 50 pixels left of and above the centre, at (329, 290). Only the order of the
    // channels is checked, so the exact strength of the wash can change without breaking this.
    EXPECT_GT(centre.green(), centre.red());
}

TEST_F(HistoryWindowViewTests, TheWindowSaysItIsLoadingUntilTheFirstListingAndOnlyThenThatThereIsNone) {
    // Without recordings has to come first: both rounds share one catalog, and what the second
    // round records stays in it.
    for (const bool recordings : {false, true}) {
        SCOPED_TRACE(recordings ? "with recordings" : "without");
        window.reset();
        model.reset();
        if (recordings) record(1, 1741352645, false, "", false);
        // Shown before the catalog's first answer has come back.
        makeWindow(QSize(758, 680), true, false);
        QApplication::processEvents();
        // Guards the rest of the round. Only Qt's events have been processed and the main queue
        // has not been run, so the listing must not have reached the model; if it had, the loading
        // checks would be looking at the wrong state.
        ASSERT_FALSE(model->hasListed());
        EXPECT_FALSE(window->showsEmptyState());
        const LoadingIndicator* loading = window->loadingState();
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(loading->text().toStdString(), "正在载入录音…");
        // The turning arc in the accent green, in the middle of the window.
        const QImage image = window->grab().toImage();
        // The spinner's rectangle in window coordinates, so that only the arc's own area of the
        // grab is searched for green.
        const QRect arc(loading->spinner().mapTo(window.get(), QPoint(0, 0)), loading->spinner().size());
        EXPECT_LE(std::abs(arc.center().x() - window->width() / 2), 1);
        int green = 0;
        for (int y = arc.top(); y <= arc.bottom(); ++y) {
            for (int x = arc.left(); x <= arc.right(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                // A margin of 60 over red leaves out the greys of the backdrop and the dimmest
                // edge pixels of the arc.
                if (colour.green() > colour.red() + 60) ++green;
            }
        }
        EXPECT_GT(green, 10);
        if (recordings) {
            EXPECT_TRUE(testing::saveScreenshots(*window, "history-loading"));
        }
        settle();
        EXPECT_EQ(window->loadingState(), nullptr);
        EXPECT_EQ(window->showsEmptyState(), !recordings);
        EXPECT_EQ(window->sidebarList().isVisible(), recordings);
    }
}

TEST_F(HistoryWindowViewTests, TheStartsRebuildOfTheListShowsHowFarItHasComeAboveEverything) {
    makeWindow(QSize(758, 680));
    EXPECT_TRUE(window->rebuildBannerText().isNull());
    // Posted from the catalog's queue while the start makes the list again from the files.
    std::thread([] {
        // The join makes sure that the post has happened before settle starts; settle then runs
        // what the notification has put on the main queue.
        NotificationCenter::shared().post(std::string(recordingIndexRebuildProgress),
                                          RecordingCatalog::RebuildProgress{1234, 5000});
    }).join();
    settle();
    ASSERT_EQ(window->rebuildBannerText().toStdString(), "录音列表文件需要重建，正在查看磁盘上的录音文件（1234 / 5000）…");
    const QRect banner = window->rebuildBannerGeometry();
    EXPECT_TRUE(window->rect().contains(banner));
    // The banner starts right under the title band and so leaves the band itself uncovered.
    EXPECT_EQ(banner.top(), HistoryWindowView::titleBandHeight);
    EXPECT_LE(std::abs(banner.center().x() - window->width() / 2), 1);
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-rebuild-progress"));
    // Drawn over the empty state: its own backdrop at its edge, light text inside it.
    const QImage image = window->grab().toImage();
    // Three pixels in from the left edge there is backdrop and no text yet. An exact colour shows
    // that the banner paints its own ground instead of letting the empty state through.
    EXPECT_TRUE(near(pixel(image, banner.left() + 3, banner.center().y()), QColor(0x2C, 0x2C, 0x2F)));
    int lightPixels = 0;
    for (int x = banner.left(); x < banner.right(); ++x) {
        if (pixel(image, x, banner.center().y()).lightness() > 160) ++lightPixels;
    }
    EXPECT_GT(lightPixels, 20);

    // Progress that has reached its total ends the banner; no separate notification is posted for
    // that.
    NotificationCenter::shared().post(std::string(recordingIndexRebuildProgress),
                                      RecordingCatalog::RebuildProgress{5000, 5000});
    settle();
    EXPECT_TRUE(window->rebuildBannerText().isNull());
}

TEST_F(HistoryWindowViewTests, TwoDaysOfRecordingsWithThePlaceholderAndOnlyVisibleRowsPainted) {
    record(1, 1741352645, false, "周会 <b>不是粗体</b>", true);        // 7 March 21:04
    record(2, 1741352645 + 86400, false, "", false);                // 8 March 21:04
    record(3, 1741352645 + 86400 + 600, true, "正在录", false);     // 8 March, live
    makeWindow(QSize(1216, 940));
    ASSERT_EQ(model->items().size(), 3u);
    // The second and third recordings are ten minutes apart, at 21:04:05 and 21:14:05 on 8 March,
    // so three items make two days.
    EXPECT_EQ(model->dateGroups().size(), 2u);
    EXPECT_TRUE(window->showsPlaceholder());  // no detail pane is connected here
    EXPECT_TRUE(window->showsInspectorToggle());
    // Nothing has been clicked: the count of 1 comes from the selection the model makes by itself
    // after listing.
    EXPECT_EQ(window->clearButton().count(), 1);
    EXPECT_EQ(window->clearButton().toolTip(), "删除选中的 1 条录音");
    const double liveRendersBefore = liveRowRenders;
    window->grab();
    EXPECT_EQ(window->sidebarList().lastPaintedRows(), 3);
    // One paint of the list draws the live row once.
    EXPECT_EQ(liveRowRenders - liveRendersBefore, 1);
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-two-days"));

    model->toggleSidebar();
    QApplication::processEvents();
    // The sidebar slides out over a quarter second, then the detail column has the whole width.
    EXPECT_TRUE(window->isSidebarAnimating());
    ASSERT_TRUE(testing::processEventsUntil([&] { return !window->isSidebarAnimating(); }));
    settle();
    // The list keeps its width and is moved out to the left: its right edge ends up at the
    // window's left edge.
    EXPECT_EQ(window->sidebarList().mapTo(window.get(), QPoint(window->sidebarList().width(), 0)).x(), 0);
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-sidebar-collapsed"));
}

TEST_F(HistoryWindowViewTests, UpAndDownMoveTheSelectionThroughTheListAndKeepItInSight) {
    // One an hour from 22:04:05 on 7 March to 03:04:05 on 9 March, which spans three days. The
    // keys therefore have to step across day headers, and the list is too long for the window.
    for (int n = 1; n <= 30; ++n) record(n, 1741352645 + 3600.0 * n, false, "", false);
    makeWindow(QSize(1216, 648));
    HistorySidebarList& list = window->sidebarList();
    ASSERT_EQ(model->items().size(), 30u);
    ASSERT_EQ(model->sel(), model->items()[0].id);
    list.setFocus(Qt::TabFocusReason);
    const auto press = [&](int code) {
        keyClick(&list, code);
        settle();
    };
    // rowTop counts from the top of the whole list, so the scroll offset is taken off to get a
    // place in the viewport. The row has to be in sight with its full height, not just touch the
    // viewport.
    const auto rowInSight = [&](std::size_t index) {
        const double top = *model->sidebarLayout().rowTop(index) - list.verticalScrollBar()->value();
        return top >= 0 && top + HistoryRow::height <= list.viewport()->height();
    };
    for (std::size_t index = 1; index < 30; ++index) {
        press(Qt::Key_Down);
        ASSERT_EQ(model->sel(), model->items()[index].id) << index;
        EXPECT_TRUE(rowInSight(index)) << index;
    }
    press(Qt::Key_Down);
    EXPECT_EQ(model->sel(), model->items()[29].id) << "Down on the last row stays there";
    ASSERT_GT(list.verticalScrollBar()->value(), 0);
    // The selected row is drawn selected where it stands.
    const QImage image = window->grab().toImage();
    const QPoint inRow = list.viewport()->mapTo(
        window.get(), QPoint(12, static_cast<int>(*model->sidebarLayout().rowTop(29)) -
                                     list.verticalScrollBar()->value() + 27));
    // 54 + 27 = 81 pixels higher, which is 54 above the top of the selected row and so outside its
    // fill.
    const QPoint outside = inRow + QPoint(0, -54 - 27);
    EXPECT_GT(pixel(image, inRow.x(), inRow.y()).green(), pixel(image, outside.x(), outside.y()).green() + 8)
        << pixel(image, inRow.x(), inRow.y()).name().toStdString() << " "
        << pixel(image, outside.x(), outside.y()).name().toStdString();
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-keyboard-selection"));
    // The test compares before it decrements, so the body sees 28 down to 0 and the unsigned index
    // never wraps inside it.
    for (std::size_t index = 29; index-- > 0;) {
        press(Qt::Key_Up);
        ASSERT_EQ(model->sel(), model->items()[index].id) << index;
        EXPECT_TRUE(rowInSight(index)) << index;
    }
    press(Qt::Key_Up);
    EXPECT_EQ(model->sel(), model->items()[0].id);
    // The offset has to be exactly 0, which is stricter than the first row being in sight: what
    // stands above that row is shown again too.
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
}

TEST_F(HistoryWindowViewTests, ADeletedRowLeavesAtOnceAndTheRowMovingUnderTheStillPointerIsNotHovered) {
    for (int n = 1; n <= 3; ++n) record(n, 1741352645 + 600.0 * n, false, "", false);
    makeWindow(QSize(1216, 700));
    ASSERT_EQ(model->items().size(), 3u);
    HistorySidebarList& list = window->sidebarList();
    const auto rowCentre = [&](std::size_t index) {
        return QPoint(list.viewport()->width() / 2,
                      static_cast<int>(*model->sidebarLayout().rowTop(index) + HistoryRow::height / 2) -
                          list.verticalScrollBar()->value());
    };
    // The fill left of the texts, in the window's grab.
    const auto fillAt = [&](std::size_t index) {
        const QImage image = window->grab().toImage();
        const QPoint at = list.viewport()->mapTo(window.get(), QPoint(12, rowCentre(index).y()));
        return image.pixelColor(at);
    };
    // Row 2 is neither selected nor hovered at this point. Its colour is the reference for the row
    // that later takes the place of the deleted one.
    const QColor plain = fillAt(2);
    // Sent to the viewport, which receives the list's mouse events. No further move follows, so
    // after the delete the pointer rests where row 1 was.
    QMouseEvent move(QEvent::MouseMove, QPointF(rowCentre(1)), list.viewport()->mapToGlobal(QPointF(rowCentre(1))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    QApplication::processEvents();
    ASSERT_NE(fillAt(1), plain) << "the pointer's row shows no hover";
    // Taken as copies before the delete, because the items shift as soon as the row is gone.
    const Uuid deleted = model->items()[1].id;
    const Uuid next = model->items()[2].id;
    const std::string file = model->items()[1].filePath.value_or("");
    ASSERT_TRUE(std::filesystem::exists(file));

    model->requestDelete(model->items()[1]);
    model->confirmAlert();
    // Before the disk has done anything, the row is gone and the next one has taken its place.
    QApplication::processEvents();
    // Only Qt's events have been processed so far. A settle here would also run the main queue,
    // and a row that waited for the disk could no longer be told from one that leaves at once.
    ASSERT_EQ(model->items().size(), 2u);
    EXPECT_EQ(model->items()[1].id, next);
    EXPECT_FALSE(model->indexOf(deleted).has_value());
    EXPECT_TRUE(near(fillAt(1), plain)) << fillAt(1).name().toStdString() << " over " << plain.name().toStdString();
    settle();
    EXPECT_EQ(model->items().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(near(fillAt(1), plain));
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-after-delete"));
}

TEST_F(HistoryWindowViewTests, AClosedWindowHoldsNoDetailPaneAndMakesItsSelectedRecordingsOnceShown) {
    const QColor paneColour(200, 40, 160);
    std::vector<Uuid> made;
    // Notes each recording it is asked for and returns a plain pane in a colour that is easy to
    // find in a grab. The pane belongs to the parent it is given.
    makeDetail = [&](const HistoryItem& row, HistoryWindowModel&, QWidget* parent) -> QWidget* {
        made.push_back(row.recordingID.value_or(row.id));
        auto* pane = new QWidget(parent);
        pane->setAutoFillBackground(true);
        QPalette palette = pane->palette();
        palette.setColor(QPalette::Window, paneColour);
        pane->setPalette(palette);
        return pane;
    };
    // Built and never shown, as at start; recordings come, as a session's does when it starts.
    makeWindow(QSize(1216, 940), false);
    record(1, 1741352645, false, "周会", false);
    record(2, 1741352645 + 600, true, "", false);
    settle();
    ASSERT_EQ(model->items().size(), 2u);
    // The model already has a row for the detail column, so it is the hidden window, and not a
    // missing selection, that keeps the factory from being called.
    ASSERT_NE(model->detailRow(), nullptr);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(window->detailPane(), nullptr);

    window->show();
    settle();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front(), model->detailRow()->id);
    ASSERT_NE(window->detailPane(), nullptr);
    EXPECT_FALSE(window->showsPlaceholder());
    // On screen the pane fills the detail column beside the sidebar.
    const QRect pane(window->detailPane()->mapTo(window.get(), QPoint(0, 0)), window->detailPane()->size());
    EXPECT_GE(pane.left(), window->sidebarList().mapTo(window.get(), QPoint(window->sidebarList().width(), 0)).x());
    EXPECT_GT(pane.width(), 400);
    EXPECT_GT(pane.height(), 400);
    const QImage image = window->grab().toImage();
    // The pane's rectangle is in logical pixels and the grab in device pixels, hence the factor.
    const double ratio = image.devicePixelRatio();
    EXPECT_TRUE(near(pixel(image, pane.center().x() * ratio, pane.center().y() * ratio), paneColour));
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-detail-made-when-shown"));

    // Closed, the pane goes with all it holds; opened again on the same recording, a new one shows in its place.
    const QPointer<QWidget> first = window->detailPane();
    window->hide();
    settle();
    // Outside a running event loop, processEvents leaves deferred deletes waiting. They are sent
    // by hand, or the old pane would still exist at the next checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->detailPane(), nullptr);
    EXPECT_TRUE(first.isNull());
    window->show();
    settle();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made.back(), model->detailRow()->id);
    ASSERT_NE(window->detailPane(), nullptr);
    EXPECT_FALSE(window->showsPlaceholder());
    const QImage again = window->grab().toImage();
    EXPECT_TRUE(near(pixel(again, pane.center().x() * ratio, pane.center().y() * ratio), paneColour));

    // Minimised, the window is still open: the pane stays.
    window->showMinimized();
    settle();
    window->showNormal();
    settle();
    // Still the two calls from the two showings: minimising and restoring must not ask the factory
    // again.
    EXPECT_EQ(made.size(), 2u);
    EXPECT_NE(window->detailPane(), nullptr);
}

TEST_F(HistoryWindowViewTests, CaptionsBehindTheWindowDoNotShowThroughItsBackdrop) {
    record(1, 1741352645, false, "周会", false);
    makeWindow(QSize(1216, 940));
    // The window drawn over a white caption line and over the black around it, as the compositor blends it.
    const auto drawnOver = [&](const QColor& behind) {
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(behind);
        QPainter painter(&image);
        // Without the DrawWindowBackground flag Qt does not fill in the window's background first,
        // so the colour behind stays wherever the window's own painting lets it through.
        window->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        return image;
    };
    const QImage overWhite = drawnOver(Qt::white);
    const QImage overBlack = drawnOver(Qt::black);
    // Empty places of the sidebar, the detail column and the title band.
    const QPoint places[] = {{60, 700}, {700, 500}, {900, 20}};
    for (const QPoint place : places) {
        SCOPED_TRACE(std::to_string(place.x()) + "," + std::to_string(place.y()));
        const QColor white = overWhite.pixelColor(place);
        const QColor black = overBlack.pixelColor(place);
        // Two or three levels at most: below what an eye tells apart on the dark backdrop.
        EXPECT_LE(white.red() - black.red(), 3);
        EXPECT_LE(white.green() - black.green(), 3);
        EXPECT_LE(white.blue() - black.blue(), 3);
    }
}

TEST_F(HistoryWindowViewTests, AnAudioExportCoversTheWindowWithItsNotice) {
    record(1, 1741352645, false, "周会", false);
    makeWindow(QSize(1216, 940));
    EXPECT_FALSE(window->showsExportNotice());
    const HistoryAudioExportProgress::Started started = model->beginExport();
    settle();
    ASSERT_TRUE(window->showsExportNotice());
    // The layer is on top everywhere: the list under it takes no click.
    QWidget* top = window->childAt(40, 200);
    ASSERT_NE(top, nullptr);
    // The same widget is hit over the sidebar and in the middle of the window, so one layer covers
    // both and the clicks in between.
    EXPECT_EQ(top, window->childAt(window->width() / 2, window->height() / 2));
    EXPECT_EQ(top->geometry(), window->rect());
    auto* notice = dynamic_cast<HistoryExportNotice*>(top);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->progressLine(), QStringLiteral("0% · 正在估算剩余时间…"));

    // A third done in 20 s: 40 s left.
    with.clock.advance(20);
    // 20 s for a third makes 60 s in all and leaves 40 s, which is shown as less than a minute.
    // The clock has to be moved before the progress is reported, since the estimate uses the time
    // passed.
    model->advanceExport(started.generation, 1.0 / 3);
    settle();
    EXPECT_EQ(notice->progressLine(), QStringLiteral("33% · 剩余不到 1 分钟"));
    with.clock.advance(40);
    // 60 s have passed for 0.4 of the work, so 60 × 0.6 / 0.4 = 90 s are left, shown as about 2
    // minutes.
    model->advanceExport(started.generation, 0.4);
    settle();
    EXPECT_EQ(notice->progressLine(), QStringLiteral("40% · 剩余约 2 分钟"));
    // The notice's one control is its cancel, inside the notice and in the keyboard's reach.
    PushButton* cancel = notice->cancelButton();
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_TRUE(notice->noticeRect().contains(cancel->geometry()));
    EXPECT_TRUE(cancel->hasFocus());
    EXPECT_TRUE(testing::saveScreenshots(*window, "history-export-notice"));
    cancel->click();
    settle();
    // Cancelling only raises the flag the export shares and changes the notice. The layer stays up
    // until endExport is called with the same generation, so the window remains covered while the
    // export winds down.
    EXPECT_TRUE(started.cancelled->load());
    EXPECT_FALSE(cancel->isEnabled());
    EXPECT_EQ(notice->progressLine(), QStringLiteral("正在取消…"));

    model->endExport(started.generation);
    settle();
    EXPECT_FALSE(window->showsExportNotice());
}

// A box about the recording list has a short title; its long message, with the index's path, is the box's text.
TEST_F(HistoryWindowViewTests, TheRecordingListBoxesHaveAShortTitleAndTheirMessageAsText) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
        const char* said;
    };
    // The first case leaves JSON that breaks off in the middle. The second puts a folder, with
    // another one inside, where the index file should be, so that it cannot be read as a file at
    // all.
    const Case cases[] = {
        {"damaged", [](const auto& index) { HistoryTestEnvironment::write(index, "[{\"id\": "); }, "已损坏"},
        {"folder", [](const auto& index) { std::filesystem::create_directories(index / "inside"); }, "是一个文件夹"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        model.reset();
        // Both cases share one environment. remove_all clears the path whether the round before
        // left a file or a folder there, and the recordings folder is emptied so that exactly one
        // recording can be found.
        std::filesystem::remove_all(env.base() / "recordings.json");
        std::filesystem::remove_all(env.catalog.paths().recordingsDirectory());
        std::filesystem::create_directories(env.catalog.paths().recordingsDirectory());
        // A complete WAV this time, since recovery has to find one recording from the files alone.
        testing::writeWav(env.catalog.paths().recordingsDirectory() / "20260307-100000-12345678.wav",
                          testing::sineAtLevel(-20, 1.0, 16000), 16000);
        // The index has to be spoiled before the recovery runs, and the recovery has to finish
        // before the window is made: the box that the window then shows tells of its outcome.
        c.spoil(env.base() / "recordings.json");
        env.run(env.catalog.recoverIndex());
        makeWindow(QSize(1216, 940));
        QMessageBox* box = nullptr;
        ASSERT_TRUE(testing::processEventsUntil([&] {
            box = window->findChild<QMessageBox*>();
            return box != nullptr && box->isVisible();
        }));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("录音列表"));
        EXPECT_TRUE(box->text().contains(QString::fromUtf8(c.said))) << box->text().toStdString();
        // Either wording is accepted; what counts is that the box speaks of one recording.
        EXPECT_TRUE(box->text().contains(QStringLiteral("找回了 1 条录音")) ||
                    box->text().contains(QStringLiteral("找到了 1 条录音")))
            << box->text().toStdString();
        EXPECT_TRUE(testing::saveScreenshots(*box, std::string("history-index-box-") + c.name));
        box->close();
    }
}

// An import selects its recording; the list scrolls so that the row and, on a day the list did not have, the day's
// header are whole in sight, wherever the person had scrolled to.
TEST_F(HistoryWindowViewTests, AnImportedRecordingOnANewDayShowsWithItsWholeDayHeader) {
    // These run back from 09:04:05 on 7 March to 21:04:05 on 1 March, so both imports below, on 8
    // and 9 March, open a day of their own above all the others.
    for (int n = 1; n <= 12; ++n) record(n, 1741352645 - n * 43200, false, "", false);  // six days, two a day
    makeWindow(QSize(1216, 640));
    HistorySidebarList& list = window->sidebarList();
    QScrollBar& bar = *list.verticalScrollBar();
    struct Case {
        const char* name;
        int scrolledTo;  // before the import; -1: to the end
        double startedAt;
    };
    // The cases run in this order on one window: the second import lands on a day later than the
    // one the first has just added.
    const Case cases[] = {
        {"newest-day-half-scrolled", 21, 1741352645 + 86400},
        {"newest-day-scrolled-far", -1, 1741352645 + 2 * 86400},
    };
    // Clear of the numbers 1 to 12 used above, so an import never replaces a recording already in
    // the list.
    int n = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(bar.maximum(), 0);
        bar.setValue(c.scrolledTo < 0 ? bar.maximum() : c.scrolledTo);
        record(n, c.startedAt, false, "导入", false);
        const auto id = HistoryTestEnvironment::uuid(n++);
        NotificationCenter::shared().post(std::string(historyImportSelectRecording), std::any(id));
        // The main queue is run inside the wait, because the selection follows only once the
        // notification and the new listing have been worked through there.
        ASSERT_TRUE(testing::processEventsUntil([&] {
            env.main.runUntilIdle();
            return model->sel() == id;
        }));
        settle();
        // A screen reader is told that the import is listed.
        const auto notices = testing::announcedNotices(window->window());
        EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [](const QString& notice) {
            return notice.startsWith(QStringLiteral("已导入音频："));
        }));
        const auto index = model->indexOf(id);
        ASSERT_TRUE(index);
        // A flat sequence of headers and rows in drawing order. A row entry names its item by
        // index, so the entry has to be searched for: headers shift its position against the
        // model's items.
        const auto& entries = model->sidebarLayout().entries();
        const auto row = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
            return entry.kind == HistorySidebarLayout::Entry::Kind::row && entry.item == *index;
        });
        ASSERT_NE(row, entries.end());
        ASSERT_NE(row, entries.begin());
        // The imported recording is the only one on its day, so the entry right before its row has
        // to be that day's header. The check against begin() above makes the step back valid.
        const auto& header = *(row - 1);
        ASSERT_EQ(header.kind, HistorySidebarLayout::Entry::Kind::header);
        const int offset = bar.value();
        EXPECT_GE(header.top - offset, 0) << "the day's header is cut at the top";
        EXPECT_LE(row->top + row->height - offset, list.viewport()->height());
        // The grab: the header's title is drawn in its band, in sight.
        const QImage image = list.viewport()->grab().toImage();
        // Positions alone would not show that the title is drawn, so its light pixels are counted
        // within the header's band. Lines above the viewport are skipped, as the image has none
        // there.
        int ink = 0;
        for (int y = static_cast<int>(header.top) - offset; y < static_cast<int>(header.top + header.height) - offset;
             ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (y >= 0 && qGray(image.pixel(x, y)) > 90) ++ink;  // the grey title over the dark backdrop
            }
        }
        EXPECT_GT(ink, 20);
        EXPECT_TRUE(testing::saveScreenshots(*window, std::string("history-import-") + c.name));
    }
}

TEST_F(HistoryWindowViewTests, ADoubleClickInTheTitleBandOverTheColumnsZoomsTheWindow) {
    record(1, 1741352645, false, "周会", false);
    makeWindow(QSize(1216, 940));
    const auto doubleClick = [&](QPoint at) {
        // The click goes to the innermost widget at that place, as a real one would, and not to
        // the window itself. That is what shows that the columns do not keep clicks in the band to
        // themselves.
        QWidget* target = window->childAt(at);
        ASSERT_NE(target, nullptr);
        const QPointF local = target->mapFrom(window.get(), QPointF(at));
        QMouseEvent event(QEvent::MouseButtonDblClick, local, QPointF(at), window->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    doubleClick({40, 30});  // the empty top of the sidebar
    EXPECT_TRUE(window->isMaximized());
    doubleClick({700, 30});  // the detail column's top
    EXPECT_FALSE(window->isMaximized());
    // Set while the window is open, so the window has to ask for the preference at the click and
    // not just once when it is built.
    titleBarPreference.value = "None";
    doubleClick({40, 30});
    EXPECT_FALSE(window->isMaximized());
    // Below the band a double click stays with the columns.
    titleBarPreference.value.reset();
    // The preference is unset again, as it was when the first click zoomed, so only the place of
    // this click, well below the band, can be why nothing happens.
    doubleClick({700, 300});
    EXPECT_FALSE(window->isMaximized());
}

TEST_F(HistoryWindowViewTests, EveryDeleteAlertIsWideEnoughForItsMessageOnOneLine) {
    for (const auto alert : {HistoryWindowModel::Alert::single, HistoryWindowModel::Alert::clearAll, HistoryWindowModel::Alert::batch}) {
        // Made without a parent, so the unique_ptr is its only owner.
        std::unique_ptr<QMessageBox> box(HistoryWindowView::makeAlert(alert, 3, nullptr));
        box->show();
        ASSERT_TRUE(testing::processEventsUntil([&] { return box->isVisible(); }));
        QApplication::processEvents();
        // Qt's own object name for the label that holds a message box's informative text. It has
        // to be measured after the box is shown, when the layout has given the label its size.
        auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(message, nullptr);
        SCOPED_TRACE(message->text().toStdString());
        EXPECT_EQ(testing::shownLines(*message).size(), 1);
        EXPECT_EQ(testing::linesTall(*message), 1);
        EXPECT_TRUE(box->rect().contains(message->geometry()));
        if (alert == HistoryWindowModel::Alert::clearAll) {
            EXPECT_TRUE(testing::saveScreenshots(*box, "history-clear-all-alert"));
        }
    }
}

TEST_F(HistoryWindowViewTests, ReturnCancelsEveryDeleteAlert) {
    for (const auto alert : {HistoryWindowModel::Alert::single, HistoryWindowModel::Alert::clearAll, HistoryWindowModel::Alert::batch}) {
        std::unique_ptr<QMessageBox> box(HistoryWindowView::makeAlert(alert, 3, nullptr));
        box->show();
        ASSERT_TRUE(testing::processEventsUntil([&] { return box->isVisible(); }));
        keyClick(box.get(), Qt::Key_Return);
        // Null as long as no button has been used, so this fails if Return did nothing at all. The
        // role is then checked besides the text, so that the button really is the one that
        // rejects.
        ASSERT_NE(box->clickedButton(), nullptr);
        EXPECT_EQ(box->buttonRole(box->clickedButton()), QMessageBox::RejectRole);
        EXPECT_EQ(box->clickedButton()->text(), "取消");
        if (alert == HistoryWindowModel::Alert::batch) {
            EXPECT_EQ(box->text(), "确定删除选中的 3 条录音？");
        }
    }
}

TEST_F(HistoryWindowViewTests, TheMonitorIsOneFilterAndConsumesOnlyAnEscapeItUsed) {
    QWidget target;
    target.resize(200, 100);
    target.show();
    // The keys below are sent to the native window, which does not exist until the widget has been
    // shown.
    ASSERT_TRUE(testing::processEventsUntil([&] { return target.windowHandle() != nullptr && target.isVisible(); }));
    HistorySelectionEventMonitor monitor;
    int escapes = 0;
    bool consume = true;
    std::vector<bool> shifts;
    const auto handlers = [&] {
        return HistorySelectionEventMonitor::Handlers{
            .onShiftChanged = [&](bool down) { shifts.push_back(down); },
            .onEscape = [&] { ++escapes; return consume; },
            .onDrag = {},
            .onMouseUp = {},
        };
    };
    monitor.install(handlers());
    // Installing twice must still leave one filter; with two, the single Escape that follows would
    // be counted twice.
    monitor.install(handlers());
    keyClick(target.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    keyClick(target.windowHandle(), Qt::Key_Shift);
    // One press and one release give exactly one true and one false, in that order.
    EXPECT_EQ(shifts, (std::vector<bool>{true, false}));
    // A widget of the window never sees the Escape the monitor used, nor counts it twice on its way.
    keyClick(&target, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);

    monitor.remove();
    // A second removal must do nothing. The Escape sent afterwards reaches no handler, so the
    // count stays at 1.
    monitor.remove();
    keyClick(target.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
}

}  // namespace
}  // namespace lumenvale
