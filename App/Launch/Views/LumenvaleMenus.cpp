/*
 * Turns menu descriptions into Qt menus and routes what the user picks. Every item goes through
 * makeAction(), which connects it either to the focused widget, for cut, copy, paste and select
 * all, or to the dispatch function given at construction. Only the main menu may register
 * shortcuts; fill() just shows the keys. The actions that own a key are collected while the bar is
 * built, and addShortcutsTo() then attaches them to each window, so the bar has to be built first.
 */
#include "App/Launch/Views/LumenvaleMenus.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "App/Launch/Menus/LumenvaleMainMenuBuilder.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

namespace {

// Null marks a command that is not an edit command, and the callers branch on that. The
// parentheses belong to the signature that indexOfMethod() looks up.
const char* lumenvaleMenusEditSlot(LumenvaleMenuAction action) {
    switch (action) {
        case LumenvaleMenuAction::cut: return "cut()";
        case LumenvaleMenuAction::copy: return "copy()";
        case LumenvaleMenuAction::paste: return "paste()";
        case LumenvaleMenuAction::selectAll: return "selectAll()";
        default: return nullptr;
    }
}

}  // namespace

LumenvaleMenus::LumenvaleMenus(Dispatch dispatch) : dispatch_(std::move(dispatch)) {}

LumenvaleMenus::~LumenvaleMenus() = default;

QKeySequence LumenvaleMenus::keySequence(const std::string& key) {
    if (key.empty()) return {};
    // "c" becomes Ctrl+C; a key without case, such as a comma, stays as it is.
    return QKeySequence(QStringLiteral("Ctrl+") + qt(key).toUpper());
}

bool LumenvaleMenus::focusedWidgetResponds(LumenvaleMenuAction action) {
    const char* slot = lumenvaleMenusEditSlot(action);
    const QWidget* focus = QApplication::focusWidget();
    if (slot == nullptr || focus == nullptr) return false;
    // Finds inherited slots too, so a subclass of a Qt text field counts. It tells only that the
    // slot exists, not that there is a selection to copy.
    return focus->metaObject()->indexOfMethod(slot) >= 0;
}

void LumenvaleMenus::performOnFocusedWidget(LumenvaleMenuAction action) {
    // Asked again at the moment of use, since the focus may have moved since the action was last
    // enabled; it also rules out a null widget and a null slot below.
    if (!focusedWidgetResponds(action)) return;
    QByteArray name(lumenvaleMenusEditSlot(action));
    // invokeMethod() wants the bare name, so "copy()" is cut to "copy".
    name.chop(2);
    QMetaObject::invokeMethod(QApplication::focusWidget(), name.constData());
}

QAction* LumenvaleMenus::makeAction(const LumenvaleMenuItem& item, QMenu& menu, bool mayOwnKey) {
    if (item.isSeparator) return menu.addSeparator();
    auto* action = new QAction(qt(item.title), &menu);
    action->setEnabled(item.enabled && item.action != LumenvaleMenuAction::none);
    const QKeySequence key = keySequence(item.key);
    if (!key.isEmpty()) {
        // The first item to claim a key keeps it. Two enabled actions with the same shortcut in
        // one window would be ambiguous to Qt, and neither would trigger.
        const bool owned = std::find(ownedKeys_.begin(), ownedKeys_.end(), key) != ownedKeys_.end();
        if (mayOwnKey && !owned) {
            action->setShortcut(key);
            ownedKeys_.push_back(key);
            shortcutOwners_.push_back(action);
        } else {
            // Shown beside the title, not registered: the key already has its owner.
            action->setText(action->text() + QLatin1Char('\t') + key.toString(QKeySequence::NativeText));
        }
    }
    if (lumenvaleMenusEditSlot(item.action) != nullptr) editActions_.emplace_back(action, item.action);
    if (item.action != LumenvaleMenuAction::none) {
        // Copied out because the item belongs to the caller's list, while the connection lives as
        // long as the action.
        const LumenvaleMenuAction command = item.action;
        const std::optional<int> tag = item.tag;
        QObject::connect(action, &QAction::triggered, action, [this, command, tag] {
            if (lumenvaleMenusEditSlot(command) != nullptr) {
                performOnFocusedWidget(command);
            } else if (dispatch_) {
                dispatch_(command, tag);
            }
        });
    }
    menu.addAction(action);
    return action;
}

void LumenvaleMenus::refreshEditActions() {
    for (const auto& [action, command] : editActions_) action->setEnabled(focusedWidgetResponds(command));
}

void LumenvaleMenus::fill(QMenu& menu, const std::vector<LumenvaleMenuItem>& items) {
    for (const LumenvaleMenuItem& item : items) makeAction(item, menu, false);
}

QMenuBar& LumenvaleMenus::buildMainMenu() {
    // Built once; a second build would find its keys already owned.
    if (menuBar_ != nullptr) return *menuBar_;
    menuBar_ = std::make_unique<QMenuBar>();
    for (const LumenvaleMenuItem& top : LumenvaleMainMenuBuilder::mainMenu()) {
        // The application menu has no title of its own; the bar shows the application's name there.
        const QString title = top.title.empty() ? QStringLiteral("Lumenvale") : qt(top.title);
        QMenu* menu = menuBar_->addMenu(title);
        for (const LumenvaleMenuItem& item : top.submenu) makeAction(item, *menu, true);
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this] { refreshEditActions(); });
    }
    // Edit keys follow the focused widget, so Ctrl+C in a caption row stays the caption shortcut's.
    QObject::connect(qApp, &QApplication::focusChanged, menuBar_.get(), [this] { refreshEditActions(); });
    // Until now the edit actions carry the enabled state of their descriptions, not that of the
    // focused widget.
    refreshEditActions();
    return *menuBar_;
}

void LumenvaleMenus::addShortcutsTo(QWidget& window) {
    // A deleted window's entry reads as null, so a new window at the same address is not mistaken
    // for it.
    const auto known = std::find(windowsWithShortcuts_.begin(), windowsWithShortcuts_.end(), &window);
    if (known != windowsWithShortcuts_.end()) return;
    std::erase_if(windowsWithShortcuts_, [](const QPointer<QWidget>& held) { return held.isNull(); });
    windowsWithShortcuts_.emplace_back(&window);
    for (QAction* action : shortcutOwners_) window.addAction(action);
}

}  // namespace lumenvale
