/*
 * Checks the settings group by geometry and by pixels: where the title and card stand, the space
 * between groups, and the card's fill, border and dividers. Groups are laid out at a fixed width,
 * and the pixel tests then render them into an image. A plain row is 50 px high and a divider 1
 * px, which gives the heights and sample points used throughout.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include "App/Settings/Views/Controls/RowDivider.hpp"
#include "App/Settings/Views/Controls/SGroup.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/App/Settings/Views/SettingsFormTestSupport.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

using testing::frameIn;

class SGroupTests : public ::testing::Test {
protected:
    void SetUp() override { testing::qtTestApplication(); }

    QWidget* row(const char* label) {
        return new SRow(QString::fromUtf8(label), std::nullopt, false, false, nullptr, opener);
    }

    // The group drawn over an opaque backdrop, so that the card's translucent fill and lines can be read back.
    static QImage drawn(QWidget& group) {
        // Only the children are drawn, since the window background flag would let the group paint
        // over the backdrop just filled in.
        QImage image(group.size(), QImage::Format_ARGB32);
        image.fill(Theme::bgWindow());
        group.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    testing::FakeDesktopOpener opener;
};

TEST_F(SGroupTests, AnEmptyTitlePutsTheCardAtTheTopAndATitleStandsNinePixelsAboveIt) {
    SGroup untitled(QString(), {row("甲")});
    testing::layOutAtWidth(untitled, 400);
    EXPECT_EQ(untitled.titleLabel(), nullptr);
    EXPECT_EQ(frameIn(untitled.card(), &untitled).top(), 0);
    // One 50 px row, then 16 px the group keeps free below its card; that space is what separates
    // groups stacked without spacing.
    EXPECT_EQ(untitled.height(), 50 + 16);

    SGroup titled(QStringLiteral("权限"), {row("甲")});
    testing::layOutAtWidth(titled, 400);
    ASSERT_NE(titled.titleLabel(), nullptr);
    const QRect title = frameIn(titled.titleLabel(), &titled);
    const int textHeight = QFontMetrics(titled.titleLabel()->font()).height();
    EXPECT_EQ(title.top(), 0);
    EXPECT_EQ(frameIn(titled.card(), &titled).top(), textHeight + 9);
    EXPECT_EQ(titled.titleLabel()->contentsRect().left(), 4);
    EXPECT_EQ(titled.height(), textHeight + 9 + 50 + 16);
}

TEST_F(SGroupTests, ConsecutiveGroupsStandSixteenPixelsApart) {
    QWidget pane;
    auto* stack = new QVBoxLayout(&pane);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* first = new SGroup(QStringLiteral("通用"), {row("甲"), new RowDivider, row("乙")});
    auto* second = new SGroup(QStringLiteral("字幕"), {row("丙")});
    stack->addWidget(first);
    stack->addWidget(second);
    // The stretch takes up spare height, so both groups keep their natural size.
    stack->addStretch(1);
    testing::layOutAtWidth(pane, 400);
    EXPECT_EQ(frameIn(first->card(), &pane).height(), 50 + 1 + 50);
    EXPECT_EQ(frameIn(second, &pane).top() - frameIn(first->card(), &pane).bottom() - 1, 16);
    // The 9 px under the title are the label's own bottom margin, so its frame touches the card.
    EXPECT_EQ(frameIn(second->card(), &pane).top() - frameIn(second->titleLabel(), &pane).bottom() - 1, 0);
    EXPECT_EQ(second->titleLabel()->contentsMargins().bottom(), 9);
}

TEST_F(SGroupTests, LinesAppearOnlyWhereADividerIsPlaced) {
    SGroup plain(QString(), {row("甲"), row("乙"), row("丙")});
    testing::layOutAtWidth(plain, 300);
    const QImage plainImage = drawn(plain);
    // The middle of the first row serves as the reference fill, for the divided group as well.
    const QRgb fill = plainImage.pixel(150, 25);
    // Skips 2 px at each end to stay clear of the border. Image rows equal card rows here because
    // an untitled card starts at the top.
    for (int y = 2; y < plain.card()->height() - 2; ++y) {
        ASSERT_EQ(plainImage.pixel(150, y), fill) << y;
    }

    SGroup divided(QString(), {row("甲"), new RowDivider, row("乙")});
    testing::layOutAtWidth(divided, 300);
    const QImage dividedImage = drawn(divided);
    // The first row covers y 0 to 49, so the divider is at 50 and the second row's fill begins at
    // 51.
    EXPECT_NE(dividedImage.pixel(150, 50), fill);
    // Across the whole card, with no inset at either end.
    EXPECT_EQ(dividedImage.pixel(1, 50), dividedImage.pixel(150, 50));
    EXPECT_EQ(dividedImage.pixel(298, 50), dividedImage.pixel(150, 50));
    EXPECT_EQ(dividedImage.pixel(150, 51), fill);
}

TEST_F(SGroupTests, TheCardIsAFaintFillInsideAOnePixelBorder) {
    SGroup group(QString(), {row("甲")});
    testing::layOutAtWidth(group, 300);
    const QImage image = drawn(group);
    const QColor backdrop = Theme::bgWindow();
    const QColor fill = image.pixelColor(150, 25);
    // White at 3 % over the backdrop.
    EXPECT_NEAR(fill.red(), backdrop.red() + 0.03 * (255 - backdrop.red()), 1);
    // The border lies inside the card: its top row is the line over the fill, brighter than the fill.
    EXPECT_GT(image.pixelColor(150, 0).red(), fill.red());
    // 49 is the last pixel row of the 50 px card, so the bottom border must match the top one.
    EXPECT_EQ(image.pixelColor(150, 0), image.pixelColor(150, 49));
    // Rounded corners: the corner pixel stays backdrop.
    EXPECT_EQ(image.pixelColor(0, 0), backdrop);
}

}  // namespace
}  // namespace lumenvale
