#pragma once
#include <QFrame>
#include <QPointer>
#include <functional>

#include "App/Views/Accessibility/Accessibility.hpp"

namespace lumenvale {

// A popover drawn inside its anchor's window, under the anchor or on its leading side: a part of that window's accessible tree that a
// screen reader reads as a named dialog, not a separate popup window. Opening it moves the keyboard's focus to its
// first control, Tab and Shift+Tab stay within it, and Escape, a press elsewhere in the window or close() hides it
// and gives the focus back to the anchor. Another window showing over it (a save panel) leaves it open, so what it
// shows stays where the person looks. GUI thread only.
class InWindowPopover final : public QFrame, public AccessibleControl {
public:
    // Where it stands against its anchor: under it, centred; or before it, its trailing edge `gap` px from the
    // anchor's leading edge, centred on it vertically.
    enum class Side { below, leading };

    InWindowPopover(QWidget* anchor, const QString& name, Side side = Side::below, int gap = 6);
    ~InWindowPopover() override;

    // Shows it beside the anchor (kept inside the window) and moves the focus into it.
    void open();
    void close();
    // Opened and not closed since, whether or not its window shows.
    bool isOpen() const { return !isHidden(); }
    // Called each time it hides, however it was closed.
    void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }
    // Places it beside the anchor again after its content changed its size.
    void place();

    QAccessible::Role accessibleRole() const override { return QAccessible::Dialog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* firstFocusable() const;

    QPointer<QWidget> anchor_;
    Side side_;
    int gap_;
    std::function<void()> onClosed_;
};

}  // namespace lumenvale
