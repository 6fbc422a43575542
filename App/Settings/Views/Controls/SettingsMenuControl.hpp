#pragma once
#include <QWidget>

class QComboBox;

namespace lumenvale {

// Turns a picker into a row's trailing menu control: a pop-up menu without a label in the window's dark look,
// right-aligned after a flexible space in a box `width` px wide (narrower only when its slot is). The box takes the
// picker.
QWidget* settingsMenuControl(QComboBox* picker, double width);

}  // namespace lumenvale
