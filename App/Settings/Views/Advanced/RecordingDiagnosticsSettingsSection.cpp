/*
 * Makes fresh, parentless widgets at each call, so the caller owns them until it gives them a
 * parent; both switches keep using the settings passed in, which must outlive them.
 */
#include "App/Settings/Views/Advanced/RecordingDiagnosticsSettingsSection.hpp"

#include "App/Settings/Views/Advanced/HistoryPlaybackDiagnosticsToggleRow.hpp"
#include "App/Settings/Views/Advanced/SessionDiagnosticsToggleRow.hpp"
#include "App/Settings/Views/Controls/RowDivider.hpp"

namespace lumenvale {

std::vector<QWidget*> RecordingDiagnosticsSettingsSection::rows(AppSettings& settings) {
    return {new RowDivider, new SessionDiagnosticsToggleRow(settings), new RowDivider,
            new HistoryPlaybackDiagnosticsToggleRow(settings)};
}

}  // namespace lumenvale
