#pragma once
#include <QColor>
#include <QFont>

namespace lumenvale {

// The palette every window shares, in sRGB with opacity, and the one font family with its sizes in pixels.
namespace Theme {

inline QColor rgb(int red, int green, int blue, double opacity = 1.0) {
    return QColor::fromRgbF(red / 255.0f, green / 255.0f, blue / 255.0f, static_cast<float>(opacity));
}
inline QColor white(double opacity) { return QColor::fromRgbF(1.0f, 1.0f, 1.0f, static_cast<float>(opacity)); }

// A disabled control is drawn whole at this opacity and shows no hover.
inline constexpr double disabledOpacity = 0.5;

inline QColor bgWindow() { return rgb(27, 27, 29); }
inline QColor bgElevated() { return rgb(42, 42, 45); }
inline QColor bgElevated2() { return rgb(50, 50, 53); }
inline QColor bgField() { return rgb(31, 31, 34); }
inline QColor bgHover() { return white(0.055); }
inline QColor bgActive() { return white(0.09); }
inline QColor line() { return white(0.085); }
inline QColor lineStrong() { return white(0.14); }
inline QColor lineSoft() { return white(0.05); }
inline QColor txPrimary() { return rgb(242, 242, 244); }
inline QColor txSecondary() { return rgb(235, 235, 245, 0.62); }
inline QColor txTertiary() { return rgb(235, 235, 245, 0.38); }
inline QColor txQuat() { return rgb(235, 235, 245, 0.22); }
inline QColor accent() { return rgb(33, 187, 84); }
inline QColor accentHi() { return rgb(58, 208, 110); }
inline QColor accentSoft() { return rgb(33, 187, 84, 0.16); }
inline QColor success() { return rgb(48, 209, 88); }
inline QColor danger() { return rgb(255, 69, 58); }
inline QColor warning() { return rgb(255, 159, 10); }

// Every text selection in the process: the accent green at 40 %.
inline QColor selectedTextBackground() { return rgb(33, 187, 84, 0.4); }

// The thumb of an overlay scroll bar over dark content, at rest and while dragged.
inline QColor scrollThumb() { return white(0.4); }
inline QColor scrollThumbDragged() { return white(0.6); }

enum class Weight { regular, medium, semibold, bold };

// The desktop's font DPI over the 96 the sizes are chosen for. Qt turns a larger font DPI (Xft.dpi, QT_FONT_DPI)
// into a larger device pixel ratio, which enlarges the whole window and leaves this at 1; with Qt's high-DPI scaling
// off the logical DPI itself grows, and the text follows it here.
double textScale();
// A text size in logical pixels at 96 dpi, as drawn at the desktop's font DPI.
int textPixels(double pixelSize);

// The CJK family with colour emoji behind it. Sizes are logical pixels at 96 dpi (a layout point is one pixel on a 1x
// screen), scaled by textScale(); a point size would draw the text a third larger at 96 dpi.
QFont font(double pixelSize, Weight weight = Weight::regular);

}  // namespace Theme

}  // namespace lumenvale
