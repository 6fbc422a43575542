#pragma once
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "App/Look/LucideIconKind.hpp"
#include "App/Preferences/ShortcutFixedPart.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Application/LumenvaleEventHook.hpp"

class QLabel;

namespace lumenvale {

class AppSettings;
class KeyCapView;
class KeyboardLayout;
class ShortcutsPane;

// One shortcut of the shortcuts pane: its icon and label, the fixed modifier caps and the key cap. A click starts
// recording the next key press (a row with a fixed key never records); the pane's recordingRowId says which row
// records, so at most one does. While recording the row owns a key-down monitor on the application. Tab reaches
// every row, and Space or Return on it does what a click does; a screen reader reads it as a button named by its
// label and its keys.
class ShortcutRow final : public QWidget, public AccessibleControl {
public:
    struct Look {
        QString label;
        std::optional<std::string> icon;
        std::optional<LucideIconKind> lucideIcon;
    };

    ShortcutRow(const ShortcutFixedPart& part, Look look, ShortcutsPane& pane, QWidget* parent = nullptr);
    ~ShortcutRow() override;

    const std::string& rowId() const { return rowId_; }
    bool isRecording() const;
    bool hasMonitor() const { return eventMonitor_.has_value(); }
    bool hasModifiers() const;
    const ShortcutFixedPart& fixedPart() const { return part_; }

    // The row was clicked.
    void tap();
    // The pane's recordingRowId changed to `recordingRowId`.
    void recordingRowIdChanged(const std::optional<std::string>& recordingRowId);
    // Writes back the fixed modifiers (and key) where the stored ones differ.
    void imposeFixedParts();
    // Shows the stored key (or "..." while recording) and the colours of the current state.
    void refresh();

    QLabel* label() const { return label_; }
    KeyCapView* keyCap() const { return keyCap_; }
    const std::vector<KeyCapView*>& modifierCaps() const { return modifierCaps_; }
    QLabel* plus() const { return plus_; }

    static constexpr int spacing = 12;
    static constexpr int keySpacing = 6;
    static constexpr int modifierSpacing = 3;
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 8;
    static constexpr int minimumHeight = 52;
    static constexpr int iconSide = 24;
    static constexpr double labelSize = 13.5;
    static constexpr std::uint16_t escapeKeyCode = 53;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    std::optional<QString> accessibleName() const override;
    bool hasAccessiblePress() const override { return true; }
    void accessiblePress() override { tap(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void startRecording();
    void stopRecording();
    void keyDown(const QKeyEvent& event);
    QString keyCapText() const;
    QString spokenName() const;

    const ShortcutFixedPart& part_;
    std::string rowId_;
    ShortcutsPane& pane_;
    QWidget* icon_ = nullptr;
    QLabel* label_ = nullptr;
    std::vector<KeyCapView*> modifierCaps_;
    QLabel* plus_ = nullptr;
    KeyCapView* keyCap_ = nullptr;
    bool hover_ = false;
    QString spoken_;
    std::optional<LumenvaleEventHook::MonitorToken> eventMonitor_;
};

}  // namespace lumenvale
