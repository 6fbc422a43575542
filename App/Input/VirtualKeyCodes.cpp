/*
 * Translates between stored key codes and X11 key codes by scanning one constant table in either
 * direction. The table holds evdev codes, so the X11 offset is taken off before one lookup and
 * added after the other. A key without a row gives nullopt both ways.
 */
#include "App/Input/VirtualKeyCodes.hpp"

#include <array>
#include <utility>

namespace lumenvale {

namespace {

// Virtual key code → evdev code of the key at the same place.
constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 114> virtualKeyCodesTable = {{
    {0, 30},   {1, 31},   {2, 32},   {3, 33},   {4, 35},   {5, 34},   {6, 44},   {7, 45},   {8, 46},   {9, 47},
    {10, 86},  {11, 48},  {12, 16},  {13, 17},  {14, 18},  {15, 19},  {16, 21},  {17, 20},  {18, 2},   {19, 3},
    {20, 4},   {21, 5},   {22, 7},   {23, 6},   {24, 13},  {25, 10},  {26, 8},   {27, 12},  {28, 9},   {29, 11},
    {30, 27},  {31, 24},  {32, 22},  {33, 26},  {34, 23},  {35, 25},  {36, 28},  {37, 38},  {38, 36},  {39, 40},
    {40, 37},  {41, 39},  {42, 43},  {43, 51},  {44, 53},  {45, 49},  {46, 50},  {47, 52},  {48, 15},  {49, 57},
    {50, 41},  {51, 14},  {53, 1},   {54, 126}, {55, 125}, {56, 42},  {57, 58},  {58, 56},  {59, 29},  {60, 54},
    {61, 100}, {62, 97},  {63, 464}, {64, 187}, {65, 83},  {67, 55},  {69, 78},  {71, 69},  {72, 115}, {73, 114},
    {74, 113}, {75, 98},  {76, 96},  {78, 74},  {79, 188}, {80, 189}, {81, 117}, {82, 82},  {83, 79},  {84, 80},
    {85, 81},  {86, 75},  {87, 76},  {88, 77},  {89, 71},  {90, 190}, {91, 72},  {92, 73},  {96, 63},  {97, 64},
    {98, 65},  {99, 61},  {100, 66}, {101, 67}, {103, 87}, {105, 183}, {106, 186}, {107, 184}, {109, 68}, {111, 88},
    {113, 185}, {114, 110}, {115, 102}, {116, 104}, {117, 111}, {118, 62}, {119, 107}, {120, 60}, {121, 109},
    {122, 59}, {123, 105}, {124, 106}, {125, 108}, {126, 103},
}};

constexpr std::uint32_t x11KeycodeOffset = 8;

}  // namespace

std::optional<std::uint16_t> VirtualKeyCodes::fromX11Keycode(std::uint32_t x11Keycode) {
    // Has to come before the subtraction: the type is unsigned, so 3 - 8 would wrap round to a
    // huge number.
    if (x11Keycode < x11KeycodeOffset) return std::nullopt;
    const std::uint32_t evdev = x11Keycode - x11KeycodeOffset;
    // X11 code 38 becomes evdev 30, which the first row pairs with virtual code 0.
    for (const auto& [virtualCode, evdevCode] : virtualKeyCodesTable) {
        if (evdevCode == evdev) return virtualCode;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> VirtualKeyCodes::toX11Keycode(std::uint16_t virtualKeyCode) {
    for (const auto& [virtualCode, evdevCode] : virtualKeyCodesTable) {
        // Virtual code 49 is paired with evdev 57 and gives 65. The unassigned code 0xFFFF has no
        // row, so it falls through to nullopt.
        if (virtualCode == virtualKeyCode) return std::uint32_t{evdevCode} + x11KeycodeOffset;
    }
    return std::nullopt;
}

}  // namespace lumenvale
