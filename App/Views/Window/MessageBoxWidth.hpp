#pragma once
#include <QString>

class QMessageBox;

namespace lumenvale {

// Qt sizes a message box by its title line alone, so a short title leaves the message about 190 px to wrap in.
// Gives the box the width its message needs, up to `maximumMessageWidth` (and the screen); a longer message wraps,
// a path at its separators. Qt offers no way to size the informative text, so this finds its label by the object
// name Qt's own message box gives it, `informativeLabelName`; should a Qt release rename it, the box keeps Qt's
// width and MessageBoxWidthTests fails.
void fitMessageBoxToText(QMessageBox& box);

// The text with a break opportunity after each path separator.
QString breakablePaths(const QString& text);

inline constexpr int maximumMessageWidth = 440;
inline constexpr const char* informativeLabelName = "qt_msgbox_informativelabel";

}  // namespace lumenvale
