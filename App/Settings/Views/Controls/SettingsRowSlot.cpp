#include "App/Settings/Views/Controls/SettingsRowSlot.hpp"

#include <QVBoxLayout>

namespace lumenvale {

SettingsRowSlot::SettingsRowSlot(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void SettingsRowSlot::showRow(const std::string& key, const std::function<QWidget*()>& make) {
    if (row_ != nullptr && key == key_) return;
    key_ = key;
    if (row_ != nullptr) {
        // Later: the old row may be the one whose signal asked for this change.
        row_->hide();
        row_->setParent(nullptr);
        row_->deleteLater();
    }
    row_ = make();
    layout()->addWidget(row_);
}

}  // namespace lumenvale
