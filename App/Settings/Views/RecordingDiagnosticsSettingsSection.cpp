/*
 * Makes two diagnostics switch rows with a divider before each, ready to follow rows already in a
 * group; no parent is passed, so the caller must place them.
 */
#include "App/Settings/Views/RecordingDiagnosticsSettingsSection.hpp"

#include "App/Settings/Views/HistoryPlaybackDiagnosticsToggleRow.hpp"
#include "App/Settings/Views/RowDivider.hpp"
#include "App/Settings/Views/SessionDiagnosticsToggleRow.hpp"

namespace lumenvale {

std::vector<QWidget*> RecordingDiagnosticsSettingsSection::rows(AppSettings& settings) {
    return {new RowDivider, new SessionDiagnosticsToggleRow(settings), new RowDivider,
            new HistoryPlaybackDiagnosticsToggleRow(settings)};
}

}  // namespace lumenvale
