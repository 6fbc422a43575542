#include "App/Settings/Views/Controls/SettingsRowSlot.hpp"

#include <QVBoxLayout>
#include <vector>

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
    // A row made later (on a refresh) would join the end of the window's Tab order, after controls shown below it:
    // its controls go where the slot stands, after the control before it (Qt orders no widget that takes no focus,
    // as the slot itself).
    QWidget* before = previousInFocusChain();
    while (before != this && ((before->focusPolicy() & Qt::TabFocus) == 0 || isAncestorOf(before)))
        before = before->previousInFocusChain();
    if (before == this) return;
    std::vector<QWidget*> controls{row_};
    for (QWidget* child : row_->findChildren<QWidget*>()) controls.push_back(child);
    for (QWidget* control : controls) {
        if ((control->focusPolicy() & Qt::TabFocus) == 0) continue;
        QWidget::setTabOrder(before, control);
        before = control;
    }
}

}  // namespace lumenvale
