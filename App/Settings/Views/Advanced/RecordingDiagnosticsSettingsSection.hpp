#pragma once
#include <QWidget>
#include <vector>

namespace lumenvale {

class AppSettings;

// The two diagnostics switches as rows of the caller's group: a divider, the session diagnostics switch, a divider,
// the history playback switch.
namespace RecordingDiagnosticsSettingsSection {

// New widgets for the caller to place.
std::vector<QWidget*> rows(AppSettings& settings);

}  // namespace RecordingDiagnosticsSettingsSection

}  // namespace lumenvale
