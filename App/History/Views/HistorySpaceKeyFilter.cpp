/*
 * Watches key presses for the whole application and lets one handler decide which to swallow.
 * install puts a filter on the application object and returns a subscription whose link deletes it
 * again. In between, eventFilter describes each press it accepts through keyPress, adds the focus
 * state and returns the handler's answer, where true stops the press from going further.
 */
#include "App/History/Views/HistorySpaceKeyFilter.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "App/Views/Accessibility/KeyboardFocusRing.hpp"
#include "App/Views/QtString.hpp"
#include "App/Window/LumenvaleWindowPresenter.hpp"

namespace lumenvale {

namespace {

class SpaceKeyFilterLink final : public Subscription::Link {
public:
    explicit SpaceKeyFilterLink(QObject* filter) : filter_(filter) {}
    void disconnect() noexcept override {
        if (filter_) delete filter_.data();
        filter_.clear();
    }

private:
    // Goes null by itself if the filter is destroyed some other way, for example with its parent,
    // so disconnect never deletes it twice. A second disconnect finds it null and does nothing.
    QPointer<QObject> filter_;
};

}  // namespace

HistorySpaceKeyFilter::HistorySpaceKeyFilter(HistoryDetail::KeyHandler handler) : handler_(std::move(handler)) {}

std::optional<Subscription> HistorySpaceKeyFilter::install(HistoryDetail::KeyHandler handler) {
    auto* application = QCoreApplication::instance();
    if (application == nullptr) return std::nullopt;
    auto* filter = new HistorySpaceKeyFilter(std::move(handler));
    application->installEventFilter(filter);
    // Deleting a filter removes it from the application.
    return Subscription(std::make_shared<SpaceKeyFilterLink>(filter));
}

// Works from its arguments alone and reads no application state. The one field that needs the
// focused widget, onKeyboardFocusedControl, is filled in by eventFilter afterwards.
HistoryDetail::KeyPress HistorySpaceKeyFilter::keyPress(const QKeyEvent& event, const QString& activeWindowTitle) {
    const auto modifiers = event.modifiers();
    return {
        .isSpace = event.key() == Qt::Key_Space,
        .inHistoryWindow = activeWindowTitle == qt(LumenvaleWindowPresenter::historyTitle),
        .control = modifiers.testFlag(Qt::ControlModifier),
        .alt = modifiers.testFlag(Qt::AltModifier),
        .meta = modifiers.testFlag(Qt::MetaModifier),
    };
}

bool HistorySpaceKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // The platform window receives a key press first; answering there keeps it from every widget, and looking only
    // there sees each press once.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType() || !handler_) return false;
    const QWidget* active = QApplication::activeWindow();
    const QString title = active != nullptr ? active->windowTitle() : QString();
    HistoryDetail::KeyPress press = keyPress(*static_cast<QKeyEvent*>(event), title);
    press.onKeyboardFocusedControl = KeyboardFocusRing::surrounds(QApplication::focusWidget());
    return handler_(press);
}

}  // namespace lumenvale
