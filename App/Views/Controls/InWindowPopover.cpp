/*
 * Shows a child frame of the anchor's window and runs its focus and closing by hand. Opening
 * places it, installs a filter on the whole application and moves the focus inside; the filter
 * then watches for outside presses, Escape and window resizes. Closing goes through hide(), whose
 * event removes the filter and runs the callback. The anchor is held by a guarded pointer, so it
 * may be destroyed first.
 */
#include "App/Views/Controls/InWindowPopover.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <vector>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

namespace {

// Visibility is asked relative to the popover, so a control counts by its own state even while the
// window itself is not shown.
bool takesTabFocus(const QWidget* widget, const QWidget* within) {
    return (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled() && widget->isVisibleTo(within);
}

}  // namespace

InWindowPopover::InWindowPopover(QWidget* anchor, const QString& name, Side side, int gap)
    : QFrame(anchor->window()), anchor_(anchor), side_(side), gap_(gap) {
    setObjectName(QStringLiteral("inWindowPopover"));
    setStyleSheet(QStringLiteral("#inWindowPopover { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(Theme::bgElevated().name(QColor::HexArgb), Theme::lineStrong().name(QColor::HexArgb)));
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(name);
    hide();
}

InWindowPopover::~InWindowPopover() { qApp->removeEventFilter(this); }

void InWindowPopover::place() {
    QWidget* window = parentWidget();
    if (window == nullptr || !anchor_) return;
    adjustSize();
    // The middle of the popover is lined up with the middle of the anchor: a 40 px anchor at x 0
    // and a 200 px popover give 20 - 100 = -80, which the clamp below turns into 8.
    const QPoint wanted =
        side_ == Side::below
            ? anchor_->mapTo(window, QPoint(anchor_->width() / 2, anchor_->height() + gap_)) - QPoint(width() / 2, 0)
            : anchor_->mapTo(window, QPoint(-gap_, anchor_->height() / 2)) - QPoint(width(), height() / 2);
    // Kept inside the window, 8 px from its edges where it can be.
    const int x = std::clamp(wanted.x(), 8, std::max(8, window->width() - width() - 8));
    // The inner max keeps the upper bound from falling under the lower one, which std::clamp
    // requires. A popover taller than the window therefore starts at 0, with its top in view.
    const int y = std::clamp(wanted.y(), 0, std::max(0, window->height() - height()));
    move(x, y);
}

void InWindowPopover::open() {
    place();
    show();
    raise();
    qApp->installEventFilter(this);
    if (QWidget* first = firstFocusable()) {
        first->setFocus(Qt::PopupFocusReason);
    } else {
        setFocus(Qt::PopupFocusReason);
    }
}

void InWindowPopover::close() {
    if (isHidden()) return;
    // Read before hide(), which moves the focus away from a hidden widget. If the person had
    // already put the focus elsewhere, it stays there.
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused != nullptr && (focused == this || isAncestorOf(focused));
    hide();
    if (hadFocus && anchor_) anchor_->setFocus(Qt::PopupFocusReason);
}

void InWindowPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    qApp->removeEventFilter(this);
    if (onClosed_) onClosed_();
}

QWidget* InWindowPopover::firstFocusable() const {
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // popover and skips widgets outside it.
    for (QWidget* widget = nextInFocusChain(); widget != nullptr && widget != this; widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && takesTabFocus(widget, this)) return widget;
    }
    return nullptr;
}

// Tab goes round the popover's own controls while it is open.
bool InWindowPopover::focusNextPrevChild(bool next) {
    std::vector<QWidget*> stops;
    for (QWidget* widget = nextInFocusChain(); widget != nullptr && widget != this; widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && takesTabFocus(widget, this)) stops.push_back(widget);
    }
    if (stops.empty()) {
        // Nothing in it takes the focus now (its controls wait for an export): it keeps the focus itself, so the
        // keys still reach it and Escape closes it.
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const auto at = std::find(stops.begin(), stops.end(), QApplication::focusWidget());
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(stops.size());
    // With the focus on none of the stops, -1 makes a forward step land on the first one, and 0
    // makes a backward step wrap to the last.
    std::ptrdiff_t index = at == stops.end() ? (next ? -1 : 0) : at - stops.begin();
    // The remainder of a negative number is negative in C++, hence the added count: with 3 stops,
    // going back from 0 gives (-1 + 3) % 3 = 2.
    index = ((index + (next ? 1 : -1)) % count + count) % count;
    stops[static_cast<std::size_t>(index)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool InWindowPopover::eventFilter(QObject* watched, QEvent* event) {
    // Being on the application, the filter sees events for objects of every kind; the type check
    // must come before the cast.
    if (isHidden() || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            // A press elsewhere in the window closes it; one on the anchor is left to the anchor, which toggles it.
            // Presses in other windows (a save panel over it) leave it open.
            if (widget->window() != window() || widget == this || isAncestorOf(widget)) break;
            if (anchor_ && (widget == anchor_ || anchor_->isAncestorOf(widget))) break;
            close();
            break;
        }
        case QEvent::KeyPress: {
            auto& key = static_cast<QKeyEvent&>(*event);
            if (key.key() != Qt::Key_Escape || key.modifiers() != Qt::NoModifier) break;
            if (widget->window() != window()) break;
            // An unhandled key is offered to the focus widget's parents in turn; those outside the
            // popover are passed over here.
            if (widget != QApplication::focusWidget() && widget != this && !isAncestorOf(widget)) break;
            close();
            return true;
        }
        case QEvent::Resize:
            // The popover is placed by coordinates, not by a layout, so it must be placed again
            // when the window changes size.
            if (widget == window()) place();
            break;
        default: break;
    }
    return false;
}

}  // namespace lumenvale
