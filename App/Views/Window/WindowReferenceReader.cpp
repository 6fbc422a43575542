/*
 * Reports the hosting window through a callback, once from the event loop after construction and
 * directly on update().
 */
#include "App/Views/Window/WindowReferenceReader.hpp"

#include <QTimer>

#include "App/Views/Window/WindowAccessor.hpp"

namespace lumenvale {

WindowReferenceReader::WindowReferenceReader(OnChange onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // onChange_ is read when the timer fires, so after an earlier update() the new callback runs
    // again here.
    QTimer::singleShot(0, this, [this] {
        if (onChange_) onChange_(WindowAccessor::hostWindow(*this));
    });
}

void WindowReferenceReader::update(OnChange onChange) {
    onChange_ = std::move(onChange);
    if (onChange_) onChange_(WindowAccessor::hostWindow(*this));
}

}  // namespace lumenvale
