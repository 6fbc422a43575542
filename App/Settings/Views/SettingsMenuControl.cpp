/*
 * Wraps a picker in a fixed-width box, where a leading stretch pushes it to the right edge.
 */
#include "App/Settings/Views/SettingsMenuControl.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <cmath>

namespace lumenvale {

QWidget* settingsMenuControl(QComboBox* picker, double width) {
    auto* box = new QWidget;
    box->setFixedWidth(static_cast<int>(std::lround(width)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // setFixedWidth() has already resized the box, so width() is final here: 185.6 gives 186, and
    // a long entry cannot widen the picker beyond it.
    picker->setMaximumWidth(box->width());
    row->addWidget(picker, 0, Qt::AlignRight | Qt::AlignVCenter);
    return box;
}

}  // namespace lumenvale
