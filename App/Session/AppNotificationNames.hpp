#pragma once
#include <string_view>

#include "App/Diagnostics/SessionDiagnosticsRecorder.hpp"
#include "App/Recordings/RecordingNotificationNames.hpp"
#include "App/Refinement/HistoryImportCoordinator.hpp"
#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"

namespace lumenvale {

// The application's own notifications on the process's notification center, posted on the GUI thread. Names that
// their poster already defines are reached through this header too: recordingTranscriptDidUpdate and
// recordingCatalogDidChange (RecordingNotificationNames.hpp), historyImportSelectRecording
// (HistoryImportCoordinator.hpp) and liveCaptionFramePublished (LiveCaptionDisplayFrame.hpp).

// Payload: a settings section's id as a std::string. The settings window selects that section (anything else
// selects "general") and does not show itself: a sender that wants the window in front shows it.
inline constexpr std::string_view settingsSectionRequested = "settingsSectionRequested";

// Payload: a HudToastPayload, or a symbol name as a std::string (shown for 1 s without a message). The subtitle
// window shows it as a toast; any other payload shows nothing.
inline constexpr std::string_view showHudToast = "showHudToast";

// Payload: the run folder as a std::filesystem::path.
inline constexpr std::string_view diagnosticsRunDidUpdate = SessionDiagnosticsRecorder::runDidUpdateNotification;

// No payload. A menu of the application (menu bar, context, toolbar or tray menu) opened, or the last open one
// closed; the subtitle window keeps its chrome up in between.
inline constexpr std::string_view menuDidBeginTracking = "LumenvaleMenuDidBeginTracking";
inline constexpr std::string_view menuDidEndTracking = "LumenvaleMenuDidEndTracking";

}  // namespace lumenvale
