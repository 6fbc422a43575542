#pragma once
#include <QObject>
#include <optional>

class QKeyEvent;
class QString;

#include "App/History/HistoryDetail.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

// The detail pane's Space key: an application event filter that hands every key press to the pane and swallows
// the ones it takes. It looks at the press where the platform window receives it, before any widget, so a Space
// typed into a text field of the window plays and pauses too. GUI thread only.
class HistorySpaceKeyFilter final : public QObject {
public:
    // Installs a filter that lives until the subscription ends; none without an application object.
    static std::optional<Subscription> install(HistoryDetail::KeyHandler handler);

    // How a key press looks to the pane's gate; the active window is the one titled "历史记录".
    static HistoryDetail::KeyPress keyPress(const QKeyEvent& event, const QString& activeWindowTitle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HistorySpaceKeyFilter(HistoryDetail::KeyHandler handler);

    HistoryDetail::KeyHandler handler_;
};

}  // namespace lumenvale
