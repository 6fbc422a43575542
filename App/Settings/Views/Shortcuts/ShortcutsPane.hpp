#pragma once
#include <QScrollArea>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

class AppSettings;
class Executor;
class KeyboardLayout;
class LumenvaleEventHook;
class PushButton;
class ShortcutRow;

// The settings window's "shortcuts" section: the nine in-app shortcuts, each with its fixed modifiers and a key the
// user records by clicking the row and pressing it, then the reset of all nine. Showing the pane, and every change
// of the settings, writes back fixed parts that differ.
class ShortcutsPane final : public QScrollArea {
public:
    struct Environment {
        AppSettings& settings;
        // Where a recording row installs its key-down monitor.
        LumenvaleEventHook& eventHook;
        // The GUI executor: the rows refresh there after every settings change.
        Executor& mainExecutor;
        // Names the keys; null names only the fixed keys.
        std::unique_ptr<KeyboardLayout> keyboardLayout;
    };

    explicit ShortcutsPane(Environment environment, QWidget* parent = nullptr);
    ~ShortcutsPane() override;

    // The one row that records, none when none does.
    const std::optional<std::string>& recordingRowId() const { return recordingRowId_; }
    void setRecordingRowId(std::optional<std::string> rowId);

    AppSettings& settings() const { return environment_.settings; }
    LumenvaleEventHook& eventHook() const { return environment_.eventHook; }
    const KeyboardLayout* keyboardLayout() const { return environment_.keyboardLayout.get(); }
    const std::vector<ShortcutRow*>& rows() const { return rows_; }
    PushButton* resetButton() const { return reset_; }

    // Writes back deviating fixed parts and redraws every row.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Environment environment_;
    std::optional<std::string> recordingRowId_;
    std::vector<ShortcutRow*> rows_;
    PushButton* reset_ = nullptr;
    Subscription settingsWillChange_;
};

}  // namespace lumenvale
