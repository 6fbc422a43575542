#include "App/Views/Accessibility/KeyboardFocusRing.hpp"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <vector>

#include "App/Views/Look/Theme.hpp"

namespace lumenvale {

namespace {

// Set on a window while its focus moves by the keyboard.
constexpr const char* keyboardModeProperty = "lumenvaleKeyboardFocus";

bool keyboardMode(const QWidget* window) { return window->property(keyboardModeProperty).toBool(); }

// Every ring, so that one is found without walking a window's children (which may be half destroyed when a focus
// event arrives during a window's destruction).
std::vector<QPointer<KeyboardFocusRing>>& keyboardFocusRings() {
    static std::vector<QPointer<KeyboardFocusRing>> rings;
    return rings;
}

// A control that a click never focuses (Tab only): it holds the focus only by the keyboard.
bool takesFocusOnlyByKeyboard(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) != 0 && (widget->focusPolicy() & Qt::ClickFocus) == 0;
}

}  // namespace

namespace {

void keyboardFocusIn(QWidget* widget, Qt::FocusReason reason) {
    QWidget* window = widget->window();
    if (widget == window || dynamic_cast<KeyboardFocusRing*>(widget) != nullptr) return;
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        window->setProperty(keyboardModeProperty, true);
    } else if (reason == Qt::MouseFocusReason) {
        window->setProperty(keyboardModeProperty, false);
    }
    if (!keyboardMode(window)) return;
    KeyboardFocusRing::showAround(widget);
}

}  // namespace

bool KeyboardFocusRing::applicationEvent(QWidget* widget, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn: keyboardFocusIn(widget, static_cast<QFocusEvent&>(*event).reason()); break;
        case QEvent::FocusOut: {
            if (auto* ring = KeyboardFocusRing::of(widget->window()); ring && ring->target() == widget)
                ring->hideRing();
            break;
        }
        case QEvent::MouseButtonPress: {
            QWidget* window = widget->window();
            window->setProperty(keyboardModeProperty, false);
            if (auto* ring = KeyboardFocusRing::of(window)) ring->hideRing();
            // A Tab-only control keeps no focus once the pointer is used (the window gave it the focus when it
            // was activated, or Tab did before): Space after a click never acts on it.
            QWidget* focused = QApplication::focusWidget();
            if (focused != nullptr && focused->window() == window && takesFocusOnlyByKeyboard(focused))
                focused->clearFocus();
            break;
        }
        case QEvent::KeyPress: {
            // The focus a window gave a Tab-only control when it was activated shows nowhere: the keys that would
            // press it do nothing until Tab shows where the focus is.
            const auto key = static_cast<QKeyEvent&>(*event).key();
            const bool pressKey = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
            return pressKey && widget == QApplication::focusWidget() && takesFocusOnlyByKeyboard(widget) &&
                   !KeyboardFocusRing::surrounds(widget);
        }
        default: break;
    }
    return false;
}

void KeyboardFocusRing::showAround(QWidget* widget) {
    if (widget == nullptr) return;
    QWidget* window = widget->window();
    KeyboardFocusRing* ring = KeyboardFocusRing::of(window);
    if (ring == nullptr) ring = new KeyboardFocusRing(window);
    ring->follow(widget);
}

KeyboardFocusRing* KeyboardFocusRing::of(const QWidget* window) {
    if (window == nullptr) return nullptr;
    auto& rings = keyboardFocusRings();
    std::erase_if(rings, [](const QPointer<KeyboardFocusRing>& ring) { return ring.isNull(); });
    for (const auto& ring : rings) {
        if (ring->parentWidget() == window) return ring.data();
    }
    return nullptr;
}

KeyboardFocusRing::KeyboardFocusRing(QWidget* window) : QWidget(window) {
    keyboardFocusRings().emplace_back(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

bool KeyboardFocusRing::surrounds(const QWidget* widget) {
    if (widget == nullptr) return false;
    const KeyboardFocusRing* ring = of(widget->window());
    return ring != nullptr && ring->target() == widget && ring->isVisible();
}

QColor KeyboardFocusRing::color() { return Theme::accentHi(); }
QColor KeyboardFocusRing::hairlineColor() { return QColor::fromRgbF(0, 0, 0, 0.6f); }

QRectF KeyboardFocusRing::ringRect(const QRectF& control) {
    const double outset = gap + width + hairline;
    return control.adjusted(-outset, -outset, outset, outset);
}

void KeyboardFocusRing::paint(QPainter& painter, const QRectF& control) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const double ringMiddle = gap + width / 2;
    const double hairlineMiddle = gap + width + hairline / 2;
    QPainterPath outer;
    outer.addRoundedRect(control.adjusted(-hairlineMiddle, -hairlineMiddle, hairlineMiddle, hairlineMiddle),
                         radius + hairlineMiddle, radius + hairlineMiddle);
    painter.setPen(QPen(hairlineColor(), hairline));
    painter.drawPath(outer);
    QPainterPath ring;
    ring.addRoundedRect(control.adjusted(-ringMiddle, -ringMiddle, ringMiddle, ringMiddle), radius + ringMiddle,
                        radius + ringMiddle);
    painter.setPen(QPen(color(), width));
    painter.drawPath(ring);
    painter.restore();
}

void KeyboardFocusRing::follow(QWidget* target) {
    for (const auto& widget : watched_) {
        if (widget) widget->removeEventFilter(this);
    }
    watched_.clear();
    target_ = target;
    // The control moves with every ancestor (a scrolled list moves its content widget).
    for (QWidget* widget = target; widget != nullptr && widget != parentWidget(); widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watched_.emplace_back(widget);
    }
    place();
}

void KeyboardFocusRing::hideRing() {
    for (const auto& widget : watched_) {
        if (widget) widget->removeEventFilter(this);
    }
    watched_.clear();
    target_ = nullptr;
    hide();
}

void KeyboardFocusRing::place() {
    QWidget* window = parentWidget();
    if (!target_ || window == nullptr || !target_->isVisible()) {
        hide();
        return;
    }
    const QRect control(target_->mapTo(window, QPoint(0, 0)), target_->size());
    const QRect outer = ringRect(QRectF(control)).toAlignedRect();
    // Drawn only where the control's ancestors show it (a list scrolled part of it away), with room for the ring.
    const int outset = static_cast<int>(std::ceil(gap + width + hairline));
    QRect shown = outer;
    for (QWidget* ancestor = target_->parentWidget(); ancestor != nullptr && ancestor != window;
         ancestor = ancestor->parentWidget()) {
        shown &= QRect(ancestor->mapTo(window, QPoint(0, 0)), ancestor->size()).adjusted(-outset, -outset, outset,
                                                                                          outset);
    }
    if (shown.isEmpty()) {
        hide();
        return;
    }
    setGeometry(outer);
    setMask(QRegion(shown.translated(-outer.topLeft())));
    raise();
    show();
    update();
}

void KeyboardFocusRing::paintEvent(QPaintEvent*) {
    if (!target_) return;
    QPainter painter(this);
    const double outset = gap + width + hairline;
    paint(painter, QRectF(rect()).adjusted(outset, outset, -outset, -outset));
}

bool KeyboardFocusRing::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide: place(); break;
        default: break;
    }
    return false;
}

}  // namespace lumenvale
