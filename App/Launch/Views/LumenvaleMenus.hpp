#pragma once
#include <QKeySequence>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "App/Launch/Menus/LumenvaleMenuItem.hpp"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace lumenvale {

// Renders the menu models into Qt menus. The main menu lives in a parentless menu bar (desktops with a global
// menu show it); its actions with keys are also added to the application's windows, so the keys work in each.
// A key belongs to the first item that names it: Qt fires neither of two equal shortcuts, so later items only
// show the key. GUI thread only.
class LumenvaleMenus {
public:
    using Dispatch = std::function<void(LumenvaleMenuAction action, std::optional<int> tag)>;

    explicit LumenvaleMenus(Dispatch dispatch);
    ~LumenvaleMenus();
    LumenvaleMenus(const LumenvaleMenus&) = delete;
    LumenvaleMenus& operator=(const LumenvaleMenus&) = delete;

    // Builds the main menu once; later calls return the same bar.
    QMenuBar& buildMainMenu();
    // Fills `menu` with items whose keys are only shown (the status menu).
    void fill(QMenu& menu, const std::vector<LumenvaleMenuItem>& items);
    // Adds the main menu's key owners to `window`; a window that has them already is left as it is.
    void addShortcutsTo(QWidget& window);
    // The main menu's actions that own a key, in menu order.
    const std::vector<QAction*>& shortcutOwners() const { return shortcutOwners_; }

    // Ctrl plus the key: Ctrl stands for the command key here.
    static QKeySequence keySequence(const std::string& key);
    // The edit items act on the focused widget and are enabled when it has the command.
    static bool focusedWidgetResponds(LumenvaleMenuAction action);
    static void performOnFocusedWidget(LumenvaleMenuAction action);

private:
    QAction* makeAction(const LumenvaleMenuItem& item, QMenu& menu, bool mayOwnKey);
    void refreshEditActions();

    Dispatch dispatch_;
    std::unique_ptr<QMenuBar> menuBar_;
    std::vector<QAction*> shortcutOwners_;
    std::vector<std::pair<QAction*, LumenvaleMenuAction>> editActions_;
    std::vector<QKeySequence> ownedKeys_;
    std::vector<QPointer<QWidget>> windowsWithShortcuts_;
};

}  // namespace lumenvale
