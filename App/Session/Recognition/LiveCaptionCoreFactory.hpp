#pragma once
#include <memory>

#include "App/Preferences/AppSettings.hpp"
#include "Core/Caption/CaptionCore.hpp"
#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"

namespace lumenvale {

// Builds the live session's caption engine. The engine is handed providers, not values: each reads the settings
// afresh whenever the engine processes text, so a tuning change reaches a running session at its next partial.
namespace LiveCaptionCoreFactory {

// The engine's tuning from the settings; the hard clause level of the live engine is always off.
CaptionCore::Config config(const AppSettings& settings);
// The selected option's capabilities, or plain defaults (words, 28) for an unknown option.
EngineCapabilities capabilities(const AppSettings& settings);
// `settings` and `clock` must outlive the engine; the delayed partial flush runs on `timers`, and the engine stamps
// its segments with `clock`'s wall time.
std::unique_ptr<CaptionCore> make(const AppSettings& settings, TimerService& timers, const Clock& clock);

}  // namespace LiveCaptionCoreFactory

}  // namespace lumenvale
