#pragma once
#include <QWidget>

#include "App/Settings/SettingsSectionSelection.hpp"
#include "App/Settings/Views/SettingsPaneTable.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QLabel;

namespace lumenvale {

class LumenvaleWindowPresenter;
class SettingsContentSwitch;
class SettingsSectionGlyph;
class SettingsSidebar;

// The root of the settings window, made once at launch and kept for the process, so the selected section survives
// closing and reopening the window. 680 px wide where the screen has room, down to 600 where it has not: the
// sidebar, a divider line, and the content column with a 52 px header naming the selected section over that
// section's pane. Selected by a sidebar click or a section request (settingsSectionRequested), which never shows the
// window. GUI thread only.
class SettingsView final : public QWidget {
public:
    struct Environment {
        Executor& mainExecutor;
        NotificationCenter& notifications;
        // Finds and shows the history window for the sidebar's shortcut.
        LumenvaleWindowPresenter& presenter;
        SettingsPaneTable panes;
    };

    explicit SettingsView(Environment environment, QWidget* parent = nullptr);
    ~SettingsView() override;

    const SettingsSectionSelection& selection() const { return selection_; }
    // A sidebar click on the section `id`.
    void select(const std::string& id);
    bool hoverHistory() const;

    SettingsSidebar* sidebar() const { return sidebar_; }
    SettingsSectionGlyph* headerGlyph() const { return headerGlyph_; }
    QLabel* headerTitle() const { return headerTitle_; }
    QWidget* header() const { return header_; }
    SettingsContentSwitch* content() const { return content_; }

    static constexpr int fullWidth = 680;
    static constexpr int minimumWidth = 600;
    static constexpr int minimumContentHeight = 680;
    static constexpr int headerHeight = 52;
    static constexpr double headerTitleSize = 17;

protected:
    void showEvent(QShowEvent* event) override;
    // Escape puts the settings away, as this desktop's preference windows do; a control that uses the key took it
    // before it comes here.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Brings the header, the sidebar and the content in line with the selection.
    void apply();

    Environment environment_;
    SettingsSectionSelection selection_;
    SettingsSidebar* sidebar_;
    QWidget* header_;
    SettingsSectionGlyph* headerGlyph_;
    QLabel* headerTitle_;
    SettingsContentSwitch* content_;
    Subscription sectionRequests_;
};

}  // namespace lumenvale
