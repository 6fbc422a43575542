#include "App/Views/Accessibility/AccessibilityMenu.hpp"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QObject>
#include <QProxyStyle>
#include <algorithm>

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

// Moves the current entry of a combo box's open list by the arrows without skipping the disabled ones, as Qt's views
// do. The list's own handling of Return leaves a disabled entry unpicked.
class ListStopsOnEveryEntry final : public QObject {
public:
    ListStopsOnEveryEntry(QComboBox& box, QObject* parent) : QObject(parent), box_(box) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        QAbstractItemView* list = box_.view();
        const int rows = box_.count();
        if (list == nullptr || list->selectionModel() == nullptr || rows == 0) return false;
        const int now = list->currentIndex().isValid() ? list->currentIndex().row() : box_.currentIndex();
        const int page = std::max(1, list->viewport()->height() / std::max(1, list->sizeHintForRow(0)));
        int target = 0;
        switch (key.key()) {
            case Qt::Key_Up: target = now - 1; break;
            case Qt::Key_Down: target = now + 1; break;
            case Qt::Key_PageUp: target = now - page; break;
            case Qt::Key_PageDown: target = now + page; break;
            case Qt::Key_Home: target = 0; break;
            case Qt::Key_End: target = rows - 1; break;
            default: return false;
        }
        const int row = shownRow(std::clamp(target, 0, rows - 1), target > now ? 1 : -1);
        if (row < 0) return true;
        const QModelIndex entry = box_.model()->index(row, box_.modelColumn(), box_.rootModelIndex());
        // The selection model sets a disabled entry current, which the view's own setter refuses.
        list->selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);
        list->scrollTo(entry);
        return true;
    }

private:
    // The nearest row at or after `row` in `direction` that the list shows, else before it; -1 for none.
    int shownRow(int row, int direction) const {
        const auto* rows = qobject_cast<const QListView*>(box_.view());
        const auto hidden = [&](int at) { return rows != nullptr && rows->isRowHidden(at); };
        for (int at = row; at >= 0 && at < box_.count(); at += direction) {
            if (!hidden(at)) return at;
        }
        for (int at = row; at >= 0 && at < box_.count(); at -= direction) {
            if (!hidden(at)) return at;
        }
        return -1;
    }

    QComboBox& box_;
};

}  // namespace

void Accessibility::readEveryItem(QComboBox& box) {
    if (box.view() != nullptr) box.view()->installEventFilter(new ListStopsOnEveryEntry(box, &box));
}

void Accessibility::readEveryItem(QMenu& menu) {
    // Owned by the menu: a proxy style takes ownership of the style it wraps, so each menu has its own.
    auto* style = new DisabledItemsReachedStyle;
    style->setParent(&menu);
    menu.setStyle(style);
    menu.installEventFilter(new MenuOpensOnItem(&menu));
}

}  // namespace lumenvale
