/*
 * Keeps two process-wide values, the log level and the installed backend, and hands out one fixed
 * logger per category. A log call compares its level here first and fetches the backend only when
 * admitted. Both values are atomic, so they can change while other threads log.
 */
#include "Core/Log/LumenvaleLog.hpp"

#include <atomic>

namespace lumenvale {
namespace {

// Read on every thread before anything is built; written by the settings store on the main thread.
std::atomic<DiagnosticsLevel> processLevel{DiagnosticsLevel::core};

// The function-local static is built on first use, so static initializers elsewhere can log. A
// thread that loaded the old backend shares its ownership and can finish writing after a swap.
std::atomic<std::shared_ptr<LogBackend>>& installedBackend() {
    static std::atomic<std::shared_ptr<LogBackend>> backend;
    return backend;
}

}  // namespace

namespace LumenvaleLog {

// Relaxed order suffices because the level guards no other data.
void setLevel(DiagnosticsLevel level) { processLevel.store(level, std::memory_order_relaxed); }

DiagnosticsLevel currentLevel() { return processLevel.load(std::memory_order_relaxed); }

bool allows(DiagnosticsLevel level) { return currentLevel() >= level; }

void setBackend(std::shared_ptr<LogBackend> backend) { installedBackend().store(std::move(backend)); }

std::shared_ptr<LogBackend> backend() { return installedBackend().load(); }

const LumenvaleLogger& capture() {
    static const LumenvaleLogger logger("capture");
    return logger;
}

const LumenvaleLogger& asr() {
    static const LumenvaleLogger logger("asr");
    return logger;
}

const LumenvaleLogger& translation() {
    static const LumenvaleLogger logger("translation");
    return logger;
}

const LumenvaleLogger& diagnostics() {
    static const LumenvaleLogger logger("diagnostics");
    return logger;
}

const LumenvaleLogger& ui() {
    static const LumenvaleLogger logger("ui");
    return logger;
}

const LumenvaleLogger& storage() {
    static const LumenvaleLogger logger("storage");
    return logger;
}

const LumenvaleLogger& app() {
    static const LumenvaleLogger logger("app");
    return logger;
}

}  // namespace LumenvaleLog

}  // namespace lumenvale
