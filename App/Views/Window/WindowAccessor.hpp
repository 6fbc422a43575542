#pragma once
#include <QSize>
#include <QWidget>
#include <functional>

namespace lumenvale {

// An empty widget inside a window's content that sets the window's size limits and hands the window on: once,
// after the widget has entered its window, and again on every update().
class WindowAccessor final : public QWidget {
public:
    using OnChange = std::function<void(QWidget& window)>;

    WindowAccessor(QSize minSize, QSize maxSize, OnChange onChange, QWidget* parent = nullptr);

    // Re-applies the limits at once (a limit changed elsewhere is restored) and calls onChange.
    void update(QSize minSize, QSize maxSize, OnChange onChange);
    // The window hosting the widget; null while it sits in no window.
    static QWidget* hostWindow(const QWidget& widget);

private:
    void apply();

    QSize minSize_;
    QSize maxSize_;
    OnChange onChange_;
};

}  // namespace lumenvale
