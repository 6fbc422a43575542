#pragma once
#include <QWidget>

#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

class AppSettings;
class SwitchToggle;

// The switch for full session diagnostics. It keeps no state: it shows whether the diagnostics level writes full
// session diagnostics and, when moved, writes standard or core (never off) through the settings, and only when the
// level does not already agree. GUI thread, like the settings.
class SessionDiagnosticsToggleRow final : public QWidget {
public:
    explicit SessionDiagnosticsToggleRow(AppSettings& settings, QWidget* parent = nullptr);

    SwitchToggle* toggle() const { return toggle_; }

private:
    void switchTo(bool on);

    AppSettings& settings_;
    SwitchToggle* toggle_;
    Subscription levelChanges_;
};

}  // namespace lumenvale
