#include "App/Views/Accessibility/Accessibility.hpp"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "App/Views/Accessibility/AccessibilityQuietly.hpp"
#include "App/Views/Accessibility/KeyboardFocusRing.hpp"

namespace lumenvale {

namespace {

// `lead`, then `rest` after a comma when there is one.
QString withLead(const QString& lead, const QString& rest) {
    if (lead.isEmpty()) return rest;
    return rest.isEmpty() ? lead : lead + QStringLiteral("，") + rest;
}

// What a painted part of a kit control (a row, a segment, a row's button) shares: no object of its own, the
// control's window, a press as its action.
class KitPaintedPartAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    KitPaintedPartAccessible(QWidget* widget, AccessibleControl& control) : widget_(widget), control_(control) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    // A rectangle of the control's on the screen.
    QRect onScreen(const QRect& local) const { return QRect(widget_->mapToGlobal(local.topLeft()), local.size()); }

    QPointer<QWidget> widget_;
    AccessibleControl& control_;
};

// A button painted inside a row of a painted list: a child of the row's interface.
class KitItemButtonAccessible final : public KitPaintedPartAccessible {
public:
    KitItemButtonAccessible(QWidget* widget, AccessibleControl& control, QAccessibleInterface* item, int index,
                            int button)
        : KitPaintedPartAccessible(widget, control), item_(item), index_(index), button_(button) {}

    bool isValid() const override {
        return widget_ && index_ < control_.accessibleItemCount() &&
               button_ < static_cast<int>(control_.accessibleItemButtons(index_).size());
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return item_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid() ? button().name : QString();
    }
    QRect rect() const override { return isValid() ? onScreen(button().rect) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.invisible = !widget_->isVisible();
        state.offscreen = !widget_->visibleRegion().intersects(button().rect);
        state.disabled = !widget_->isEnabled() || !button().enabled;
        state.focusable = true;
        state.focused = button().focused;
        state.checkable = button().checkable;
        state.checked = button().checked;
        return state;
    }

    QStringList actionNames() const override {
        return isValid() && button().enabled ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && isValid() && button().enabled)
            control_.pressAccessibleItemButton(index_, button_);
    }

private:
    AccessibleControl::ItemButton button() const {
        return control_.accessibleItemButtons(index_)[static_cast<std::size_t>(button_)];
    }

    QAccessibleInterface* item_;
    int index_;
    int button_;
};

// One row or segment of a painted control: a child without an object of its own, with its painted buttons as
// children.
class KitItemAccessible final : public KitPaintedPartAccessible {
public:
    KitItemAccessible(QWidget* widget, AccessibleControl& control, int index)
        : KitPaintedPartAccessible(widget, control), index_(index) {}
    ~KitItemAccessible() override {
        for (const QAccessible::Id id : buttons_) QAccessible::deleteAccessibleInterface(id);
    }

    bool isValid() const override { return widget_ && index_ < control_.accessibleItemCount(); }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int index = 0; index < childCount(); ++index) {
            QAccessibleInterface* button = child(index);
            if (button != nullptr && button->rect().contains(x, y)) return button;
        }
        return nullptr;
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(widget_.data()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        while (static_cast<int>(buttons_.size()) <= index) {
            auto* made = new KitItemButtonAccessible(widget_, control_, const_cast<KitItemAccessible*>(this), index_,
                                                     static_cast<int>(buttons_.size()));
            buttons_.push_back(QAccessible::registerAccessibleInterface(made));
        }
        return QAccessible::accessibleInterface(buttons_[static_cast<std::size_t>(index)]);
    }
    int childCount() const override {
        return isValid() ? static_cast<int>(control_.accessibleItemButtons(index_).size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t index = 0; index < buttons_.size(); ++index) {
            if (QAccessible::accessibleInterface(buttons_[index]) == child) return static_cast<int>(index);
        }
        return -1;
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name && isValid() ? item().name : QString();
    }
    QRect rect() const override { return isValid() ? onScreen(item().rect) : QRect(); }
    QAccessible::Role role() const override { return isValid() ? item().role : QAccessible::NoRole; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const AccessibleControl::Item shown = item();
        state.selectable = true;
        state.selected = shown.selected;
        state.checkable = shown.checkable;
        state.checked = shown.checked;
        state.focusable = true;
        state.focused = shown.focused;
        // A row scrolled out of sight is off screen; a hidden control hides its rows.
        state.invisible = !widget_->isVisible();
        state.offscreen = !widget_->visibleRegion().intersects(shown.rect);
        state.disabled = !widget_->isEnabled();
        return state;
    }

    QStringList actionNames() const override { return isValid() ? QStringList{pressAction()} : QStringList{}; }
    void doAction(const QString& action) override {
        if (isValid() && action == pressAction()) control_.pressAccessibleItem(index_);
    }

private:
    AccessibleControl::Item item() const { return control_.accessibleItem(index_); }

    int index_;
    mutable std::vector<QAccessible::Id> buttons_;
};

// The interface of a kit control painted by hand: the role, states, value, text and press it declares.
class KitAccessible final : public QAccessibleWidget,
                            public QAccessibleValueInterface,
                            public QAccessibleTextInterface {
public:
    KitAccessible(QWidget* widget, AccessibleControl& control)
        : QAccessibleWidget(widget, control.accessibleRole()), control_(control) {}
    ~KitAccessible() override {
        for (const QAccessible::Id id : items_) QAccessible::deleteAccessibleInterface(id);
    }

    // The child widgets come first, then the items.
    int childCount() const override { return QAccessibleWidget::childCount() + control_.accessibleItemCount(); }
    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets) return QAccessibleWidget::child(index);
        const int item = index - widgets;
        if (item >= control_.accessibleItemCount()) return nullptr;
        while (static_cast<int>(items_.size()) <= item) {
            auto* made = new KitItemAccessible(widget(), control_, static_cast<int>(items_.size()));
            items_.push_back(QAccessible::registerAccessibleInterface(made));
        }
        return QAccessible::accessibleInterface(items_[static_cast<std::size_t>(item)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t index = 0; index < items_.size(); ++index) {
            if (QAccessible::accessibleInterface(items_[index]) == child)
                return QAccessibleWidget::childCount() + static_cast<int>(index);
        }
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        if (QAccessibleInterface* widgetChild = QAccessibleWidget::childAt(x, y)) return widgetChild;
        const int widgets = QAccessibleWidget::childCount();
        for (int index = 0; index < control_.accessibleItemCount(); ++index) {
            QAccessibleInterface* item = child(widgets + index);
            if (item != nullptr && item->rect().contains(x, y)) return item;
        }
        return nullptr;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        control_.addAccessibleStates(state);
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            if (auto shown = control_.accessibleName()) return *shown;
        }
        QString text = QAccessibleWidget::text(kind);
        // A painted button shows its title itself: that is its name, as for any button.
        if (kind == QAccessible::Name && text.isEmpty()) text = Accessibility::nameOf(widget());
        if (kind == QAccessible::Value) {
            if (auto shown = control_.accessibleValueText()) return *shown;
            if (const auto range = control_.accessibleRange()) return QString::number(range->value);
        }
        // Qt's bridge hands a reader a slider's value as a bare number: the value as shown leads its description.
        if (kind == QAccessible::Description && control_.accessibleRange()) {
            if (auto shown = control_.accessibleValueText()) return withLead(*shown, text);
        }
        return text;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && control_.accessibleRange())
            return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::TextInterface && control_.accessibleText())
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (control_.hasAccessiblePress()) names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && control_.hasAccessiblePress()) {
            control_.accessiblePress();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    // Value.
    QVariant currentValue() const override { return range().value; }
    void setCurrentValue(const QVariant& value) override { control_.setAccessibleValue(value.toDouble()); }
    QVariant maximumValue() const override { return range().maximum; }
    QVariant minimumValue() const override { return range().minimum; }
    QVariant minimumStepSize() const override { return range().step; }

    // Text: read only, without a selection; the caret is the control's.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return std::clamp(control_.accessibleCaret(), 0, characterCount()); }
    void setCursorPosition(int position) override {
        control_.setAccessibleCaret(std::clamp(position, 0, characterCount()));
    }
    QString text(int startOffset, int endOffset) const override {
        const QString all = shownText();
        if (endOffset < 0 || endOffset > all.size()) endOffset = static_cast<int>(all.size());
        startOffset = std::clamp(startOffset, 0, endOffset);
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shownText().size()); }
    QRect characterRect(int) const override { return rect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    static QString pressAction() { return QAccessibleActionInterface::pressAction(); }
    AccessibleControl::Range range() const { return control_.accessibleRange().value_or(AccessibleControl::Range{}); }
    QString shownText() const { return control_.accessibleText().value_or(QString()); }

    AccessibleControl& control_;
    mutable std::vector<QAccessible::Id> items_;
};

// A combo box read by its own name (the row's title) with the choice as its value: Qt's own interface names it by
// the shown choice on this desktop, so a reader heard "24" and not what it sets.
class KitComboBoxAccessible final : public QAccessibleWidget {
public:
    explicit KitComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {
        addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
    }

    QString text(QAccessible::Text kind) const override {
        const QString shown =
            box()->isEditable() && box()->lineEdit() != nullptr ? box()->lineEdit()->text() : box()->currentText();
        if (kind == QAccessible::Value) return shown;
        const QString own = QAccessibleWidget::text(kind);
        // Qt's bridge drops a combo box's value: the choice leads its description, so a reader says it on arrival.
        if (kind == QAccessible::Description && !QAccessibleWidget::text(QAccessible::Name).isEmpty())
            return withLead(shown, own);
        return kind == QAccessible::Name && own.isEmpty() ? shown : own;
    }

    // The list of choices, as Qt's own interface gives it.
    int childCount() const override { return box()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && box()->view() && child->object() == box()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        const bool open = box()->view() && box()->view()->isVisible();
        state.expanded = open;
        state.collapsed = !open;
        state.editable = box()->isEditable();
        return state;
    }

    QStringList actionNames() const override { return {QAccessibleActionInterface::showMenuAction()}; }
    void doAction(const QString& action) override {
        if (action == QAccessibleActionInterface::showMenuAction() ||
            action == QAccessibleActionInterface::pressAction())
            box()->showPopup();
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* kitInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("QComboBox")) {
        if (auto* box = qobject_cast<QComboBox*>(object)) return new KitComboBoxAccessible(box);
    }
    auto* control = dynamic_cast<AccessibleControl*>(object);
    auto* widget = qobject_cast<QWidget*>(object);
    if (control == nullptr || widget == nullptr) return nullptr;
    return new KitAccessible(widget, *control);
}

// Marks a name that came from the tooltip, so a later tooltip replaces it while a written name stays.
constexpr const char* nameFromToolTipProperty = "lumenvaleNameFromToolTip";

// Marks a combo box whose new choices are said.
constexpr const char* saysChoicesProperty = "lumenvaleSaysChoices";

bool showsOwnText(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return !button->text().isEmpty();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return !label->text().isEmpty();
    return false;
}

bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           dynamic_cast<const AccessibleControl*>(widget) != nullptr;
}

// The process-wide part: the focus ring's tracking, names from tooltips, and Return pressing the focused button.
class KitAccessibilityFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (KeyboardFocusRing::applicationEvent(widget, event)) return true;
        switch (event->type()) {
            case QEvent::Polish:
                nameFromToolTip(widget);
                sayChoices(widget);
                break;
            case QEvent::ToolTipChange: nameFromToolTip(widget); break;
            case QEvent::KeyPress: return press(widget, static_cast<QKeyEvent&>(*event));
            case QEvent::FocusIn: tellTextFieldFocusFirst(widget, static_cast<QFocusEvent&>(*event)); break;
            case QEvent::WindowActivate:
                if (widget->isWindow()) tellFocusOnActivation(widget);
                break;
            default: break;
        }
        return false;
    }

private:
    static void nameFromToolTip(QWidget* widget) {
        if (!isControl(widget) || showsOwnText(widget)) return;
        const bool derived = widget->property(nameFromToolTipProperty).toBool();
        if (!widget->accessibleName().isEmpty() && !derived) return;
        if (widget->toolTip().isEmpty() || widget->accessibleName() == widget->toolTip()) return;
        widget->setAccessibleName(widget->toolTip());
        widget->setProperty(nameFromToolTipProperty, true);
    }

    // A window that opens with the focus on a control (a dialog's default button) gives it the focus before it is
    // active, and Qt tells a screen reader of no focus when it becomes active: the reader would speak the window and
    // not the control a key acts on. The focus is told once the activation is through.
    static void tellFocusOnActivation(QWidget* window) {
        QTimer::singleShot(0, window, [window = QPointer<QWidget>(window)] {
            if (!window || !window->isActiveWindow()) return;
            QWidget* focused = QApplication::focusWidget();
            if (focused == nullptr || focused == window || focused->window() != window) return;
            QAccessibleEvent told(focused, QAccessible::Focus);
            QAccessible::updateAccessibility(&told);
        });
    }

    // A closed combo box whose choice the arrows change says the new choice (Qt's bridge tells a reader only that
    // its name changed).
    static void sayChoices(QWidget* widget) {
        auto* box = qobject_cast<QComboBox*>(widget);
        if (box == nullptr || box->property(saysChoicesProperty).toBool()) return;
        box->setProperty(saysChoicesProperty, true);
        QObject::connect(box, &QComboBox::currentIndexChanged, box, [box] {
            if (box->isEditable() || (box->view() != nullptr && box->view()->isVisible())) return;
            Accessibility::sayValue(box, box->currentText());
        });
    }

    // A text field reached by the keys selects its text or moves its caret as it takes the focus, and Qt tells a
    // screen reader of that before the focus: the reader then takes the field as focused already and says nothing
    // when the focus arrives. The focus is told here, before the field's own handler runs; Qt's later telling of
    // the same focus is no news to the reader.
    static void tellTextFieldFocusFirst(QWidget* widget, const QFocusEvent& focus) {
        // On activation the window's own telling comes later (tellFocusOnActivation).
        if (!QAccessible::isActive() || focus.reason() == Qt::ActiveWindowFocusReason ||
            widget != QApplication::focusWidget())
            return;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        if (face == nullptr || face->textInterface() == nullptr || !face->state().editable) return;
        QAccessibleEvent told(widget, QAccessible::Focus);
        QAccessible::updateAccessibility(&told);
    }

    static bool press(QWidget* widget, const QKeyEvent& key) {
        if (widget != QApplication::focusWidget() || key.isAutoRepeat()) return false;
        // Shift+F10 opens the context menu where a right click does, as the Menu key does (Qt sends that one).
        if (key.key() == Qt::Key_F10 && (key.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
            const QPoint middle = widget->rect().center();
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, middle, widget->mapToGlobal(middle));
            QApplication::sendEvent(widget, &menu);
            return true;
        }
        if (key.modifiers() != Qt::NoModifier) return false;
        const bool returnKey = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
        const bool spaceKey = key.key() == Qt::Key_Space;
        if (auto* control = dynamic_cast<AccessibleControl*>(widget);
            control != nullptr && control->hasAccessiblePress() && (returnKey || spaceKey)) {
            control->accessiblePress();
            return true;
        }
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (button == nullptr || !returnKey || !button->isEnabled()) return false;
        button->click();
        return true;
    }
};

// One notice a screen reader speaks when it shows: a notification, named by its message.
class AnnouncementNotice final : public QWidget, public AccessibleControl {
public:
    explicit AnnouncementNotice(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::Notification; }
};

// A window's notices. Readers speak a notification's role before its message unless it lies in a status bar, and
// read its name only when they handle the event: each notice keeps its message until several later ones went by, so
// a sentence and its translation announced in one turn are both spoken.
class AnnouncementBoard final : public QWidget, public AccessibleControl {
public:
    explicit AnnouncementBoard(QWidget* window) : QWidget(window) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 1, 1);
        for (int index = 0; index < noticeCount; ++index) notices_.push_back(new AnnouncementNotice(this));
        show();
        raise();
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::StatusBar; }

    static AnnouncementBoard& of(QWidget* window) {
        for (QObject* child : window->children()) {
            if (auto* board = dynamic_cast<AnnouncementBoard*>(child)) return *board;
        }
        return *new AnnouncementBoard(window);
    }

    void say(const QString& message) {
        QWidget* notice = notices_[next_];
        next_ = (next_ + 1) % notices_.size();
        notice->setAccessibleName(message);
        QAccessibleEvent shown(notice, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

private:
    static constexpr int noticeCount = 8;
    std::vector<QWidget*> notices_;
    std::size_t next_ = 0;
};

}  // namespace

void Accessibility::install() {
    static bool installed = false;
    auto* application = qApp;
    if (installed || application == nullptr) return;
    installed = true;
    QAccessible::installFactory(kitInterface);
    application->installEventFilter(new KitAccessibilityFilter(application));
}

void Accessibility::name(QWidget* control, const QString& name, const QString& description) {
    if (control == nullptr) return;
    // Qt tells a screen reader of every name or description set, changed or not: a view that names its controls at
    // each refresh would flood the reader.
    if (!name.isEmpty() && control->accessibleName() != name) {
        const bool renamed = !control->accessibleName().isEmpty();
        // A control not shown yet (a row made as it scrolls into sight) is read when it shows.
        if (control->isVisible()) {
            control->setAccessibleName(name);
        } else {
            quietly([&] { control->setAccessibleName(name); });
        }
        if (renamed && control->hasFocus()) announce(control, name);
    }
    if (!name.isEmpty() && control->property(nameFromToolTipProperty).toBool())
        control->setProperty(nameFromToolTipProperty, false);
    if (!description.isEmpty() && control->accessibleDescription() != description)
        control->setAccessibleDescription(description);
}

QString Accessibility::nameOf(const QWidget* control) {
    if (control == nullptr) return {};
    if (!control->accessibleName().isEmpty()) return control->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control); button && !button->text().isEmpty())
        return button->text().remove(QLatin1Char('&'));
    if (const auto* label = qobject_cast<const QLabel*>(control); label && !label->text().isEmpty())
        return label->text();
    return control->toolTip();
}

void Accessibility::stateChanged(QWidget* control, const QAccessible::State& changed) {
    if (control == nullptr) return;
    QAccessibleStateChangeEvent event(control, changed);
    QAccessible::updateAccessibility(&event);
}

void Accessibility::itemFocused(QWidget* control, int item) {
    auto* painted = dynamic_cast<AccessibleControl*>(control);
    if (painted == nullptr || item < 0 || item >= painted->accessibleItemCount()) return;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    if (face == nullptr) return;
    // The items follow the control's child widgets.
    QAccessibleEvent event(control, QAccessible::Focus);
    event.setChild(face->childCount() - painted->accessibleItemCount() + item);
    QAccessible::updateAccessibility(&event);
}

void Accessibility::itemFocusedAfterControl(QWidget* control, int item) {
    if (control == nullptr) return;
    // Qt tells of the control's own focus after its focus-in handler returns.
    QTimer::singleShot(0, control, [control, item] {
        if (control->hasFocus()) itemFocused(control, item);
    });
}

void Accessibility::itemButtonFocused(QWidget* control, int item, int button) {
    auto* painted = dynamic_cast<AccessibleControl*>(control);
    if (painted == nullptr || item < 0 || item >= painted->accessibleItemCount()) return;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    if (face == nullptr) return;
    QAccessibleInterface* row = face->child(face->childCount() - painted->accessibleItemCount() + item);
    QAccessibleInterface* pressed = row != nullptr ? row->child(button) : nullptr;
    if (pressed == nullptr) return;
    // A button has no object of its own: the event names its interface.
    QAccessibleEvent event(pressed, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void Accessibility::itemStateChanged(QWidget* control, int item, const QAccessible::State& changed) {
    auto* painted = dynamic_cast<AccessibleControl*>(control);
    if (!QAccessible::isActive() || painted == nullptr || item < 0 || item >= painted->accessibleItemCount()) return;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    if (face == nullptr) return;
    QAccessibleInterface* child = face->child(face->childCount() - painted->accessibleItemCount() + item);
    if (child == nullptr) return;
    QAccessibleStateChangeEvent event(child, changed);
    QAccessible::updateAccessibility(&event);
}

void Accessibility::valueChanged(QWidget* control, double value) {
    if (control == nullptr) return;
    QAccessibleValueChangeEvent event(control, value);
    QAccessible::updateAccessibility(&event);
}

void Accessibility::sayValue(QWidget* control, const QString& shown) {
    if (control == nullptr || shown.isEmpty() || !control->hasFocus()) return;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    const QString name = face != nullptr ? face->text(QAccessible::Name) : nameOf(control);
    announce(control, name.isEmpty() || name == shown ? shown : name + QLatin1Char(' ') + shown);
}

void Accessibility::labelControls(QWidget* area, const QString& label, const QString& description) {
    if (area == nullptr || label.isEmpty()) return;
    std::vector<QWidget*> candidates{area};
    for (QWidget* child : area->findChildren<QWidget*>()) candidates.push_back(child);
    for (QWidget* widget : candidates) {
        if (!isControl(widget)) continue;
        // A button with a title of its own keeps it, and says which row it acts for.
        if (showsOwnText(widget)) {
            if (widget->accessibleDescription().isEmpty()) widget->setAccessibleDescription(label);
            continue;
        }
        if (!widget->accessibleName().isEmpty() && !widget->property(nameFromToolTipProperty).toBool()) continue;
        name(widget, label, description);
    }
}

void Accessibility::nameChanged(QWidget* control) {
    if (control == nullptr) return;
    QAccessibleEvent event(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    // Readers hear a focused control's new name only as a notice: Qt's bridge sends the name's change without the
    // name itself.
    if (control->hasFocus()) {
        if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control))
            announce(control, face->text(QAccessible::Name));
    }
}

void Accessibility::caretMoved(QWidget* view, int position) {
    if (view == nullptr) return;
    QAccessibleTextCursorEvent event(view, position);
    QAccessible::updateAccessibility(&event);
}

void Accessibility::quietly(const std::function<void()>& change) {
    // Qt hands every change to the update handler in place of the screen reader's bridge while one is installed.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler([](QAccessibleEvent*) {});
    change();
    QAccessible::installUpdateHandler(previous);
}

void Accessibility::announce(QWidget* inWindow, const QString& message) {
    if (inWindow == nullptr || message.trimmed().isEmpty()) return;
    AnnouncementBoard::of(inWindow->window()).say(message);
}

}  // namespace lumenvale
