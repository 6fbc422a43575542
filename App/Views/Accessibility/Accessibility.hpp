#pragma once
#include <QAccessible>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

class QWidget;

namespace lumenvale {

// What a painted control of the kit tells a screen reader about itself. A widget that derives from it gets an
// accessible interface with this role (and a value or a text where it has one) once Accessibility::install ran;
// its name comes from QWidget::accessibleName as for any widget.
class AccessibleControl {
public:
    virtual ~AccessibleControl() = default;

    virtual QAccessible::Role accessibleRole() const = 0;
    // A name that follows what the control shows (a running clock): read afresh at each question, without telling
    // a screen reader of every change (Accessibility::nameChanged tells it of the changes that matter). Null: the
    // widget's accessible name.
    virtual std::optional<QString> accessibleName() const { return std::nullopt; }
    // Extra states: checked, selected, …
    virtual void addAccessibleStates(QAccessible::State&) const {}

    // A control with a value (a slider): its range, value and step; a new value is set as the keys would set it.
    struct Range {
        double value = 0;
        double minimum = 0;
        double maximum = 1;
        double step = 0;
    };
    virtual std::optional<Range> accessibleRange() const { return std::nullopt; }
    // The value as the screen shows it ("0:53 / 4:17", "不自动结束"); null: the number.
    virtual std::optional<QString> accessibleValueText() const { return std::nullopt; }
    virtual void setAccessibleValue(double) {}

    // A view that paints text (the captions): the text a screen reader reads; null when it shows no text.
    virtual std::optional<QString> accessibleText() const { return std::nullopt; }
    // Where a reader's caret stands in that text, and a move of it asked for by the reader.
    virtual int accessibleCaret() const { return 0; }
    virtual void setAccessibleCaret(int) {}

    // A painted list or picker exposes its rows or segments as children of its own: their count, each one's name,
    // role, rectangle (in the control's coordinates) and states, and what pressing one does.
    struct Item {
        QString name;
        QAccessible::Role role = QAccessible::ListItem;
        QRect rect;
        bool selected = false;
        bool checkable = false;
        bool checked = false;
        // The row the keyboard moved to in a list that has the focus.
        bool focused = false;
    };
    virtual int accessibleItemCount() const { return 0; }
    virtual Item accessibleItem(int) const { return {}; }
    virtual void pressAccessibleItem(int) {}
    // The buttons painted inside an item (a row's 掌握, 收藏, …), left to right: a screen reader finds each as a
    // push button, a child of its item, named by what it does, and presses it through its action.
    struct ItemButton {
        QString name;
        QRect rect;  // in the control's coordinates
        bool enabled = true;
        // A button that toggles (收藏): whether it is on.
        bool checkable = false;
        bool checked = false;
        // The button the keys moved to in a list that has the focus.
        bool focused = false;
    };
    virtual std::vector<ItemButton> accessibleItemButtons(int) const { return {}; }
    virtual void pressAccessibleItemButton(int, int) {}

    // What the control's default action (Space, Return, a screen reader's "press") does; nothing by default.
    virtual void accessiblePress() {}
    virtual bool hasAccessiblePress() const { return false; }
};

namespace Accessibility {

// Once per process, after the application object exists: the interfaces of the kit's painted controls, a name
// from the tooltip for every control that shows no text of its own, Return acting like Space on a focused button,
// and the ring that shows which control the keyboard reaches (KeyboardFocusRing).
void install();

// Names a control, with an optional longer description. Empty texts leave what was there. A focused control that
// changes its name (播放 turning into 暂停) has a screen reader speak the new one.
void name(QWidget* control, const QString& name, const QString& description = {});

// The name a control of the kit is read out with: its accessible name, else its text (buttons, labels), else its
// tooltip. Empty when it has none of them.
QString nameOf(const QWidget* control);

// Tells a screen reader that the states set in `changed` (selected, checked, …) changed on `control`.
void stateChanged(QWidget* control, const QAccessible::State& changed);

// Tells a screen reader that the keyboard moved to item `item` of a painted list (AccessibleControl's items).
void itemFocused(QWidget* control, int item);

// Tells a screen reader that the keyboard is on item `item` once the control's own focus has been told: called as a
// painted picker takes the focus, so the reader speaks the selected item rather than the picker alone.
void itemFocusedAfterControl(QWidget* control, int item);

// Tells a screen reader that the states set in `changed` changed on item `item` of a painted control.
void itemStateChanged(QWidget* control, int item, const QAccessible::State& changed);

// Tells a screen reader that a control's value changed (a slider moved).
void valueChanged(QWidget* control, double value);

// While `control` has the focus, has a screen reader say its name with `shown`, the value as the control shows it
// ("不透明度 80%"): Qt's bridge hands a reader a slider's bare number, and a combo box's new choice not at all.
void sayValue(QWidget* control, const QString& shown);

// Tells a screen reader of the item the keys reached inside item `item` of a painted list: its painted button
// `button` (AccessibleControl::accessibleItemButtons).
void itemButtonFocused(QWidget* control, int item, int button);

// Names every control in `area` (itself included) that shows no text and has no name of its own with `label`, the
// visible title beside it, and `description`: the switch, slider or picker of a settings row.
void labelControls(QWidget* area, const QString& label, const QString& description = {});

// Tells a screen reader that a control's name changed (a button whose label now says something else): it speaks the
// new name while the control has the focus.
void nameChanged(QWidget* control);

// Tells a screen reader that the caret of the text `view` exposes moved to `position`.
void caretMoved(QWidget* view, int position);

// Has a screen reader speak `message` once, as a notice of the window `inWindow` belongs to: a caption sentence, a
// session started. Readers speak such a notice whichever window is active, after what they are saying.
void announce(QWidget* inWindow, const QString& message);


}  // namespace Accessibility

}  // namespace lumenvale
