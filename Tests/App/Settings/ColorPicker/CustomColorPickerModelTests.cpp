/*
 * Runs the custom colour picker's model against a colour option that stores 8 bits a channel.
 * Typed text, drags and eyedropper picks change the colour, which is written to the option and
 * read back from it, so rounding returns to the model. The model must settle after that exchange
 * instead of writing again and again. It must also remember what the stored colour cannot tell,
 * such as the hue of a grey. Typed text waits until Return or closing commits it.
 */
#include <gtest/gtest.h>

#include "App/Settings/ColorPicker/CustomColorPickerModel.hpp"
#include "App/Settings/ColorPicker/HsbColor.hpp"
#include "Tests/App/Settings/ColorPicker/EightBitColorSetting.hpp"

namespace lumenvale {
namespace {

using Channel = CustomColorPickerModel::Channel;
using testing::EightBitColorSetting;
namespace Geometry = ColorPickerGeometry;
constexpr Geometry::Size field{260, 260};

struct Texts {
    std::string red, green, blue;
    friend bool operator==(const Texts&, const Texts&) = default;
};
Texts texts(const CustomColorPickerModel& model) {
    return {model.text(Channel::red), model.text(Channel::green), model.text(Channel::blue)};
}
// Puts the model's saturation and brightness through the same geometry as the field, so tests can
// speak of corners.
Geometry::Point marker(const CustomColorPickerModel& model) {
    return Geometry::markerCenter(model.saturation(), model.brightness(), field);
}

// The picker opened on an 8-bit colour option.
struct OpenPicker {
    EightBitColorSetting setting;
    CustomColorPickerModel model;

    // The setting must be declared before the model, whose initialiser takes its binding. shown()
    // then starts the exchange with the option.
    explicit OpenPicker(std::uint32_t hex) : setting{hex}, model(setting.binding()) { model.shown(); }
};

TEST(CustomColorPickerModelTests, OpeningOnWhiteShowsTheTopLeftCornerOfRed) {
    OpenPicker picker(0xFFFFFF);
    EXPECT_EQ(texts(picker.model), (Texts{"255", "255", "255"}));
    EXPECT_EQ(picker.model.hue(), 0);
    // White has saturation 0 and brightness 1, which is the left edge at the top.
    EXPECT_EQ(marker(picker.model), (Geometry::Point{0, 0}));
    EXPECT_EQ(Geometry::thumbCenterX(picker.model.hue(), 260), 4);
    EXPECT_EQ(picker.setting.value, 0xFFFFFFu);
}

TEST(CustomColorPickerModelTests, OpeningOnBlackShowsTheBottomLeftCorner) {
    OpenPicker picker(0x000000);
    EXPECT_EQ(texts(picker.model), (Texts{"0", "0", "0"}));
    EXPECT_EQ(picker.model.hue(), 0);
    EXPECT_EQ(marker(picker.model), (Geometry::Point{0, 260}));
    EXPECT_EQ(picker.setting.value, 0u);
}

TEST(CustomColorPickerModelTests, TheExchangeAfterOpeningWritesAtMostOnceAndSettles) {
    for (const std::uint32_t hex : {0xFFFFFFu, 0x000000u, 0x0000FFu, 0x336699u, 0x7F7F80u, 0xFFD60Au, 0x010203u}) {
        SCOPED_TRACE(hex);
        OpenPicker picker(hex);
        EXPECT_LE(picker.setting.writes, 1);
        // The trip through hue, saturation and brightness must give back the very same 8-bit
        // colour, or merely opening the picker would alter the option.
        EXPECT_EQ(picker.setting.value, hex);
        const int writes = picker.setting.writes;
        const Texts shown = texts(picker.model);
        // A further exchange with nothing changed must neither write nor alter the texts.
        picker.model.update();
        EXPECT_EQ(picker.setting.writes, writes);
        EXPECT_EQ(texts(picker.model), shown);
    }
}

TEST(CustomColorPickerModelTests, AnOwnerKeepingFullPrecisionAlsoSettles) {
    // Two of these channels fall between 8-bit steps, so the owner can tell the model's colour
    // from a rounded one.
    SrgbColor stored{0.123456789, 0.5, 0.987654321};
    int writes = 0;
    CustomColorPickerModel model({[&] { return stored; },
                                  [&](const SrgbColor& color) {
                                      stored = color;
                                      ++writes;
                                  }});
    model.shown();
    EXPECT_LE(writes, 2);
    const int settled = writes;
    model.gridDragChanged({100, 100}, field);
    // The owner must hold exactly what the model shows, with no rounding on the way.
    EXPECT_EQ(stored, toSrgb({model.hue(), model.saturation(), model.brightness()}));
    EXPECT_LE(writes - settled, 2);
}

TEST(CustomColorPickerModelTests, AGreyCommittedOverBlueKeepsBluesHue) {
    OpenPicker picker(0x0000FF);
    EXPECT_DOUBLE_EQ(picker.model.hue(), 2 / 3.0);
    // Equal channels have no hue of their own; taking 0 for it would make the strip jump from blue
    // to red.
    for (const Channel channel : {Channel::red, Channel::green, Channel::blue}) picker.model.setText(channel, "128");
    picker.model.returnPressed();
    EXPECT_EQ(picker.setting.value, 0x808080u);
    EXPECT_DOUBLE_EQ(picker.model.hue(), 2 / 3.0);
    EXPECT_EQ(picker.model.saturation(), 0);
    EXPECT_DOUBLE_EQ(picker.model.brightness(), 128 / 255.0);
    EXPECT_EQ(marker(picker.model).x, 0);
    // (1 - 128/255) × 260 is about 129.5, just above the middle of the field.
    EXPECT_DOUBLE_EQ(marker(picker.model).y, (1 - 128 / 255.0) * 260);
}

TEST(CustomColorPickerModelTests, ChannelTextsCommitAsDecimalsLimitedToAByte) {
    struct Case {
        const char* text;
        int value;
    };
    // The whole text must be a decimal integer with at most one sign, else it counts as 0; spaces
    // and fractions are refused. The result is then limited to 0...255. The long numbers mark the
    // signed 64-bit edge: the largest one still parses and becomes 255, one more overflows and
    // becomes 0.
    const Case cases[] = {
        {"300", 255},
        {"-20", 0},
        {"abc", 0},
        {"12.5", 0},
        {" 12", 0},
        {"12 ", 0},
        {"", 0},
        {"+12", 12},
        {"007", 7},
        {"0x1F", 0},
        {"+", 0},
        {"-", 0},
        {"+-1", 0},
        {"1", 1},
        {"255", 255},
        {"256", 255},
        {"\xEF\xBC\x91", 0},  // full-width 1
        {"9223372036854775807", 255},
        {"9223372036854775808", 0},
        {"-9223372036854775808", 0},
        {"99999999999999999999", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CustomColorPickerModel::channelValue(c.text), c.value) << c.text;
}

TEST(CustomColorPickerModelTests, ReturnInOneFieldCommitsAllThreeAndShowsTheValuesUsed) {
    OpenPicker picker(0x000000);
    picker.model.setText(Channel::red, "300");
    picker.model.setText(Channel::green, "007");
    picker.model.setText(Channel::blue, "+12");
    // Typing alone writes nothing.
    EXPECT_EQ(picker.setting.value, 0u);
    picker.model.returnPressed();
    // 300 is limited to 255, so the bytes are FF, 07 and 0C; the fields then show the numbers used
    // instead of the text typed.
    EXPECT_EQ(picker.setting.value, 0xFF070Cu);
    EXPECT_EQ(texts(picker.model), (Texts{"255", "7", "12"}));
    picker.model.setText(Channel::blue, "abc");
    picker.model.returnPressed();
    EXPECT_EQ(picker.setting.value, 0xFF0700u);
    EXPECT_EQ(texts(picker.model), (Texts{"255", "7", "0"}));
}

TEST(CustomColorPickerModelTests, ClosingCommitsTypedText) {
    OpenPicker picker(0x102030);
    picker.model.setText(Channel::red, "200");
    picker.model.closed();
    // 200 is C8; the two untouched channels keep 20 and 30.
    EXPECT_EQ(picker.setting.value, 0xC82030u);
}

TEST(CustomColorPickerModelTests, DraggingAfterTypingDiscardsTheTypedText) {
    OpenPicker picker(0xFF0000);
    picker.model.setText(Channel::green, "200");
    picker.model.gridDragChanged({130, 0}, field);
    picker.model.gridDragEnded({130, 0}, field);
    // The middle of the top edge means saturation 0.5 and brightness 1, so green and blue are
    // 127.5 and round to 128.
    const std::uint32_t dragged = hex24(toSrgb({0, 0.5, 1}));
    EXPECT_EQ(picker.setting.value, dragged);
    EXPECT_EQ(texts(picker.model), (Texts{"255", "128", "128"}));
    // Closing normally commits typed text, so an unchanged colour here proves that the 200 was
    // dropped by the drag.
    picker.model.closed();
    EXPECT_EQ(picker.setting.value, dragged);
}

TEST(CustomColorPickerModelTests, APressWithoutMovementPicksThePointAndDragsUntilTheRelease) {
    OpenPicker picker(0xFF0000);
    // 65/260 gives saturation 0.25, and 1 - 195/260 gives brightness 0.25.
    picker.model.gridDragChanged({65, 195}, field);
    EXPECT_TRUE(picker.model.isDraggingGrid());
    // The colour comes back from the option with 8 bits a channel.
    EXPECT_NEAR(picker.model.saturation(), 0.25, 0.5 / 255);
    EXPECT_NEAR(picker.model.brightness(), 0.25, 0.5 / 255);
    picker.model.gridDragEnded({65, 195}, field);
    EXPECT_FALSE(picker.model.isDraggingGrid());
    EXPECT_EQ(picker.setting.value, hex24(toSrgb({0, 0.25, 0.25})));
}

TEST(CustomColorPickerModelTests, AFieldOrStripWithoutAreaIgnoresDrags) {
    OpenPicker picker(0x336699);
    // Taken after opening, since opening may itself write once.
    const double hue = picker.model.hue();
    const double saturation = picker.model.saturation();
    const int writes = picker.setting.writes;
    picker.model.gridDragChanged({10, 10}, {0, 0});
    picker.model.gridDragEnded({10, 10}, {0, 260});
    picker.model.stripDragged(3, 0);
    // A drag that places nothing must not leave the picker in its dragging state.
    EXPECT_FALSE(picker.model.isDraggingGrid());
    EXPECT_EQ(picker.model.hue(), hue);
    EXPECT_EQ(picker.model.saturation(), saturation);
    EXPECT_EQ(picker.setting.writes, writes);
}

TEST(CustomColorPickerModelTests, EitherEndOfTheStripGivesRed) {
    // Covers both ends and points beyond them. Hue 0 and hue 1 are the same red, so the option
    // cannot say which end was meant, and the model has to keep the thumb there itself.
    for (const double x : {-30.0, 0.0, 260.0, 400.0}) {
        SCOPED_TRACE(x);
        OpenPicker picker(0x00FF00);
        // Press, move to the end, release there: the red written at the move comes back from the option as hue 0,
        // and the release puts the hue at the end again without writing.
        picker.model.stripDragged(130, 260);
        picker.model.stripDragged(x, 260);
        picker.model.stripDragged(x, 260);
        EXPECT_EQ(picker.setting.value, 0xFF0000u);
        EXPECT_EQ(texts(picker.model), (Texts{"255", "0", "0"}));
        EXPECT_EQ(Geometry::thumbCenterX(picker.model.hue(), 260), x <= 0 ? 4 : 256);
    }
}

TEST(CustomColorPickerModelTests, TheEyedropperWritesAPickAndACancelChangesNothing) {
    OpenPicker picker(0x336699);
    const int writes = picker.setting.writes;
    const Texts before = texts(picker.model);
    const double hue = picker.model.hue();
    // No value stands for a cancelled pick.
    picker.model.sampled(std::nullopt);
    EXPECT_EQ(picker.setting.writes, writes);
    EXPECT_EQ(texts(picker.model), before);
    EXPECT_EQ(picker.model.hue(), hue);

    picker.model.sampled(EightBitColorSetting::color(0xFFD60A));
    EXPECT_EQ(picker.setting.value, 0xFFD60Au);
    EXPECT_EQ(texts(picker.model), (Texts{"255", "214", "10"}));
    EXPECT_NEAR(picker.model.hue(), toHsb(EightBitColorSetting::color(0xFFD60A)).hue, 1e-12);
    // The three values held by the model must lead back to the picked colour, not just resemble
    // it.
    EXPECT_EQ(hex24(toSrgb({picker.model.hue(), picker.model.saturation(), picker.model.brightness()})), 0xFFD60Au);
}

TEST(CustomColorPickerModelTests, NearGreysKeepTheLastHueShown) {
    OpenPicker picker(0x0000FF);
    // Times 255 the channels are 127.5 and about 127.6, which all round to 128, so the option
    // returns a pure grey and blue's hue must stay.
    picker.model.sampled(SrgbColor{0.5, 0.5, 0.5005});
    EXPECT_DOUBLE_EQ(picker.model.hue(), 2 / 3.0);
    // A colour with a clear hue replaces the remembered one: green is 1/3.
    picker.model.sampled(EightBitColorSetting::color(0x00FF00));
    EXPECT_DOUBLE_EQ(picker.model.hue(), 1 / 3.0);
}

}  // namespace
}  // namespace lumenvale
