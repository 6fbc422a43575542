/*
 * Translates Qt key events into the key codes and modifier bits that shortcuts are stored in, and
 * tells whether a widget has selected text. The native scan code is tried first because it names a
 * physical position; Qt's key value, which depends on the layout, is the fallback through two
 * static tables. A key that neither route can place still gives an event, carrying the unassigned
 * code.
 */
#include "App/Input/QtShortcutKeyEvent.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <unordered_map>

#include "App/Input/ShortcutModifierFlags.hpp"
#include "App/Input/VirtualKeyCodes.hpp"

namespace lumenvale {

namespace {

// Several Qt keys may share one code: Help and Insert both give 114. Return (36) and Enter (76)
// stay distinct, so a shortcut on one does not fire on the other.
const std::unordered_map<int, std::uint16_t>& qtShortcutKeyTable() {
    static const std::unordered_map<int, std::uint16_t> table = {
        {Qt::Key_A, 0},           {Qt::Key_S, 1},          {Qt::Key_D, 2},          {Qt::Key_F, 3},
        {Qt::Key_H, 4},           {Qt::Key_G, 5},          {Qt::Key_Z, 6},          {Qt::Key_X, 7},
        {Qt::Key_C, 8},           {Qt::Key_V, 9},          {Qt::Key_B, 11},         {Qt::Key_Q, 12},
        {Qt::Key_W, 13},          {Qt::Key_E, 14},         {Qt::Key_R, 15},         {Qt::Key_Y, 16},
        {Qt::Key_T, 17},          {Qt::Key_1, 18},         {Qt::Key_2, 19},         {Qt::Key_3, 20},
        {Qt::Key_4, 21},          {Qt::Key_6, 22},         {Qt::Key_5, 23},         {Qt::Key_Equal, 24},
        {Qt::Key_9, 25},          {Qt::Key_7, 26},         {Qt::Key_Minus, 27},     {Qt::Key_8, 28},
        {Qt::Key_0, 29},          {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31},      {Qt::Key_U, 32},
        {Qt::Key_BracketLeft, 33}, {Qt::Key_I, 34},        {Qt::Key_P, 35},         {Qt::Key_Return, 36},
        {Qt::Key_L, 37},          {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40},
        {Qt::Key_Semicolon, 41},  {Qt::Key_Backslash, 42}, {Qt::Key_Comma, 43},     {Qt::Key_Slash, 44},
        {Qt::Key_N, 45},          {Qt::Key_M, 46},         {Qt::Key_Period, 47},    {Qt::Key_Tab, 48},
        {Qt::Key_Space, 49},      {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53},
        {Qt::Key_F17, 64},        {Qt::Key_F18, 79},       {Qt::Key_F19, 80},       {Qt::Key_F20, 90},
        {Qt::Key_F5, 96},         {Qt::Key_F6, 97},        {Qt::Key_F7, 98},        {Qt::Key_F3, 99},
        {Qt::Key_F8, 100},        {Qt::Key_F9, 101},       {Qt::Key_F11, 103},      {Qt::Key_F13, 105},
        {Qt::Key_F16, 106},       {Qt::Key_F14, 107},      {Qt::Key_F10, 109},      {Qt::Key_F12, 111},
        {Qt::Key_F15, 113},       {Qt::Key_Help, 114},     {Qt::Key_Insert, 114},   {Qt::Key_Home, 115},
        {Qt::Key_PageUp, 116},    {Qt::Key_Delete, 117},   {Qt::Key_F4, 118},       {Qt::Key_End, 119},
        {Qt::Key_F2, 120},        {Qt::Key_PageDown, 121}, {Qt::Key_F1, 122},       {Qt::Key_Left, 123},
        {Qt::Key_Right, 124},     {Qt::Key_Down, 125},     {Qt::Key_Up, 126},       {Qt::Key_Enter, 76},
    };
    return table;
}

// Holds the keys whose code differs on the keypad, such as 1, which is 83 here and 18 in the main
// table.
const std::unordered_map<int, std::uint16_t>& qtShortcutKeypadTable() {
    static const std::unordered_map<int, std::uint16_t> table = {
        {Qt::Key_0, 82},      {Qt::Key_1, 83},     {Qt::Key_2, 84},        {Qt::Key_3, 85},    {Qt::Key_4, 86},
        {Qt::Key_5, 87},      {Qt::Key_6, 88},     {Qt::Key_7, 89},        {Qt::Key_8, 91},    {Qt::Key_9, 92},
        {Qt::Key_Period, 65}, {Qt::Key_Slash, 75}, {Qt::Key_Enter, 76},    {Qt::Key_Equal, 81},
        {Qt::Key_Minus, 78},  {Qt::Key_Asterisk, 67}, {Qt::Key_Plus, 69}, {Qt::Key_Clear, 71},
    };
    return table;
}

// X11's Lock bit in the native modifier state.
constexpr quint32 qtShortcutX11LockMask = 0x2;

}  // namespace

// The keypad table has priority but is not exclusive: a keypad key it lacks falls through to the
// main table. With the keypad flag set, Key_1 gives 83, while Key_Left is not in the first table
// and gives 123 from the second.
std::optional<std::uint16_t> QtShortcutKeyEvent::virtualKeyCode(int qtKey, bool keypad) {
    if (keypad) {
        const auto& pad = qtShortcutKeypadTable();
        if (const auto found = pad.find(qtKey); found != pad.end()) return found->second;
    }
    const auto& table = qtShortcutKeyTable();
    if (const auto found = table.find(qtKey); found != table.end()) return found->second;
    return std::nullopt;
}

ShortcutKeyEvent QtShortcutKeyEvent::fromQt(const QKeyEvent& event) {
    ShortcutKeyEvent result;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    std::optional<std::uint16_t> code;
    // Zero means the event carries no scan code. A scan code that cannot be translated also leaves
    // the code empty, so the next line covers both cases.
    if (event.nativeScanCode() != 0) code = VirtualKeyCodes::fromX11Keycode(event.nativeScanCode());
    if (!code) code = virtualKeyCode(event.key(), modifiers.testFlag(Qt::KeypadModifier));
    // ShortcutMatcher::matches rejects bindings with the unassigned code, so an unplaced key
    // triggers no shortcut.
    result.keyCode = code.value_or(VirtualKeyCodes::unassigned);
    using namespace ShortcutModifierFlags;
    // The bits are added one by one, so combinations survive: Ctrl+Shift sets both command and
    // shift.
    if (modifiers.testFlag(Qt::ControlModifier)) result.modifiers |= command;
    if (modifiers.testFlag(Qt::AltModifier)) result.modifiers |= option;
    if (modifiers.testFlag(Qt::ShiftModifier)) result.modifiers |= shift;
    if (modifiers.testFlag(Qt::MetaModifier)) result.modifiers |= control;
    if (modifiers.testFlag(Qt::KeypadModifier)) result.modifiers |= numericPad;
    // Qt's modifier flags have no Caps Lock value, so it is read from the native state instead.
    if ((event.nativeModifiers() & qtShortcutX11LockMask) != 0) result.modifiers |= capsLock;
    result.isRepeat = event.isAutoRepeat();
    return result;
}

// Each cast covers subclasses too. QTextEdit and QPlainTextEdit need separate checks because
// neither derives from the other. Null and other widget kinds count as having no selection, which
// lets a caller pass the focused widget without checking it first.
bool QtShortcutKeyEvent::hasTextSelection(const QWidget* widget) {
    if (widget == nullptr) return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return line->hasSelectedText();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return text->textCursor().hasSelection();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return plain->textCursor().hasSelection();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->hasSelectedText();
    return false;
}

}  // namespace lumenvale
