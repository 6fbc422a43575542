/*
 * Stacks a title block over the caller's widget, borrowing the padding and minimum height of SRow
 * so that it lines up with ordinary rows; adding both to the layout makes them children of this
 * row, which deletes them with itself.
 */
#include "App/Settings/Views/Advanced/DiagnosticsStackedRow.hpp"

#include <QVBoxLayout>

#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/Controls/SettingsRowText.hpp"

namespace lumenvale {

DiagnosticsStackedRow::DiagnosticsStackedRow(const QString& label, const QString& sub, QWidget* content,
                                             QWidget* parent)
    : QWidget(parent), text_(new SettingsRowText(label, sub, nullptr)), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(SRow::horizontalPadding, SRow::verticalPadding, SRow::horizontalPadding,
                               SRow::verticalPadding);
    layout->setSpacing(spacing);
    layout->addWidget(text_);
    layout->addWidget(content_);
    setMinimumHeight(SRow::minimumHeight);
}

}  // namespace lumenvale
