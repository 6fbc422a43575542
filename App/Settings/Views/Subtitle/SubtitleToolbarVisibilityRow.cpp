/*
 * Draws one toolbar option as icon, name and switch, all driven by a single getter and setter
 * pair. A click writes through the setter and then calls refresh(), which reads the getter back,
 * so the row shows what is stored and not what was clicked. The notice under the name is created
 * only when first needed.
 */
#include "App/Settings/Views/Subtitle/SubtitleToolbarVisibilityRow.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/Icons/SymbolIconView.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Settings/Views/Controls/WrappingText.hpp"

namespace lumenvale {

SubtitleToolbarVisibilityRow::SubtitleToolbarVisibilityRow(std::string icon, const QString& label, IsOn isOn,
                                                           QWidget* parent)
    : QWidget(parent),
      isOn_(std::move(isOn)),
      icon_(new SymbolIconView(std::move(icon), iconFrame, iconSize)),
      label_(new QLabel(label)),
      toggle_(new SwitchToggle(false)),
      text_(new QVBoxLayout) {
    label_->setFont(Theme::font(13.5));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    row->setSpacing(spacing);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    text_->setContentsMargins(0, 0, 0, 0);
    text_->setSpacing(4);
    text_->addWidget(label_);
    row->addLayout(text_, 1);
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
    setMinimumHeight(minimumHeight);
    Accessibility::labelControls(toggle_, label);
    connect(toggle_, &SwitchToggle::clicked, this, [this](bool on) {
        isOn_.set(on);
        refresh();
    });
    // The switch was made off; this first read gives it, the icon and the name their real state.
    refresh();
}

void SubtitleToolbarVisibilityRow::refresh() {
    const bool on = isOn_.get();
    {
        // Confined to its own block, so the switch's signals are back as soon as its state is set.
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(on);
    }
    icon_->setColor(on ? Theme::txPrimary() : Theme::txTertiary());
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, on ? Theme::txPrimary() : Theme::txSecondary());
    label_->setPalette(palette);
}

void SubtitleToolbarVisibilityRow::setNotice(const QString& text) {
    // Made once and then reused: an empty text hides the existing label, and a row that never had
    // a notice stays without one.
    if (notice_ == nullptr) {
        if (text.isEmpty()) return;
        notice_ = new WrappingText(text, Theme::font(12), Theme::warning(), 2);
        text_->addWidget(notice_);
    }
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

QWidget* SubtitleToolbarVisibilityRow::icon() const { return icon_; }

QColor SubtitleToolbarVisibilityRow::iconColor() const { return icon_->color(); }

}  // namespace lumenvale
