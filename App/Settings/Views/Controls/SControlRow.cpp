/*
 * Builds a settings row from a text column and a fixed-width slot, then gives the control the
 * row's label and explanation for accessibility. The text has the only stretch factor, so it
 * absorbs every change in the row's width while the slot keeps its own.
 */
#include "App/Settings/Views/Controls/SControlRow.hpp"

#include <QHBoxLayout>
#include <cmath>

#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/Controls/SettingsRowText.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale {

SControlRow::SControlRow(const QString& label, const std::optional<QString>& sub, double valueWidth, QWidget* trailing,
                         QWidget* parent)
    : QWidget(parent), text_(new SettingsRowText(label, sub, nullptr)), slot_(new QWidget), trailing_(trailing) {
    setMinimumHeight(SRow::minimumHeight);
    slot_->setFixedWidth(static_cast<int>(std::lround(valueWidth)));
    auto* slotLayout = new QHBoxLayout(slot_);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    // Without a control the slot stays empty but keeps its width, so the text column still ends
    // where it does in neighbouring rows.
    if (trailing) slotLayout->addWidget(trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
    Accessibility::labelControls(trailing, label, sub.value_or(QString()));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(SRow::horizontalPadding, SRow::verticalPadding, SRow::horizontalPadding,
                            SRow::verticalPadding);
    row->setSpacing(spacing);
    row->addWidget(text_, 1, Qt::AlignVCenter);
    row->addWidget(slot_, 0, Qt::AlignVCenter);
}

}  // namespace lumenvale
