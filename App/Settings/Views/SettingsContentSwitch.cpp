#include "App/Settings/Views/SettingsContentSwitch.hpp"

#include <QVBoxLayout>

namespace lumenvale {

SettingsContentSwitch::SettingsContentSwitch(SettingsPaneTable panes, QWidget* parent)
    : QWidget(parent), panes_(std::move(panes)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void SettingsContentSwitch::showSection(const std::string& sectionID) {
    if (shown_ && sectionID == sectionID_) return;
    shown_ = true;
    sectionID_ = sectionID;
    // Deleted now rather than later: a timer or a queued completion of the old pane must find it gone.
    delete pane_;
    pane_ = nullptr;
    if (const auto row = panes_.find(sectionID); row != panes_.end() && row->second) pane_ = row->second();
    if (pane_ != nullptr) layout()->addWidget(pane_);
}

}  // namespace lumenvale
