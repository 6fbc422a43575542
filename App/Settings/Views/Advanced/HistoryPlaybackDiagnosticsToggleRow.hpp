#pragma once
#include <QWidget>

#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

class AppSettings;
class SwitchToggle;

// The switch bound to the history playback diagnostics flag. GUI thread, like the settings.
class HistoryPlaybackDiagnosticsToggleRow final : public QWidget {
public:
    explicit HistoryPlaybackDiagnosticsToggleRow(AppSettings& settings, QWidget* parent = nullptr);

    SwitchToggle* toggle() const { return toggle_; }

private:
    SwitchToggle* toggle_;
    Subscription flagChanges_;
};

}  // namespace lumenvale
