/*
 * Applies the stored size limits to the hosting window, then passes that window to the callback.
 * The constructor defers its first apply() to the event loop, while update() replaces the stored
 * values and applies them at once.
 */
#include "App/Views/Window/WindowAccessor.hpp"

#include <QPointer>
#include <QTimer>

namespace lumenvale {

WindowAccessor::WindowAccessor(QSize minSize, QSize maxSize, OnChange onChange, QWidget* parent)
    : QWidget(parent), minSize_(minSize), maxSize_(maxSize), onChange_(std::move(onChange)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A widget that has just been made is not in its window yet.
    QTimer::singleShot(0, this, [this] { apply(); });
}

void WindowAccessor::update(QSize minSize, QSize maxSize, OnChange onChange) {
    minSize_ = minSize;
    maxSize_ = maxSize;
    onChange_ = std::move(onChange);
    apply();
}

QWidget* WindowAccessor::hostWindow(const QWidget& widget) {
    QWidget* top = widget.window();
    // window() returns the widget itself when nothing hosts it, which counts here as no window.
    return top == &widget ? nullptr : top;
}

void WindowAccessor::apply() {
    QWidget* host = hostWindow(*this);
    if (host == nullptr) return;
    host->setMinimumSize(minSize_);
    host->setMaximumSize(maxSize_);
    if (onChange_) onChange_(*host);
}

}  // namespace lumenvale
