#include "App/Views/Accessibility/AccessibilityMenu.hpp"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QObject>
#include <QProxyStyle>

namespace lumenvale {

namespace {

// The application's style, except that a menu's disabled items take the arrows' highlight.
class DisabledItemsReachedStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_Menu_AllowActiveAndDisabled) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QAction* openingItem(const QMenu& menu) {
    QAction* first = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        if (action->isChecked()) return action;
        if (first == nullptr) first = action;
    }
    return first;
}

class MenuOpensOnItem final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* menu = static_cast<QMenu*>(watched);
            // Opened by a hovering mouse over an item, the menu keeps that one.
            if (menu->activeAction() == nullptr) {
                if (QAction* item = openingItem(*menu)) menu->setActiveAction(item);
            }
        }
        return false;
    }
};

}  // namespace

void Accessibility::readEveryItem(QMenu& menu) {
    // Owned by the menu: a proxy style takes ownership of the style it wraps, so each menu has its own.
    auto* style = new DisabledItemsReachedStyle;
    style->setParent(&menu);
    menu.setStyle(style);
    menu.installEventFilter(new MenuOpensOnItem(&menu));
}

}  // namespace lumenvale
