/*
 * Checks the sizes, colours and selection rules of the small controls without showing a window.
 * Most rules are asked of static functions with plain numbers, which keeps them apart from fonts
 * and painting. Where the drawn result matters, a control is rendered into an image over the
 * window colour and single pixels are compared. Input is sent straight to the widget as an event
 * or made with click(), so its effect can be read on the next line.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Controls/SegmentedControl.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/Controls/ToolbarIconButton.hpp"
#include "App/Views/Icons/GlyphSquare.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class ControlKitTests : public ::testing::Test {
protected:
    // Controls are built inside the test bodies, after this has made sure of the QApplication that
    // each QWidget needs.
    void SetUp() override { testing::qtTestApplication(); }
};

TEST_F(ControlKitTests, PushButtonIsTwentyEightHighWithPaddingOrExactlyItsGivenHeight) {
    PushButton standard(QStringLiteral("导出"), PushButton::Kind::normal, {}, {});
    EXPECT_EQ(standard.height(), 28);
    // Padding of 5 belongs to a button without a given height. A given 34 is the whole height, so
    // its padding drops to 0 and nothing is added on top.
    EXPECT_EQ(PushButton::verticalPadding(std::nullopt), 5);
    PushButton tall(QStringLiteral("导出"), PushButton::Kind::normal, {.height = 34}, {});
    EXPECT_EQ(tall.height(), 34);
    EXPECT_EQ(tall.sizeHint().height(), 34);
    EXPECT_EQ(PushButton::verticalPadding(34.0), 0);
    PushButton wide(QStringLiteral("好"), PushButton::Kind::primary, {.minWidth = 120}, {});
    EXPECT_GE(wide.sizeHint().width(), 120);
}

TEST_F(ControlKitTests, ALongTitleShrinksToEightyEightPercentBeforeItIsElided) {
    struct Case {
        double available;
        double scale;
        bool elided;
    };
    // For a title 100 wide, 90 available gives 90 / 100 = 0.9 and 88 gives exactly the limit of
    // 0.88. At 87 the scale stays at 0.88 and the title is cut instead; at 120 it is not enlarged
    // past 1.
    for (const Case& c : {Case{120, 1, false}, Case{100, 1, false}, Case{90, 0.9, false}, Case{88, 0.88, false},
                          Case{87, 0.88, true}, Case{10, 0.88, true}}) {
        const auto fit = PushButton::fitTitle(100, c.available);
        EXPECT_DOUBLE_EQ(fit.scale, c.scale) << c.available;
        EXPECT_EQ(fit.elided, c.elided) << c.available;
    }
}

TEST_F(ControlKitTests, PushButtonColoursFollowKindAndHover) {
    using Kind = PushButton::Kind;
    EXPECT_EQ(PushButton::colors(Kind::tinted, false).background, PushButton::colors(Kind::tinted, true).background);
    EXPECT_EQ(PushButton::colors(Kind::primary, false).border.alpha(), 0);
    EXPECT_EQ(PushButton::colors(Kind::primary, true).background, Theme::accentHi());
    EXPECT_NE(PushButton::colors(Kind::normal, false).background, PushButton::colors(Kind::normal, true).background);
    // Alpha kept in 8 bits moves in steps of 1/255, about 0.004, so the tolerance allows for
    // rounding by half a step.
    EXPECT_NEAR(PushButton::colors(Kind::danger, true).background.alphaF(), 0.15, 0.002);
}

// The widget drawn on the windows' backdrop, as a person sees it.
QImage controlOnBackdrop(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Theme::bgWindow());
    // DrawChildren without DrawWindowBackground: the default flags would also paint the widget's
    // own window background over the backdrop filled in above.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST_F(ControlKitTests, DisabledControlsAreDrawnAtHalfStrengthAndShowNoHover) {
    PushButton primary(QStringLiteral("应用"), PushButton::Kind::primary, {.minWidth = 96}, {});
    PushButton normal(QStringLiteral("应用"), PushButton::Kind::normal, {.minWidth = 96}, {});
    ToolbarIconButton icon(LucideIconKind::copy, true, 14, {});
    SegmentedControl segments({QStringLiteral("中文"), QStringLiteral("英文")}, 0, false, {});
    SwitchToggle toggle(true);
    // Each with a point on its plain fill: the pill and the knob lie over other fills.
    struct DisabledCase {
        QWidget* widget;
        bool fillAtLeadingEdge;
    };
    for (const DisabledCase& c : std::initializer_list<DisabledCase>{
             {&primary, true}, {&normal, true}, {&icon, true}, {&segments, false}, {&toggle, true}}) {
        QWidget* widget = c.widget;
        // No layout sizes these widgets, so they take their hint before being drawn and sampled.
        widget->resize(widget->sizeHint());
        // Hovered when it is disabled: the hover must not show.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QApplication::sendEvent(widget, &enter);
        const QImage enabled = controlOnBackdrop(*widget);
        widget->setEnabled(false);
        const QImage disabled = controlOnBackdrop(*widget);
        // The segmented control has its first item selected, which puts the pill at the leading
        // side, so its fill is read 4 px in from the trailing edge.
        const QPoint fill(c.fillAtLeadingEdge ? 4 : widget->width() - 4, widget->height() / 2);
        const QColor before = enabled.pixelColor(fill);
        const QColor after = disabled.pixelColor(fill);
        const QColor backdrop = Theme::bgWindow();
        SCOPED_TRACE(widget->metaObject()->className());
        // If the fill had the backdrop's colour, half strength would look the same as full
        // strength and the checks below would prove nothing.
        ASSERT_NE(before, backdrop);
        // Halfway from the enabled fill (without its hover) to the backdrop.
        QEvent leave(QEvent::Leave);
        // The enabled image was taken hovered and can't serve as the reference. The hover is ended
        // first, then the control is enabled and drawn once more at rest.
        QApplication::sendEvent(widget, &leave);
        widget->setEnabled(true);
        const QColor resting = controlOnBackdrop(*widget).pixelColor(fill);
        // Half strength is the mean of fill and backdrop: a channel of 200 over 40 would come out
        // at 120. The margin of 3 absorbs rounding in the blending.
        EXPECT_NEAR(after.red(), (resting.red() + backdrop.red()) / 2.0, 3);
        EXPECT_NEAR(after.green(), (resting.green() + backdrop.green()) / 2.0, 3);
        EXPECT_NEAR(after.blue(), (resting.blue() + backdrop.blue()) / 2.0, 3);
    }
}

TEST_F(ControlKitTests, AnActiveHoveredToolbarButtonShowsTheActiveBackground) {
    // Both states at once: the active colour wins over the hover colour.
    EXPECT_EQ(ToolbarIconButton::background(true, true), Theme::bgActive());
    EXPECT_EQ(ToolbarIconButton::background(false, true), Theme::bgHover());
    EXPECT_EQ(ToolbarIconButton::background(false, false).alpha(), 0);
    EXPECT_EQ(ToolbarIconButton::foreground(false, false), Theme::txSecondary());
    EXPECT_EQ(ToolbarIconButton::foreground(true, false), Theme::txPrimary());
    ToolbarIconButton button(LucideIconKind::copy, true, 14, {});
    EXPECT_EQ(button.size(), QSize(26, 22));
}

TEST_F(ControlKitTests, SegmentedControlShowsNoPillForASelectionOutsideItsItems) {
    // Valid indices run from 0 to count - 1, so with three items 3 is already outside and 2 is the
    // last that gets a pill.
    EXPECT_EQ(SegmentedControl::pillIndex(3, 3), std::nullopt);
    EXPECT_EQ(SegmentedControl::pillIndex(-1, 3), std::nullopt);
    EXPECT_EQ(SegmentedControl::pillIndex(2, 3), 2);
    SegmentedControl outside({QStringLiteral("中文"), QStringLiteral("英文")}, 5, false, {});
    outside.resize(outside.sizeHint());
    EXPECT_EQ(outside.pillFrame(), std::nullopt);
}

TEST_F(ControlKitTests, SegmentedControlReportsTheTappedSegmentAndFillsTheOfferedWidth) {
    int tapped = -1;
    SegmentedControl control({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")}, 0, true,
                             [&](int index) { tapped = index; });
    // Of 302 px, 2 at each end leave 298 for the segments and the gaps of 2 between them, so the
    // last segment must end at 300.
    control.resize(302, control.sizeHint().height());
    const auto frames = control.segmentFrames(control.width());
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_DOUBLE_EQ(frames.front().left(), 2);
    EXPECT_DOUBLE_EQ(frames.back().right(), 300);
    EXPECT_DOUBLE_EQ(frames[1].left() - frames[0].right(), 2);
    const QPointF inThird = frames[2].center();
    QMouseEvent press(QEvent::MouseButtonPress, inThird, inThird, inThird, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The press alone must report the segment; no release is sent.
    QApplication::sendEvent(&control, &press);
    EXPECT_EQ(tapped, 2);
    // The selection is set here explicitly, so the pill check does not depend on whether the tap
    // moved it.
    control.setSelection(2);
    EXPECT_EQ(control.pillFrame(), frames[2]);
}

TEST_F(ControlKitTests, SwitchToggleFlipsOnAClick) {
    SwitchToggle toggle(false);
    toggle.click();
    EXPECT_TRUE(toggle.isChecked());
    toggle.click();
    EXPECT_FALSE(toggle.isChecked());
}

TEST_F(ControlKitTests, GlyphSquarePrefersTheLineIcon) {
    using Glyph = GlyphSquare::Glyph;
    // Both a symbol name and a line icon are given, and the line icon wins.
    EXPECT_EQ(GlyphSquare::glyph("mic.fill", LucideIconKind::captions), Glyph::lucide);
    EXPECT_EQ(GlyphSquare::glyph("mic.fill", std::nullopt), Glyph::symbol);
    EXPECT_EQ(GlyphSquare::glyph(std::nullopt, std::nullopt), Glyph::none);
    // In a square of 100 the line icon takes 66, centred with (100 - 66) / 2 = 17 on each side;
    // the gear symbol takes 64 and so starts at 18.
    EXPECT_EQ(GlyphSquare::glyphFrame(Glyph::lucide, std::nullopt, 100), QRectF(17, 17, 66, 66));
    EXPECT_EQ(GlyphSquare::glyphFrame(Glyph::symbol, "gearshape.fill", 100), QRectF(18, 18, 64, 64));
    // The microphone is taller than wide and sits off centre: centring 52 × 65 would give left 24
    // and top 17.5, but it is placed 1 further right and 1.5 higher.
    const QRectF mic = GlyphSquare::glyphFrame(Glyph::symbol, "mic.fill", 100);
    EXPECT_DOUBLE_EQ(mic.width(), 52);
    EXPECT_DOUBLE_EQ(mic.height(), 65);
    EXPECT_DOUBLE_EQ(mic.left(), 25);
    EXPECT_DOUBLE_EQ(mic.top(), 16);
}

}  // namespace
}  // namespace lumenvale
