#pragma once
#include <memory>
#include <string_view>

#include "Core/Log/DiagnosticsLevel.hpp"
#include "Core/Log/LogBackend.hpp"

namespace lumenvale {

class LumenvaleLogger;

// The process-wide log level and the category loggers of the "app.lumenvale.captions" subsystem.
namespace LumenvaleLog {

inline constexpr std::string_view subsystem = "app.lumenvale.captions";

// The level starts as `core`; the settings store sets the persisted one. Safe to read and write from any thread.
void setLevel(DiagnosticsLevel level);
DiagnosticsLevel currentLevel();
// True when the current level is at least `level`.
bool allows(DiagnosticsLevel level);

// Where admitted messages go. Until the application installs its system backend every message is dropped.
void setBackend(std::shared_ptr<LogBackend> backend);
std::shared_ptr<LogBackend> backend();

// Category loggers, created once on first use.
const LumenvaleLogger& capture();
const LumenvaleLogger& asr();
const LumenvaleLogger& translation();
const LumenvaleLogger& diagnostics();
const LumenvaleLogger& ui();
const LumenvaleLogger& storage();
const LumenvaleLogger& app();

}  // namespace LumenvaleLog

}  // namespace lumenvale

// The category loggers are used through this header; the logger needs the level declared above.
#include "Core/Log/LumenvaleLogger.hpp"
