/*
 * Renders caption frames into real Qt widgets and checks what a person would see of them: the
 * rows' order and geometry, following and reading back, the overlay thumb, the live line, notices
 * and the retry button. Most tests build a content widget with make(), pass it a frame, settings,
 * shape and revision through render(), and then read rows, scroll offsets or grabbed pixels.
 * Delays pass when a test advances the manual timers, and queued work runs in settle(), so a check
 * placed before these sees the earlier state. The last test drives a whole SubtitleView through
 * its display store and clicks in it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <map>
#include <optional>

#include "App/Subtitle/Views/CaptionScrollArea.hpp"
#include "App/Subtitle/Views/CaptionStatusRow.hpp"
#include "App/Subtitle/Views/CaptionStripedRow.hpp"
#include "App/Subtitle/Views/SmoothStreamingText.hpp"
#include "App/Subtitle/Views/SubtitleCaptionContent.hpp"
#include "App/Subtitle/Views/SubtitleCaptionStage.hpp"
#include "App/Subtitle/Views/SubtitleView.hpp"
#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Subtitle/SubtitleCaptionFixtures.hpp"
#include "Tests/App/Subtitle/Views/CaptionTextPixels.hpp"
#include "Tests/App/Subtitle/SubtitleChromeHarness.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

using Shape = SubtitleCaptionStageModel::CaptionShape;
using testing::captionFixtureSegment;

// With no bottom padding the lists reach down as far as the layout lets them, which the geometry
// checks count on. A test about the padding sets its own, as the lyrics band test does with 100.
SubtitleCaptionSettingsViewState captionContentSettings() {
    SubtitleCaptionSettingsViewState settings = testing::captionFixtureSettings(true);
    settings.subtitleBottomPadding = 0;
    return settings;
}

// Owns the clock, timers, executor and notification centre that the content is given. A test holds
// its content in a local variable, so the content is destroyed before these.
class SubtitleCaptionContentTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is made.
    SubtitleCaptionContentTest() { testing::qtTestApplication(); }

    // Returns the content hidden: a test calls show() itself before it looks at visibility or
    // pixels. The callbacks capture the fixture, so retries, events and notices gather in its
    // members.
    std::unique_ptr<SubtitleCaptionContent> make(QSize size = {760, 420}) {
        auto content = std::make_unique<SubtitleCaptionContent>(SubtitleCaptionContent::Environment{
            main, timers, clock, notifications, [this] { ++retries; }, {}, nullptr,
            [this](std::string_view name, const nlohmann::json& fields, bool) {
                events.emplace_back(std::string(name), fields);
            },
            [this](const std::string& text) { notices.push_back(text); }});
        content->resize(size);
        // Lets show() lay out the widgets and mark them visible without opening a window on the
        // screen.
        content->setAttribute(Qt::WA_DontShowOnScreen);
        // The pixel counts tell text from background by brightness. This background has a grey
        // value of 28, well under their thresholds of 90 and 120, while the light text lies above
        // them.
        content->setStyleSheet(QStringLiteral("background: #1c1c1e;"));
        content->setAutoFillBackground(true);
        return content;
    }

    // Renders and then settles, so that row geometry can be read as soon as it returns. The timers
    // stay where they are: whatever waits for a delay is still waiting.
    void render(SubtitleCaptionContent& content, const LiveCaptionDisplayFrame& frame,
                const SubtitleCaptionSettingsViewState& settings, Shape shape, long long revision) {
        content.render(frame, settings, shape, revision);
        settle();
    }

    // Qt events can queue work on the executor, and that work can post layout events in turn, so
    // the two are run alternately for three rounds. No time passes here.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            main.runUntilIdle();
        }
    }

    // Saves pictures for a person to look at. A failed saveScreenshots fails the test; the outcome
    // of the extra plain grab is ignored.
    void shoot(QWidget& widget, const std::string& name) {
        QWidget* shown = &widget;
        EXPECT_TRUE(testing::saveScreenshots(*shown, "SubtitleCaptions-" + name));
        shown->grab().save(QString::fromStdString("/tmp/captions-" + name + ".png"));
    }

    int count(const std::string& name) const {
        int n = 0;
        for (const auto& event : events) n += event.first == name ? 1 : 0;
        return n;
    }

    // A shown source column of sixty one-line rows, following.
    std::unique_ptr<SubtitleCaptionContent> sixtyFollowedLines() {
        auto content = make();
        content->show();
        LiveCaptionDisplayFrame frame;
        for (int i = 0; i < 60; ++i) frame.sourceTextTail.push_back(captionFixtureSegment("Line " + std::to_string(i)));
        render(*content, frame, captionContentSettings(), Shape::sourceOnly, 1);
        return content;
    }

    // The bar's maximum is the largest offset there is, so an offset equal to it means the list
    // stands at its newest line. Zero would mean that the rows fit without scrolling.
    static int bottom(const LiveCaptionList& list) { return list.scrollArea()->verticalScrollBar()->maximum(); }
    static int offset(const LiveCaptionList& list) { return list.scrollArea()->verticalScrollBar()->value(); }

    // Declared before the timers, which are constructed from it.
    VirtualClock clock;
    ManualTimerService timers{clock};
    ManualExecutor main;
    NotificationCenter notifications;
    int retries = 0;
    std::vector<std::pair<std::string, nlohmann::json>> events;
    std::vector<std::string> notices;
};

// Holds on to two row pointers over four renders. That works because the segments are kept and
// only their text changes, so the list goes on using the same rows for them.
TEST_F(SubtitleCaptionContentTest, ARowsHeightOnScreenFollowsItsTextAndFont) {
    auto content = make({520, 700});
    content->show();
    auto first = captionFixtureSegment("A short line");
    const auto second = captionFixtureSegment("The next line");
    auto settings = captionContentSettings();
    long long revision = 0;
    const auto show = [&](const std::string& text) {
        first.sourceText = text;
        LiveCaptionDisplayFrame frame;
        frame.sourceTextTail.push_back(first);
        frame.sourceTextTail.push_back(second);
        render(*content, frame, settings, Shape::sourceOnly, ++revision);
    };
    show("A short line");
    LiveCaptionList& list = *content->sourceList();
    ASSERT_EQ(list.orderedRows().size(), 2u);
    // Taken once and read after later renders, so the checks below are about these same widgets
    // growing and moving, not about new ones.
    CaptionRow* row = list.orderedRows()[0];
    CaptionRow* next = list.orderedRows()[1];
    const int oneLine = row->height();
    const int nextTop = next->y();

    // The same row wraps onto several lines, shrinks back, and grows with a larger font: the rows below move with it.
    show("A much longer line that the reader goes on with, past the width of the window, so that it has to wrap "
         "onto a second and a third line");
    // Asks for about two lines or more: if one line took 30 px, the wrapped row would need at
    // least 56.
    EXPECT_GE(row->height(), 2 * oneLine - 4);
    EXPECT_GT(next->y(), nextTop);
    show("A short line");
    EXPECT_EQ(row->height(), oneLine);
    EXPECT_EQ(next->y(), nextTop);
    settings.sourceFontSize *= 2;
    show("A short line");
    // The font is twice as large but the height need not double; more than a third extra is
    // enough, so 30 px would have to become more than 40.
    EXPECT_GT(row->height(), oneLine + oneLine / 3);
    EXPECT_GT(next->y(), nextTop);
}

TEST_F(SubtitleCaptionContentTest, RowsStayInTheFramesOrderOnScreenAsLinesComeAndGo) {
    auto content = make({760, 900});
    content->show();
    LiveCaptionDisplayFrame frame;
    for (int i = 0; i < 6; ++i) frame.sourceTextTail.push_back(captionFixtureSegment("Line " + std::to_string(i)));
    const auto settings = captionContentSettings();
    render(*content, frame, settings, Shape::sourceOnly, 1);
    LiveCaptionList& list = *content->sourceList();
    // The row pointers before any change, compared below to tell a kept row from one built again.
    const auto before = list.orderedRows();

    // A line appended; then one in the middle cleared while two more come: each time the rows read top to bottom
    // as the frame lists them, all of them shown, and the rows above the change are the same rows.
    const auto shownInOrder = [&](const std::vector<std::string>& texts) {
        // A failed ASSERT leaves this lambda but not the test, and the macro needs a function that
        // returns nothing, hence the checks work by side effect alone.
        const auto rows = list.orderedRows();
        ASSERT_EQ(rows.size(), texts.size());
        // Below zero, so that a first row at the very top still counts as lower than the one
        // before it.
        int lastTop = -1;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto* row = dynamic_cast<CaptionStripedRow*>(rows[i]);
            ASSERT_NE(row, nullptr);
            EXPECT_TRUE(row->isVisible()) << texts[i];
            // Measured in the scrolled document and not in the viewport, so the list's scroll
            // offset has no part in the comparison.
            const int top = row->mapTo(list.scrollArea()->widget(), QPoint(0, 0)).y();
            EXPECT_GT(top, lastTop) << texts[i];
            lastTop = top;
            ASSERT_FALSE(row->lines().empty());
            EXPECT_EQ(row->lines().front()->plainText().toStdString(), texts[i]);
        }
    };
    frame.sourceTextTail.push_back(captionFixtureSegment("Line 6"));
    render(*content, frame, settings, Shape::sourceOnly, 2);
    shownInOrder({"Line 0", "Line 1", "Line 2", "Line 3", "Line 4", "Line 5", "Line 6"});
    // Compares as many rows as there were before, six, with the first six of the seven now: equal
    // pointers mean that appending built none of them again.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), list.orderedRows().begin()));

    LiveCaptionDisplayFrame changed;
    for (std::size_t i = 0; i < frame.sourceTextTail.size(); ++i) {
        if (i != 2) changed.sourceTextTail.push_back(frame.sourceTextTail[i]);
    }
    changed.sourceTextTail.push_back(captionFixtureSegment("Line 7"));
    changed.sourceTextTail.push_back(captionFixtureSegment("Line 8"));
    render(*content, changed, settings, Shape::sourceOnly, 3);
    shownInOrder({"Line 0", "Line 1", "Line 3", "Line 4", "Line 5", "Line 6", "Line 7", "Line 8"});
    EXPECT_EQ(list.orderedRows()[1], before[1]);
    EXPECT_EQ(list.orderedRows()[2], before[3]);
    shoot(*content, "order");
}

// Walks through one whole round of following: pinned at the newest line, read back with the wheel,
// a line arriving meanwhile, and the return after the delay.
TEST_F(SubtitleCaptionContentTest, SixtyRowsStayPinnedUntilTheUserScrollsAndComeBackAfterTheDelay) {
    auto content = make();
    content->show();
    LiveCaptionDisplayFrame frame;
    for (int i = 0; i < 60; ++i) frame.sourceTextTail.push_back(captionFixtureSegment("Line " + std::to_string(i)));
    const auto settings = captionContentSettings();
    render(*content, frame, settings, Shape::sourceOnly, 1);
    LiveCaptionList& list = *content->sourceList();
    // Without overflow, offset and bottom would both be zero and the pinned check after this would
    // prove nothing.
    ASSERT_GT(bottom(list), 0);
    EXPECT_EQ(offset(list), bottom(list));
    EXPECT_EQ(list.coordinator().scrollView(), list.scrollArea());

    // Two plain wheel notches up: a live scroll from the first event to 150 ms of quiet.
    const QPoint at = list.scrollArea()->viewport()->rect().center();
    for (int notch = 0; notch < 2; ++notch) {
        // An angle of 120 is one notch of an ordinary wheel. It has no pixel delta and no scroll
        // phase, so nothing in the event says when the gesture ends; the list has to find that out
        // from the quiet after it.
        QWheelEvent wheel(at, list.scrollArea()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.scrollArea()->viewport(), &wheel);
    }
    EXPECT_GE(bottom(list) - offset(list), 100);
    EXPECT_TRUE(list.follow().isReviewing.get());
    // Two notches but one event: the first one unpins the list, and the second finds it already
    // unpinned.
    EXPECT_EQ(count("caption.follow.pinnedChanged"), 1);
    // The end of the scroll is reported when this quiet time has run out, so the count below would
    // still be zero without the advance.
    timers.advance(CaptionScrollArea::plainWheelQuietSeconds);
    settle();
    EXPECT_EQ(count("caption.follow.scrollDidEnd"), 1);
    auto* newest = dynamic_cast<CaptionStripedRow*>(list.orderedRows().back());
    ASSERT_NE(newest, nullptr);
    EXPECT_TRUE(newest->isCurrent());
    // The newest row's stripe is dimmed to 0.32 while the person reads back; it is 0.52 again once
    // the list follows, as checked further down.
    EXPECT_DOUBLE_EQ(newest->stripeOpacity(), 0.32);

    // New lines arrive while reviewing: the list stays where the user left it.
    const int reviewed = offset(list);
    frame.sourceTextTail.push_back(captionFixtureSegment("Line 60"));
    render(*content, frame, settings, Shape::sourceOnly, 2);
    EXPECT_EQ(offset(list), reviewed);
    shoot(*content, "review");

    // Together with the quiet time already passed, this is beyond the return delay.
    timers.advance(5.1);
    settle();
    EXPECT_FALSE(list.follow().isReviewing.get());
    EXPECT_EQ(offset(list), bottom(list));
    newest = dynamic_cast<CaptionStripedRow*>(list.orderedRows().back());
    EXPECT_DOUBLE_EQ(newest->stripeOpacity(), 0.52);
    // The spacer keeps the newest line above the bottom edge.
    EXPECT_EQ(list.bottomSpacer()->height(), 20);
}

// A session of four hundred lines, some wrapping: only the rows near the view are widgets, yet reading back with the
// wheel to the first line shows every row whole, in order, each always at the same place, over a document that keeps
// its height; a line far out of view that grows moves the rows under it, and so does a narrower window.
TEST_F(SubtitleCaptionContentTest, AWholeSessionReadsBackWithTheWheelFromFewRowWidgets) {
    auto content = make({760, 420});
    content->show();
    constexpr int lines = 400;
    const std::string wrapping = " goes on past the right edge of the window, far enough to wrap onto another line";
    std::vector<LiveCaptionDisplaySegment> segments;
    for (int i = 0; i < lines; ++i) {
        segments.push_back(captionFixtureSegment("Line " + std::to_string(i) + (i % 7 == 3 ? wrapping : "")));
    }
    const auto settings = captionContentSettings();
    // Builds the frame anew from the kept segments, so a test step edits one segment and the
    // others stay what they were.
    const auto show = [&](long long revision) {
        LiveCaptionDisplayFrame frame;
        for (const LiveCaptionDisplaySegment& segment : segments) frame.sourceTextTail.push_back(segment);
        render(*content, frame, settings, Shape::sourceOnly, revision);
    };
    show(1);
    LiveCaptionList& list = *content->sourceList();
    QWidget* document = list.scrollArea()->widget();
    QWidget* viewport = list.scrollArea()->viewport();
    ASSERT_EQ(offset(list), bottom(list));
    // Far fewer than the 400 lines: rows well away from the view have no widget, so orderedRows
    // cannot be read as the whole session here.
    EXPECT_LT(list.orderedRows().size(), std::size_t{60});

    // Line 5, long out of view, grows to three lines: the document grows by its new lines.
    const int before = document->height();
    segments[5].sourceText = "Line 5" + wrapping + wrapping;
    show(2);
    EXPECT_GE(document->height() - before, 60);

    const auto indexOf = [](const CaptionRow* row) {
        const auto* striped = dynamic_cast<const CaptionStripedRow*>(row);
        if (striped == nullptr || striped->lines().empty()) return -1;
        return std::stoi(striped->lines().front()->plainText().toStdString().substr(5));
    };
    // What the person sees at the list's offset: the rows in view lie edge to edge in the frame's order over the
    // whole viewport (the newest row kept below them aside), each shows text, and each lies where it lay before.
    std::map<int, QRect> placed;
    const auto seenWhole = [&](const std::string& where) {
        // A failure names the place and the offset, since this check runs at many wheel positions.
        SCOPED_TRACE(where + " at " + std::to_string(offset(list)));
        const QRect view(0, offset(list), viewport->width(), viewport->height());
        // Grabbed once for the whole pass; the rows' areas are then cut out of this one picture.
        const QImage seen = content->grab().toImage();
        int previous = -1;
        int reached = -1;
        int inView = 0;
        for (const CaptionRow* row : list.orderedRows()) {
            const int index = indexOf(row);
            ASSERT_GE(index, 0);
            const QRect at(row->mapTo(document, QPoint()), row->size());
            EXPECT_TRUE(row->isVisible()) << index;
            // The newest row stays a widget even when it lies far below the view, so there may be
            // a gap of missing rows before it. It is left out of the check that neighbours follow
            // one another.
            if (index != lines - 1) {
                if (previous >= 0) {
                    EXPECT_EQ(index, previous + 1);
                    EXPECT_EQ(at.top(), reached) << index;
                }
                previous = index;
                // QRect's bottom is the last pixel inside, so the next row has to begin one
                // further: a row from 100 with 30 px ends at 129 and the next starts at 130.
                reached = at.bottom() + 1;
            }
            // emplace stores the place on the first sight of a line and changes nothing later, so
            // from the second sight on the row is compared with where it first lay. A step that is
            // allowed to move rows must clear the map first.
            if (const auto [known, added] = placed.emplace(index, at); !added) {
                EXPECT_EQ(at, known->second) << index;
            }
            if (!at.intersects(view)) continue;
            ++inView;
            // A row cut by the view's edge counts as seen, but its pixels are not checked: the
            // visible slice may hold no part of a letter.
            if (!view.contains(at)) continue;
            const QRect onScreen(row->mapTo(content.get(), QPoint()), row->size());
            EXPECT_GT(testing::captionTextPixels(seen, onScreen & content->rect()), 0) << index;
        }
        EXPECT_GT(inView, 3);
        const CaptionRow* first = list.orderedRows().front();
        // The first built row must begin at or above the view's top, otherwise the top of the
        // viewport would be blank.
        EXPECT_LE(first->mapTo(document, QPoint()).y(), view.top());
        EXPECT_TRUE(reached >= view.bottom() || previous == lines - 2) << reached;
    };
    const int height = document->height();
    seenWhole("the newest line");
    const QPoint at = viewport->rect().center();
    // The limit of 400 turns keeps a list that stops moving from looping for ever; the offset
    // check after the loop then fails.
    for (int turn = 0; offset(list) > 0 && turn < 400; ++turn) {
        // A fast wheel: four notches at once, each turn its own gesture.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 4 * 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        // Longer than the 0.15 s of quiet that ends a plain wheel scroll, and far shorter than the
        // return delay, so the list does not jump back during the reading.
        timers.advance(0.3);
        settle();
        seenWhole("turn " + std::to_string(turn));
        // If the room counted for a row out of view differed from the height it has once built,
        // the document would change size on the way up and the text would jump under the reader.
        ASSERT_EQ(document->height(), height);
    }
    ASSERT_EQ(offset(list), 0);
    EXPECT_EQ(indexOf(list.orderedRows().front()), 0);
    EXPECT_EQ(list.orderedRows().front()->y(), 0);
    // Line 3 wraps onto two lines, line 4 takes one, and line 5 three.
    const int lineHeight = placed.at(3).height() - placed.at(4).height();
    EXPECT_GT(lineHeight, 20);
    // Three lines against one leaves two line heights, with 2 px allowed: at 27 px a line, at
    // least 52.
    EXPECT_GE(placed.at(5).height() - placed.at(4).height(), 2 * lineHeight - 2);
    EXPECT_EQ(placed.at(6).top(), placed.at(5).bottom() + 1);
    EXPECT_TRUE(list.follow().isReviewing.get());
    shoot(*content, "first-line");

    // Read back there, line 1 grows to two lines in a new frame: it grows where it is, as tall as line 3, with
    // line 2 right under it.
    segments[1].sourceText = "Line 1" + wrapping;
    show(3);
    // The change lies below the top edge, so it must not scroll the list.
    ASSERT_EQ(offset(list), 0);
    const CaptionRow* one = list.orderedRows()[1];
    const CaptionRow* two = list.orderedRows()[2];
    ASSERT_EQ(indexOf(one), 1);
    EXPECT_EQ(one->height(), placed.at(3).height());
    EXPECT_EQ(two->y(), one->y() + one->height());

    // A narrower window wraps more: the rows under the top keep lying edge to edge in a taller document.
    placed.clear();
    // The remembered places are dropped just before this, because wrapping at 520 px moves the
    // rows and the old rectangles would no longer match.
    content->resize(520, 420);
    settle();
    EXPECT_GT(document->height(), height);
    seenWhole("narrower");

    // After the return delay the list is back on its newest line, whole in view.
    timers.advance(settings.subtitleReviewAutoReturnSeconds + 0.5);
    settle();
    EXPECT_FALSE(list.follow().isReviewing.get());
    EXPECT_EQ(offset(list), bottom(list));
    const CaptionRow* newest = list.orderedRows().back();
    EXPECT_EQ(indexOf(newest), lines - 1);
    // Maps the point just under the row's last pixel. If it is not beyond the viewport's lower
    // edge, no part of the newest row is cut off.
    EXPECT_LE(newest->mapTo(document, QPoint(0, newest->height())).y(), offset(list) + viewport->height());
    placed.clear();
    seenWhole("back at the newest line");
}

// Covers slow wheel turning, where each notch ends as a gesture of its own before the next one
// comes. A single short step back must already stop the list from following.
TEST_F(SubtitleCaptionContentTest, WheelNotchesApartReadBackAndStayUntilTheReturnDelay) {
    auto content = sixtyFollowedLines();
    LiveCaptionList& list = *content->sourceList();
    ASSERT_EQ(offset(list), bottom(list));
    const QPoint at = list.scrollArea()->viewport()->rect().center();
    const auto notch = [&](int angle) {
        QWheelEvent wheel(at, list.scrollArea()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list.scrollArea()->viewport(), &wheel);
        timers.advance(0.3);  // an ordinary wheel: each notch its own gesture
        settle();
    };
    int previous = offset(list);
    for (int i = 0; i < 3; ++i) {
        notch(120);
        SCOPED_TRACE(i);
        EXPECT_LT(offset(list), previous);  // one notch is shorter than the review distance
        EXPECT_TRUE(list.follow().isReviewing.get());
        previous = offset(list);
    }
    // The list stays where the person reads until the return delay has passed since the last notch.
    timers.advance(4.2);
    // 0.3 s went by inside the last notch, so 4.5 s have passed since it and the list is still
    // reviewing. The further second makes 5.5, which is past the delay.
    settle();
    EXPECT_EQ(offset(list), previous);
    EXPECT_TRUE(list.follow().isReviewing.get());
    timers.advance(1.0);
    settle();
    EXPECT_FALSE(list.follow().isReviewing.get());
    EXPECT_EQ(offset(list), bottom(list));

    // Turned back down into the follow band, a notch follows again; a notch down while following stays put.
    notch(120);
    ASSERT_TRUE(list.follow().isReviewing.get());
    notch(-120);
    // Coming back down ends the review at once, without waiting for the return delay.
    EXPECT_FALSE(list.follow().isReviewing.get());
    EXPECT_EQ(offset(list), bottom(list));
    notch(-120);
    EXPECT_FALSE(list.follow().isReviewing.get());
}

// The keys go in through scrollForKey, whose result says whether the content took the key. They
// must start the same review and the same return delay as the wheel.
TEST_F(SubtitleCaptionContentTest, PageKeysReadBackAndStayUntilTheReturnDelayAsTheWheelDoes) {
    auto content = sixtyFollowedLines();
    LiveCaptionList& list = *content->sourceList();
    ASSERT_EQ(offset(list), bottom(list));
    const int newest = offset(list);
    // One page as the scroll bar counts it. The offsets below are compared exactly, so a page key
    // has to move by this much and no other amount.
    const int page = list.scrollArea()->verticalScrollBar()->pageStep();
    const auto key = [&](Qt::Key pressed) {
        EXPECT_TRUE(content->scrollForKey(pressed));
        settle();
    };
    key(Qt::Key_PageUp);
    EXPECT_EQ(offset(list), newest - page);
    EXPECT_TRUE(list.follow().isReviewing.get());
    key(Qt::Key_PageUp);
    EXPECT_EQ(offset(list), newest - 2 * page);
    // It stays where the person reads until the return delay has passed since the last key.
    timers.advance(4.2);
    settle();
    EXPECT_EQ(offset(list), newest - 2 * page);
    EXPECT_TRUE(list.follow().isReviewing.get());
    // No time passes inside the key helper, so this makes 5.2 s since the last key.
    timers.advance(1.0);
    settle();
    EXPECT_FALSE(list.follow().isReviewing.get());
    EXPECT_EQ(offset(list), bottom(list));
    // Other keys are not the list's.
    EXPECT_FALSE(content->scrollForKey(Qt::Key_Space));
    EXPECT_FALSE(content->scrollForKey(Qt::Key_Up));
}

// One content goes through both orders in turn, so the second pass also checks the change from one
// shape to the other.
TEST_F(SubtitleCaptionContentTest, LyricsListsAttachToTheirOwnScrollAreasOnEitherSideOfTheSeam) {
    auto content = make();
    content->show();
    LiveCaptionDisplayFrame frame;
    for (int i = 0; i < 12; ++i) {
        frame.sourceTextTail.push_back(captionFixtureSegment("Settled sentence number " + std::to_string(i) + "."));
        frame.translationTail.push_back("第 " + std::to_string(i) + " 句已经译好的中文译文。");
    }
    frame.livePartialRow = captionFixtureSegment("and this one is still being", "", CaptionSegmentState::partial);
    frame.ghostTranslationText = "而这一句还在说";
    for (Shape shape : {Shape::lyricsSourceOnTop, Shape::lyricsTranslationOnTop}) {
        auto settings = captionContentSettings();
        // The order is given twice, in the settings and in the shape; the two are kept in step
        // here.
        settings.swapCaptionOrder = shape == Shape::lyricsTranslationOnTop;
        render(*content, frame, settings, shape, 1);
        // Gives the live line's reveal and the follow work time to finish, so that geometry and
        // offsets are at rest when read.
        timers.advance(2);
        settle();
        // Asked for again after the shape has changed, instead of keeping the pointers from the
        // previous pass.
        LiveCaptionList* source = content->sourceList();
        LiveCaptionList* translation = content->translationList();
        ASSERT_NE(source, nullptr);
        ASSERT_NE(translation, nullptr);
        EXPECT_EQ(source->coordinator().scrollView(), source->scrollArea());
        EXPECT_EQ(translation->coordinator().scrollView(), translation->scrollArea());
        const int seamY = content->seam()->geometry().top();
        // The seam is one pixel high and divides the rest evenly: with a height of 420 it lies at
        // 209.
        EXPECT_EQ(seamY, (content->height() - 1) / 2);
        EXPECT_EQ(content->seam()->geometry().left(), 14);
        LiveCaptionList* upper = shape == Shape::lyricsSourceOnTop ? source : translation;
        LiveCaptionList* lower = shape == Shape::lyricsSourceOnTop ? translation : source;
        // The upper list begins 2 px down and stops 22 px above the seam: 209 - 2 - 22 = 185 px
        // high.
        EXPECT_EQ(upper->geometry(), QRect(0, 2, content->width(), seamY - 2 - 22));
        EXPECT_EQ(lower->geometry().top(), seamY + 1 + 22);
        // The lower list begins at 209 + 1 + 22 = 232 and ends 12 px above the content's edge, at
        // 408, which makes it 176 px high.
        EXPECT_EQ(lower->geometry().bottom() + 1, content->height() - 12);
        EXPECT_EQ(offset(*source), bottom(*source));
        EXPECT_EQ(offset(*translation), bottom(*translation));
        shoot(*content, shape == Shape::lyricsSourceOnTop ? "lyrics-source-on-top" : "lyrics-swapped");
    }
}

// The caption lists have no classic bar in any layout; hovering a list shows its thin overlay thumb, over the rows in
// view (the newest ones: at the bottom), and dragging the thumb scrolls the list.
TEST_F(SubtitleCaptionContentTest, TheOverlayThumbShowsWhereTheListIsAndDraggingItScrolls) {
    auto content = make();
    content->show();
    LiveCaptionDisplayFrame frame;
    for (int i = 0; i < 40; ++i) {
        frame.sourceTextTail.push_back(captionFixtureSegment("Settled sentence number " + std::to_string(i) + "."));
        frame.translationTail.push_back("第 " + std::to_string(i) + " 句已经译好的中文译文。");
    }
    // The source-only shape comes last, so it is the one that the rest of the test works with.
    for (Shape shape : {Shape::lyricsSourceOnTop, Shape::sourceOnly}) {
        auto settings = captionContentSettings();
        render(*content, frame, settings, shape, 1);
        timers.advance(2);
        settle();
        for (const QScrollBar* classic : content->findChildren<QScrollBar*>()) EXPECT_FALSE(classic->isVisible());
        for (const OverlayScrollBar* overlay : content->findChildren<OverlayScrollBar*>()) {
            EXPECT_FALSE(overlay->isVisible());
        }
    }
    LiveCaptionList& list = *content->sourceList();
    CaptionScrollArea& area = *list.scrollArea();
    auto* overlay = area.findChild<OverlayScrollBar*>();
    ASSERT_NE(overlay, nullptr);
    ASSERT_GT(bottom(list), 0);
    ASSERT_EQ(offset(list), bottom(list));
    // The picture before the hover, compared pixel by pixel with the one after it.
    const QImage idle = content->grab().toImage();

    // No real pointer is over the hidden window, so the enter event is made by hand and sent to
    // the area itself.
    QEnterEvent enter(QPointF(100, 100), QPointF(100, 100), area.mapToGlobal(QPointF(100, 100)));
    QApplication::sendEvent(&area, &enter);
    ASSERT_TRUE(overlay->isVisible());
    const int trackEnd = overlay->height() - OverlayScrollBar::trackInset;
    EXPECT_EQ(overlay->thumbRect().bottom() + 1, trackEnd);
    // The thumb takes the same share of its track as the viewport takes of the document: with a
    // 400 px track, a 420 px viewport and a 1400 px document it would be 120 px, give or take one.
    EXPECT_NEAR(overlay->thumbRect().height(),
                (trackEnd - OverlayScrollBar::trackInset) * area.viewport()->height() / double(area.widget()->height()), 1);
    // Only the thumb's pixels changed, at the right edge of the list, beside the newest rows.
    const QImage hovered = content->grab().toImage();
    ASSERT_EQ(hovered.size(), idle.size());
    // Starts empty and grows with each differing pixel into the smallest rectangle around them.
    QRect changed;
    for (int y = 0; y < idle.height(); ++y) {
        for (int x = 0; x < idle.width(); ++x) {
            if (idle.pixel(x, y) != hovered.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        }
    }
    const QRect thumbOnScreen(overlay->mapTo(content.get(), overlay->thumbRect().topLeft()), overlay->thumbRect().size());
    EXPECT_TRUE(thumbOnScreen.contains(changed)) << changed.x() << "," << changed.y() << " " << changed.width() << "x"
                                                  << changed.height();
    // Containment alone would accept a small change, so the changed area must also be nearly as
    // tall as the thumb.
    EXPECT_GE(changed.height(), thumbOnScreen.height() - 2);
    EXPECT_GE(changed.right(), content->width() - OverlayScrollBar::edgeInset - 2);
    shoot(*content, "overlay-scroll-bar");

    // Wheeling to the oldest rows takes the thumb to the top.
    const QPoint at = area.viewport()->rect().center();
    // No time passes between these notches, so they belong to one scroll, and the return delay
    // cannot interfere.
    while (offset(list) > 0) {
        QWheelEvent wheel(at, area.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area.viewport(), &wheel);
    }
    EXPECT_EQ(overlay->thumbRect().top(), OverlayScrollBar::trackInset);

    // Dragging the thumb half its travel down shows the middle of the list.
    const QRect thumb = overlay->thumbRect();
    // The thumb's top can move over the track less the thumb's own length; this distance stands
    // for the whole scroll range.
    const int travel = trackEnd - OverlayScrollBar::trackInset - thumb.height();
    const auto drag = [&](QEvent::Type type, QPoint to) {
        // The buttons argument is the state after the event, so it is empty for the release while
        // the left button is still the one that caused it.
        QMouseEvent event(type, to, overlay->mapToGlobal(to), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(overlay, &event);
    };
    drag(QEvent::MouseButtonPress, thumb.center());
    drag(QEvent::MouseMove, thumb.center() + QPoint(0, travel / 2));
    // One pixel of thumb stands for bottom / travel pixels of list, and travel / 2 drops a half
    // pixel. With a range of 1000 and a travel of 250 the offset may be 5 px away from 500.
    EXPECT_NEAR(offset(list), bottom(list) / 2, bottom(list) / travel + 1);
    // The bar's value alone would not show that anything moved; this checks that the document
    // itself lies shifted by the same amount.
    EXPECT_EQ(list.scrollArea()->widget()->mapTo(&area, QPoint()).y(), -offset(list));
    // Measured from the press and not from the previous move: the overlay stays in place under the
    // thumb, so this is the full travel and not another half.
    drag(QEvent::MouseMove, thumb.center() + QPoint(0, travel));
    drag(QEvent::MouseButtonRelease, thumb.center() + QPoint(0, travel));
    EXPECT_EQ(offset(list), bottom(list));
    EXPECT_EQ(overlay->thumbRect().bottom() + 1, trackEnd);
}

// The revision tells the list whether the content is new. The same frame is rendered three times,
// so the number passed with it is what makes the difference.
TEST_F(SubtitleCaptionContentTest, AnUnchangedContentRevisionArmsNoHeal) {
    auto content = make();
    content->show();
    LiveCaptionDisplayFrame frame;
    frame.sourceTextTail.push_back(captionFixtureSegment("One line."));
    const auto settings = captionContentSettings();
    render(*content, frame, settings, Shape::sourceOnly, 7);
    CaptionFollowDriver::Coordinator& coordinator = content->sourceList()->coordinator();
    EXPECT_TRUE(coordinator.healPending());
    timers.advance(3);
    settle();
    // Has to be settled first: a heal left over from the first render would look like one armed by
    // the second.
    ASSERT_FALSE(coordinator.healPending());
    render(*content, frame, settings, Shape::sourceOnly, 7);
    EXPECT_FALSE(coordinator.healPending());
    // The frame is still the same; the higher number alone arms a heal.
    render(*content, frame, settings, Shape::sourceOnly, 8);
    EXPECT_TRUE(coordinator.healPending());
}

TEST_F(SubtitleCaptionContentTest, ComparisonWithAGhostAndMergedRows) {
    auto content = make();
    content->show();
    LiveCaptionDisplayFrame frame;
    frame.sourceTextTail.push_back(captionFixtureSegment("Good morning, everyone.", "大家早上好。"));
    frame.sourceTextTail.push_back(captionFixtureSegment("Today we talk about rivers.", ""));
    frame.sourceTextTail.push_back(captionFixtureSegment("They shape the land.", "它们塑造了大地。"));
    frame.mergedBilingualSourceTail.push_back(
        captionFixtureSegment("Good morning, everyone. Today we talk about rivers.", "大家早上好。今天我们谈谈河流。"));
    frame.mergedBilingualSourceTail.push_back(captionFixtureSegment("They shape the land.", "它们塑造了大地。"));
    frame.livePartialRow = captionFixtureSegment("And the rivers carry", "", CaptionSegmentState::partial);
    frame.ghostTranslationText = "而河流带着";
    // Equal to the live row's text: the preview translation belongs to these very words and may
    // stand beside them.
    frame.ghostTranslationSourceText = "And the rivers carry";
    frame.translationStatus = {"1 句译文未完成", true, true};
    auto settings = captionContentSettings();
    render(*content, frame, settings, Shape::bilingualCompare, 1);
    timers.advance(2);
    settle();
    LiveCaptionList& list = *content->compareList();
    auto* partial = dynamic_cast<CaptionStripedRow*>(list.row("partial"));
    ASSERT_NE(partial, nullptr);
    // The live words and their preview translation. Without a matching preview the row would have
    // one line.
    ASSERT_EQ(partial->lines().size(), 2u);
    EXPECT_EQ(partial->lines()[1]->plainText(), QStringLiteral("而河流带着"));
    auto* compact = dynamic_cast<CaptionStatusRow*>(list.row("compactStatus"));
    ASSERT_NE(compact, nullptr);
    EXPECT_EQ(compact->height(), 20);  // max(0.9 × 22, 16), rounded
    // 13.2 is 0.6 times the same 22 that the height above comes from.
    EXPECT_EQ(compact->statusFontSize(), 13.2);
    EXPECT_FALSE(compact->retryButton()->isHidden());
    shoot(*content, "compare-ghost");

    settings.mergeBilingualRows = true;
    // Three committed sentences become two rows, because the merged tail is read in place of the
    // separate one.
    render(*content, frame, settings, Shape::bilingualCompare, 2);
    timers.advance(2);
    settle();
    EXPECT_EQ(list.orderedRows().size(), 4u);  // two merged rows, the partial, the compact status
    shoot(*content, "compare-merged");
}

// A translation that arrives for a row already shown wraps onto more lines: the row grows to the lines' height
// instead of keeping the one-line height it was laid out with.
TEST_F(SubtitleCaptionContentTest, ARowGrowsWhenItsLaterTranslationWraps) {
    auto content = make();
    content->show();
    LiveCaptionDisplaySegment segment = captionFixtureSegment("Mister John Dashwood had then leisure to consider.");
    LiveCaptionDisplayFrame untranslated;
    untranslated.sourceTextTail.push_back(segment);
    auto settings = captionContentSettings();
    render(*content, untranslated, settings, Shape::bilingualCompare, 1);
    segment.translatedText =
        "El señor John Dashwood tuvo entonces tiempo para considerar cuánto podría estar prudentemente en su poder "
        "hacer por ellas, y lo pensó durante mucho tiempo.";
    LiveCaptionDisplayFrame translated;
    translated.sourceTextTail.push_back(segment);
    // The segment is the one rendered before with a translation added, so this updates a row that
    // has already been laid out with a single line.
    render(*content, translated, settings, Shape::bilingualCompare, 2);
    timers.advance(2);
    settle();

    const auto rows = content->compareList()->orderedRows();
    ASSERT_FALSE(rows.empty());
    auto* row = dynamic_cast<CaptionStripedRow*>(rows.front());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->lines().size(), 2u);
    CaptionTextView* translation = row->lines()[1];
    // The height the text needs at the width it really has, as opposed to the height it was given.
    const int wrapped = translation->heightForWidth(translation->width());
    EXPECT_GT(wrapped, translation->minimumSizeHint().height() * 3 / 2);  // it does wrap
    EXPECT_EQ(translation->height(), wrapped);
    // The row must hold both lines in full; had it kept its first height, the translation would be
    // cut off.
    EXPECT_GE(row->height(), row->lines()[0]->height() + wrapped);
}

TEST_F(SubtitleCaptionContentTest, ALiveLineMidRevealHighlightsItsNewestWord) {
    auto content = make({760, 260});
    content->show();
    LiveCaptionDisplayFrame frame;
    frame.sourceTextTail.push_back(captionFixtureSegment("The river runs to the sea."));
    frame.livePartialRow =
        captionFixtureSegment("and every stream finds its way home", "", CaptionSegmentState::partial);
    const auto settings = captionContentSettings();
    render(*content, frame, settings, Shape::sourceOnly, 1);
    // Runs what is due at once, which starts the reveal; the 0.15 s after it then count from that
    // start.
    timers.advance(0);
    timers.advance(0.15);
    settle();
    auto* partial = dynamic_cast<CaptionStripedRow*>(content->sourceList()->row("partial"));
    ASSERT_NE(partial, nullptr);
    auto* live = dynamic_cast<SmoothStreamingText*>(partial->lines().front());
    ASSERT_NE(live, nullptr);
    // Two words are out by now. The space after a word is part of what is revealed with it.
    EXPECT_EQ(live->plainText(), QStringLiteral("and every "));
    // One run holds the words shown earlier and the second the newest word, which alone has the
    // highlight colour.
    ASSERT_EQ(live->runs().size(), 2u);
    EXPECT_EQ(live->runs()[1].text, QStringLiteral("every "));
    EXPECT_EQ(live->runs()[1].color, QColor(0xFF, 0xD6, 0x0A));
    shoot(*content, "mid-reveal");

    // The same row, re-rendered with more words, continues from what it showed.
    frame.livePartialRow->sourceText += " tonight";
    render(*content, frame, settings, Shape::sourceOnly, 2);
    // The same row, so the pointer to its live text taken above can still be read below.
    EXPECT_EQ(dynamic_cast<CaptionStripedRow*>(content->sourceList()->row("partial")), partial);
    timers.advance(0);
    // One word more with no time passed: the reveal goes on from "and every " and does not start
    // over.
    EXPECT_EQ(live->plainText(), QStringLiteral("and every stream "));
}

// Light pixels of `line` as the content's grab shows them: the text a person sees there.
int shownTextPixels(QWidget& content, const QWidget& line) {
    const QImage seen = content.grab().toImage();
    // Cut to the picture, so a line that lies wholly outside it gives an empty area and a count of
    // zero.
    const QRect area = QRect(line.mapTo(&content, QPoint()), line.size()) & seen.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) count += qGray(seen.pixel(x, y)) > 120 ? 1 : 0;
    }
    return count;
}

// When a sentence commits, the live row goes on with the next words while the preview translation beside it goes
// (it was the committed sentence's) or comes (the next words' own): its line stays on screen with its words.
TEST_F(SubtitleCaptionContentTest, TheLiveLineStaysShownWhileThePreviousSentenceCommits) {
    auto content = make({760, 320});
    content->show();
    const auto settings = captionContentSettings();
    LiveCaptionDisplayFrame frame;
    frame.sourceTextTail.push_back(captionFixtureSegment("The river runs to the sea.", "河流奔向大海。"));
    frame.livePartialRow = captionFixtureSegment("and every stream finds", "", CaptionSegmentState::partial);
    frame.ghostTranslationText = "而每一条溪流";
    frame.ghostTranslationSourceText = "and every stream finds";
    render(*content, frame, settings, Shape::bilingualCompare, 1);
    timers.advance(3);
    settle();
    LiveCaptionList& list = *content->compareList();
    // Searches the row afresh at each call, since a preview line that comes or goes may change
    // which lines the row has and where the live one stands. Gives null if there is no live row or
    // no streaming line in it.
    const auto liveLine = [&]() -> SmoothStreamingText* {
        auto* row = dynamic_cast<CaptionStripedRow*>(list.row("partial"));
        if (row == nullptr) return nullptr;
        for (CaptionTextView* line : row->lines()) {
            if (auto* live = dynamic_cast<SmoothStreamingText*>(line)) return live;
        }
        return nullptr;
    };
    ASSERT_NE(liveLine(), nullptr);
    ASSERT_EQ(dynamic_cast<CaptionStripedRow*>(list.row("partial"))->lines().size(), 2u);
    // Shows that the count works on a line surely on screen, before it is used to catch one that
    // vanishes.
    ASSERT_GT(shownTextPixels(*content, *liveLine()), 100);

    // The sentence commits without its translation yet; the preview was for it, so no row shows it now.
    frame.sourceTextTail.push_back(captionFixtureSegment("and every stream finds its way home."));
    // The preview's source text still reads "and every stream finds", which no longer fits these
    // words, so the preview is expected to leave the row.
    frame.livePartialRow = captionFixtureSegment("tonight the", "", CaptionSegmentState::partial);
    render(*content, frame, settings, Shape::bilingualCompare, 2);
    ASSERT_NE(liveLine(), nullptr);
    EXPECT_EQ(dynamic_cast<CaptionStripedRow*>(list.row("partial"))->lines().size(), 1u);
    // The first look comes before any time has passed, straight after the commit, and the rest at
    // steps of 0.1 s, so a line that blinks out for a moment is noticed.
    for (int step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(liveLine()->isVisible());
        // Both words are there at once and stay: the line is not emptied and revealed again from
        // the start.
        EXPECT_EQ(liveLine()->plainText(), QStringLiteral("tonight the"));
        EXPECT_GT(shownTextPixels(*content, *liveLine()), 40);
        timers.advance(0.1);
        settle();
    }

    // The next words' own preview arrives beside them.
    frame.livePartialRow = captionFixtureSegment("tonight the water", "", CaptionSegmentState::partial);
    frame.ghostTranslationText = "今晚河水";
    frame.ghostTranslationSourceText = "tonight the water";
    render(*content, frame, settings, Shape::bilingualCompare, 3);
    EXPECT_EQ(dynamic_cast<CaptionStripedRow*>(list.row("partial"))->lines().size(), 2u);
    EXPECT_TRUE(liveLine()->isVisible());
    EXPECT_GT(shownTextPixels(*content, *liveLine()), 40);
    // Only the beginning is compared, since "water" may still be on its way.
    EXPECT_TRUE(liveLine()->plainText().startsWith(QStringLiteral("tonight the")));
    shoot(*content, "live-line-after-commit");
}


// A live line that grows word by word passes the point where it wraps at one width and not at another: rows move only
// when a row comes, goes or changes height, and the band never shows a gap under its rows.
TEST_F(SubtitleCaptionContentTest, ALyricsBandStaysStillWhileItsLiveLineGrowsWordByWord) {
    auto content = make({900, 500});
    content->show();
    auto settings = testing::captionFixtureSettings(true);
    settings.subtitleBottomPadding = 100;
    settings.sourceFontSize = 24;
    settings.translationFontSize = 20;
    LiveCaptionDisplayFrame frame;
    for (int i = 0; i < 8; ++i) {
        frame.sourceTextTail.push_back(
            captionFixtureSegment("Settled sentence number " + std::to_string(i) + " is here.", "Frase " + std::to_string(i)));
    }
    // Every word makes a new segment. Giving them all this one id keeps them one live line that
    // grows.
    const Uuid liveID = Uuid::random();
    // One look at the band, compared with the look before it.
    struct Seen {
        int liveHeight = -1;
        std::vector<int> tops;  // every row's top on screen
    };
    const auto look = [&](LiveCaptionList& list) {
        Seen seen;
        QWidget* document = list.scrollArea()->widget();
        // Goes over the document's children and not over orderedRows, so a row still on screen
        // that the list no longer counts would be seen too.
        for (QWidget* child : document->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            auto* row = dynamic_cast<CaptionRow*>(child);
            if (row == nullptr || !row->isVisible()) continue;
            // Measured in the viewport, so a scroll that moves the rows counts as movement as much
            // as a changed layout does.
            seen.tops.push_back(row->mapTo(list.scrollArea()->viewport(), QPoint(0, 0)).y());
            if (row == list.row("partial")) seen.liveHeight = row->height();
        }
        // The children come in no promised order from top to bottom, and the tops of two looks are
        // compared one by one.
        std::sort(seen.tops.begin(), seen.tops.end());
        // Nothing but the room kept under the newest row lies below it.
        int lowest = 0;
        for (QWidget* child : document->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible()) lowest = std::max(lowest, child->geometry().bottom() + 1);
        }
        // The document ends where its lowest visible child ends, or fills the viewport if the rows
        // are shorter. A taller one would show a gap below the newest row.
        EXPECT_EQ(document->height(), std::max(lowest, list.scrollArea()->viewport()->height()));
        return seen;
    };
    std::string text;
    // Empty for the first word, which has no earlier look to be compared with.
    std::optional<Seen> before;
    int grew = 0;
    long long revision = 0;
    for (const std::string word : {"and", "every", "stream", "finds", "its", "way", "home", "tonight", "while", "the",
                                   "water", "keeps", "on", "running", "down", "to", "the", "old", "sea", "where",
                                   "nobody", "waits", "for", "anything", "anymore", "at", "all"}) {
        SCOPED_TRACE(word);
        text += (text.empty() ? "" : " ") + word;
        frame.livePartialRow = captionFixtureSegment(text, "", CaptionSegmentState::partial);
        frame.livePartialRow->id = liveID;
        render(*content, frame, settings, Shape::lyricsSourceOnTop, ++revision);
        timers.advance(0.2);
        settle();
        const Seen seen = look(*content->sourceList());
        ASSERT_GT(seen.liveHeight, 0);
        // With the live line's height unchanged no row had a reason to move, so the tops must be
        // the same to the pixel.
        if (before && before->liveHeight == seen.liveHeight) {
            EXPECT_EQ(seen.tops, before->tops);
        } else if (before) {
            // The height changed, so the rows may move; such steps are counted to show that they
            // occurred.
            ++grew;
        }
        before = seen;
    }
    // The line wrapped on the way: the case where a row may move was met too.
    EXPECT_GE(grew, 2);
    shoot(*content, "lyrics-live-line-grown");
}

// A recogniser that skipped ahead: its notice stands in amber below the live line, in smaller type, and goes with the
// notice.
TEST_F(SubtitleCaptionContentTest, TheRecognitionNoticeStandsBelowTheLiveLineInAmber) {
    auto content = make({760, 360});
    content->show();
    LiveCaptionDisplayFrame frame;
    frame.sourceTextTail.push_back(captionFixtureSegment("We begin with the weather."));
    frame.livePartialRow = captionFixtureSegment("Rain is expected", "", CaptionSegmentState::partial);
    frame.recognitionNotice = "识别跟不上，跳过的部分会在停止后补全";
    const auto settings = captionContentSettings();
    render(*content, frame, settings, Shape::sourceOnly, 1);
    shoot(*content, "recognition-notice");

    LiveCaptionList& list = *content->sourceList();
    CaptionRow* notice = list.row("recognitionNotice");
    CaptionRow* partial = list.row("partial");
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(partial, nullptr);
    ASSERT_TRUE(notice->isVisible());
    // Both areas are in the content's coordinates, the same as those of its grab, so they can be
    // used on the picture directly.
    const QRect noticeArea(notice->mapTo(content.get(), QPoint(0, 0)), notice->size());
    const QRect partialArea(partial->mapTo(content.get(), QPoint(0, 0)), partial->size());
    EXPECT_GE(noticeArea.top(), partialArea.bottom());
    EXPECT_LT(noticeArea.height(), partialArea.height());
    // Its text starts where the captions' text does, clear of their stripe.
    const QImage shown = content->grab().toImage();
    // Starts beyond the last column so that the first light pixel found replaces it. That there is
    // text at all is shown by the amber count further down.
    int firstColumn = shown.width();
    for (int y = noticeArea.top(); y <= noticeArea.bottom() && y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (qGray(shown.pixel(x, y)) > 90) {
                firstColumn = std::min(firstColumn, x);
                break;
            }
        }
    }
    EXPECT_GE(firstColumn, static_cast<int>(SubtitleCaptionStageModel::captionRowLeadingPadding));
    // Amber pixels of the notice's colour in an area of a grab.
    const auto amber = [](const QImage& image, QRect area) {
        int count = 0;
        area &= image.rect();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The comparison adds one or nothing. The green range keeps out white, whose green
                // is 255, and red, whose green is low.
                count += c.red() > 180 && c.green() > 110 && c.green() < 220 && c.blue() < 120;
            }
        }
        return count;
    };
    const QImage image = content->grab().toImage();
    EXPECT_GT(amber(image, noticeArea), 100);
    // The live line's highlight of 255, 214, 10 would count as amber as well, as 214 is below 220,
    // so the zero also needs a moment when no word is highlighted.
    EXPECT_EQ(amber(image, partialArea), 0);

    frame.recognitionNotice.clear();
    render(*content, frame, settings, Shape::sourceOnly, 2);
    EXPECT_EQ(list.row("recognitionNotice"), nullptr);
    const QImage after = content->grab().toImage();
    // Looks at the whole picture this time, so a notice left behind anywhere would be found.
    EXPECT_EQ(amber(after, after.rect()), 0);
}

TEST_F(SubtitleCaptionContentTest, StatusRowsWithRetryAndChineseTranslations) {
    auto content = make({760, 360});
    content->show();
    LiveCaptionDisplayFrame frame;
    for (const char* text : {"We begin with the weather.", "Rain is expected tonight.", "Winds from the north."}) {
        frame.sourceTextTail.push_back(captionFixtureSegment(text));
    }
    const auto settings = captionContentSettings();
    // Nothing translated and nothing to report: an empty full status row that keeps its 16 px spacing.
    render(*content, frame, settings, Shape::lyricsSourceOnTop, 1);
    EXPECT_EQ(content->translationList()->row("status")->height(), 16);
    // The next render passes the revision 1 again: a new status has to show even though the
    // caption content counts as unchanged.
    frame.translationStatus = {"有 2 句译文未完成，可重试", true, true};
    // No translation yet: the full status row with its 28 px button.
    render(*content, frame, settings, Shape::lyricsSourceOnTop, 1);
    auto* full = dynamic_cast<CaptionStatusRow*>(content->translationList()->row("status"));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->retryButton()->size(), QSize(28, 28));
    EXPECT_EQ(full->retryButton()->toolTip(), QStringLiteral("补齐未完成译文"));
    shoot(*content, "status-full");

    frame.translationTail.push_back("我们从天气说起。");
    frame.translationTail.push_back("预计今晚有雨。");
    render(*content, frame, settings, Shape::lyricsSourceOnTop, 2);
    // With translations in the list, the status stands under another key, as a smaller row with a
    // 20 px button in place of 28.
    auto* compact = dynamic_cast<CaptionStatusRow*>(content->translationList()->row("compactStatus"));
    ASSERT_NE(compact, nullptr);
    EXPECT_EQ(compact->retryButton()->size(), QSize(20, 20));
    EXPECT_TRUE(compact->reserved());
    shoot(*content, "status-compact-chinese");

    // Nothing left to report: the compact row folds away and the last translation loses its spacing.
    frame.translationStatus = {};
    render(*content, frame, settings, Shape::lyricsSourceOnTop, 3);
    // The pointer is still the compact row's: with nothing to report it stays in the list with no
    // height and is not taken out.
    EXPECT_EQ(compact->height(), 0);
    EXPECT_FALSE(compact->reserved());
}

// Brings up real settings stores and the window harness for a complete view. The stores are built
// in the constructor body and not as plain members, because they need the settings that load()
// provides.
class SubtitleCaptionRetryTest : public AppSettingsFixture, protected testing::SubtitleChromeHarness {
protected:
    SubtitleCaptionRetryTest() {
        testing::qtTestApplication();
        load();
        // The lyrics layout gives the translations a list of their own, and that is where the test
        // looks for the status row.
        settings->subtitleLayoutMode = SubtitleLayoutMode::lyrics;
        captionSettings = std::make_unique<SubtitleCaptionSettingsStore>(*settings, main);
        windowSettings = std::make_unique<SubtitleWindowSettingsStore>(*settings, main);
    }

    LiveCaptionDisplayStore display{clock, notifications};
    std::unique_ptr<SubtitleCaptionSettingsStore> captionSettings;
    std::unique_ptr<SubtitleWindowSettingsStore> windowSettings;
};

TEST_F(SubtitleCaptionRetryTest, TheRetryButtonUnderTheDragOverlayRetriesOnce) {
    int retries = 0;
    SubtitleRootState::Environment root{main, timers, notifications, windowSystem, chrome, *windowSettings};
    SubtitleView view(
        {root, *captionSettings, display, SystemClock::shared(), {}, [&retries] { ++retries; }, {}, nullptr});
    view.resize(900, 540);
    view.show();
    main.runUntilIdle();
    // A condition of the test: the status row sought below is in the translation list.
    ASSERT_TRUE(captionSettings->state.get().translationEnabled);
    LiveCaptionDisplayFrame frame;
    frame.sessionPhase = LiveSessionPhase::listening;
    frame.sourceRevision = 1;
    frame.sourceTextTail.push_back(captionFixtureSegment("A sentence without its translation."));
    frame.translationStatus = {"1 句译文未完成", true, true};
    // The frame takes the way it has in the whole view, through the display store, and is not
    // handed to the content directly.
    display.update(frame);
    // The update travels over the executor and the resulting layout over Qt's event queue, so both
    // are run by turns until the row is in place.
    for (int i = 0; i < 3; ++i) {
        main.runUntilIdle();
        QApplication::processEvents();
    }
    SubtitleCaptionContent* captions = view.captionStage()->captions();
    ASSERT_NE(captions, nullptr);
    ASSERT_NE(captions->translationList(), nullptr);
    auto* status = dynamic_cast<CaptionStatusRow*>(captions->translationList()->row("status"));
    ASSERT_NE(status, nullptr);
    QToolButton* button = status->retryButton();
    ASSERT_TRUE(button->isVisible());
    const QPoint inView = button->mapTo(&view, button->rect().center());
    // Asks the view which widget lies at the button's centre. An overlay that takes the mouse
    // would be returned here in the button's place, and the events below go to whatever was found.
    QWidget* target = view.childAt(inView);
    ASSERT_EQ(target, button);
    const QPointF local = target->mapFrom(&view, inView);
    const QPointF global = view.mapToGlobal(inView);
    // The button acts on a release inside it that follows a press, so both events are sent, at the
    // same point.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    // Exactly one: neither the press alone nor anything lying above the button may set off a retry
    // of its own.
    EXPECT_EQ(retries, 1);
}

}  // namespace
}  // namespace lumenvale
