#include "App/Settings/Views/SettingsContentSwitch.hpp"

#include <QCoreApplication>
#include <QEvent>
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
    if (pane_ == nullptr) return;
    layout()->addWidget(pane_);
    if (!isVisible()) return;
    // Shown and laid out now, before anything paints. Left to the event loop, each nested layout asks its parent
    // one turn later, and a scrolling pane's first frames show its rows squeezed into the viewport.
    pane_->show();
    for (int pass = 0; pass < layoutPasses; ++pass) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

}  // namespace lumenvale
