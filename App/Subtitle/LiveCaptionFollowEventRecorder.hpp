#pragma once
#include "App/Subtitle/CaptionFollowDriver.hpp"
#include "Core/Runtime/Executors/Clock.hpp"

namespace lumenvale {

class LiveTranscriptStore;

// The recorder every caption list hands its follow events to: while the session store reports an open diagnostics
// run with a live-caption log, each event is appended there with the wall-clock time; otherwise it is dropped.
namespace LiveCaptionFollowEventRecorder {

CaptionFollowDriver::DiagnosticsRecorder make(const LiveTranscriptStore& store, const Clock& clock);

}  // namespace LiveCaptionFollowEventRecorder

}  // namespace lumenvale
