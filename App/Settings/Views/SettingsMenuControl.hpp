#pragma once
#include <QWidget>

class QComboBox;

namespace lumenvale {

// Turns a picker into a row's trailing menu control: a pop-up menu without a label, right-aligned in a box exactly
// `width` px wide after a flexible space. The box takes the picker.
QWidget* settingsMenuControl(QComboBox* picker, double width);

}  // namespace lumenvale
