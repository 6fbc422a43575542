/*
 * Builds a settings row's text column once, in the constructor: a title line on top and, when an
 * explanation is given, a wrapping text below it. The widgets are made without a parent; the
 * layouts give them this column as parent, so Qt deletes them with it.
 */
#include "App/Settings/Views/Controls/SettingsRowText.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/Settings/Views/Controls/WrappingText.hpp"
#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

SettingsRowText::SettingsRowText(const QString& label, const std::optional<QString>& sub, QWidget* titleAccessory,
                                 QWidget* parent)
    : QWidget(parent), title_(new QLabel(label)) {
    title_->setFont(Theme::font(titleSize));
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, Theme::txPrimary());
    title_->setPalette(palette);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(lineGap);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(titleSpacing);
    titleLine->addWidget(title_, 0, Qt::AlignVCenter);
    if (titleAccessory) titleLine->addWidget(titleAccessory, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the accessory stays right after the title.
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    if (sub) {
        sub_ = new WrappingText(*sub, Theme::font(subSize), Theme::txTertiary(), subExtraLineSpacing);
        column->addWidget(sub_);
    }
}

}  // namespace lumenvale
