/*
 * Shows an option as icon, name and switch, with the caller's getter as the one source of its
 * state. A click passes through the setter and then refresh(), which asks the getter again and
 * recolours icon and name to match.
 */
#include "App/Settings/Views/SubtitleToolbarVisibilityRow.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "App/Views/SwitchToggle.hpp"
#include "App/Views/SymbolIconView.hpp"
#include "App/Views/Theme.hpp"

namespace lumenvale {

SubtitleToolbarVisibilityRow::SubtitleToolbarVisibilityRow(std::string icon, const QString& label, IsOn isOn,
                                                           QWidget* parent)
    : QWidget(parent),
      isOn_(std::move(isOn)),
      icon_(new SymbolIconView(std::move(icon), iconFrame, iconSize)),
      label_(new QLabel(label)),
      toggle_(new SwitchToggle(false)) {
    label_->setFont(Theme::font(13.5));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    row->setSpacing(spacing);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    // Takes the spare width, so the switch sits at the right edge while icon and name stay
    // together on the left.
    row->addStretch(1);
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
    setMinimumHeight(minimumHeight);
    connect(toggle_, &SwitchToggle::clicked, this, [this](bool on) {
        isOn_.set(on);
        refresh();
    });
    refresh();
}

void SubtitleToolbarVisibilityRow::refresh() {
    const bool on = isOn_.get();
    {
        // Silences the switch while the stored state is put back, so the update is not taken for a
        // change.
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(on);
    }
    icon_->setColor(on ? Theme::txPrimary() : Theme::txTertiary());
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, on ? Theme::txPrimary() : Theme::txSecondary());
    label_->setPalette(palette);
}

QWidget* SubtitleToolbarVisibilityRow::icon() const { return icon_; }

QColor SubtitleToolbarVisibilityRow::iconColor() const { return icon_->color(); }

}  // namespace lumenvale
