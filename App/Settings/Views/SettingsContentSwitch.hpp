#pragma once
#include <QWidget>
#include <string>

#include "App/Settings/Views/SettingsPaneTable.hpp"

namespace lumenvale {

// The settings window's content area: exactly one pane, the selected section's. Choosing another section destroys
// the pane at once, with its timers, observers and pending work (a completion reaches a pane only through the
// pane's liveness token), and builds the new section's pane from its initial state. Choosing the section already
// shown keeps its pane.
class SettingsContentSwitch final : public QWidget {
public:
    explicit SettingsContentSwitch(SettingsPaneTable panes, QWidget* parent = nullptr);

    void showSection(const std::string& sectionID);
    const std::string& sectionID() const { return sectionID_; }
    // Null for a section without a pane.
    QWidget* pane() const { return pane_; }

    // Rounds of pending layout requests handled when a pane is built: enough for the deepest pane's nesting.
    static constexpr int layoutPasses = 8;

private:
    SettingsPaneTable panes_;
    std::string sectionID_;
    QWidget* pane_ = nullptr;
    bool shown_ = false;
};

}  // namespace lumenvale
