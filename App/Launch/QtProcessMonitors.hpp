#pragma once
#include <memory>
#include <vector>

#include "App/Diagnostics/PerfSampler.hpp"
#include "App/Diagnostics/ProcessIdleMemorySentinel.hpp"
#include "Core/Diagnostics/DiagnosticsFieldValue.hpp"
#include "Core/Log/RuntimeEventSink.hpp"

namespace lumenvale {

class QtWindowSystem;

// The production performance sampler and idle-memory sentinel, over this process's /proc figures. Made on the GUI
// thread after the QApplication.
namespace QtProcessMonitors {

// For the session recorder: probes on the GUI thread, sampling timers on a thread of their own.
std::unique_ptr<PerfSampler> makePerfSampler();

// For the live session store: runs on the GUI thread with its timers; alarms describe the host windows; watches
// runs below the application's Diagnostics folder. `windows` must outlive it.
std::unique_ptr<ProcessIdleMemorySentinel> makeIdleMemorySentinel(QtWindowSystem& windows,
                                                                  RuntimeEventSink runtimeEvent);

// The host windows as the sentinel's alarms list them.
std::vector<DiagnosticsFieldMap> windowEntries(const QtWindowSystem& windows);

}  // namespace QtProcessMonitors

}  // namespace lumenvale
