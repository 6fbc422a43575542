#pragma once
#include <QAccessible>
#include <QAccessibleInterface>
#include <QObject>
#include <QString>
#include <QWidget>
#include <string>
#include <typeinfo>
#include <vector>

namespace lumenvale::testing {

// A control as a screen reader finds it in a widget's accessibility tree.
struct AccessibleControlFound {
    QAccessible::Role role;
    QString name;
    // What it is, for a failure message: the widget's class (or its owner's, for a painted row), role and place.
    std::string what;
};

inline bool isAccessibleControlRole(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::Slider:
        case QAccessible::SpinBox:
        case QAccessible::ListItem:
        case QAccessible::PageTab:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::Link:
        case QAccessible::Cell:
        case QAccessible::TreeItem:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown: return true;
        default: return false;
    }
}

// Every control below `root` (through the accessibility tree, as a screen reader walks it) that is not hidden.
inline void collectAccessibleControls(QAccessibleInterface* node, const std::string& owner,
                                      std::vector<AccessibleControlFound>& found, int depth = 0) {
    if (node == nullptr || depth > 80) return;
    const QAccessible::State state = node->state();
    if (state.invisible) return;
    std::string what = owner;
    if (QObject* object = node->object()) what = typeid(*object).name();
    if (isAccessibleControlRole(node->role())) {
        const QRect at = node->rect();
        found.push_back({node->role(), node->text(QAccessible::Name).trimmed(),
                         what + " role " + std::to_string(static_cast<int>(node->role())) + " at " +
                             std::to_string(at.x()) + "," + std::to_string(at.y()) + " " +
                             std::to_string(at.width()) + "x" + std::to_string(at.height())});
    }
    for (int index = 0; index < node->childCount(); ++index) {
        collectAccessibleControls(node->child(index), what, found, depth + 1);
    }
}

inline std::vector<AccessibleControlFound> accessibleControls(QWidget& root) {
    std::vector<AccessibleControlFound> found;
    collectAccessibleControls(QAccessible::queryAccessibleInterface(&root), typeid(root).name(), found);
    return found;
}

// The controls below `root` a screen reader would announce without a name, one a line.
inline std::string unnamedAccessibleControls(QWidget& root) {
    std::string unnamed;
    for (const auto& control : accessibleControls(root)) {
        if (control.name.isEmpty()) unnamed += control.what + "\n";
    }
    return unnamed;
}

// The messages announced in `window` for a screen reader to speak (Accessibility::announce): the names of the
// notifications in its status bar, in the order of the notices (announcement order until they wrap round).
inline std::vector<QString> announcedNotices(QWidget* window) {
    std::vector<QString> names;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    for (int index = 0; root != nullptr && index < root->childCount(); ++index) {
        QAccessibleInterface* board = root->child(index);
        if (board == nullptr || board->role() != QAccessible::StatusBar) continue;
        for (int notice = 0; notice < board->childCount(); ++notice) {
            QAccessibleInterface* child = board->child(notice);
            if (child != nullptr && child->role() == QAccessible::Notification &&
                !child->text(QAccessible::Name).isEmpty())
                names.push_back(child->text(QAccessible::Name));
        }
    }
    return names;
}

}  // namespace lumenvale::testing
