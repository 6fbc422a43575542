/*
 * Maps the diagnostics level and two session flags to one localised status. The checks return at
 * the first match: an open run, then the full level, then the core level, and finally off.
 */
#include "App/DiagnosticsUI/DiagnosticsCaptureStatus.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

DiagnosticsCaptureStatus status(const char* title, const char* detail, bool enabled) {
    return {localized(title), localized(detail), enabled};
}

}  // namespace

DiagnosticsCaptureStatus DiagnosticsCaptureStatus::current(DiagnosticsLevel level, bool isListening, bool isRunning) {
    const bool full = writesSessionDiagnostics(level);
    const bool core = writesCoreSessionRun(level);
    if (isRunning && full) {
        return status(
            "采集中",
            "当前会话正在保存 perf.csv、mainThreadLagMS、timeline、events 和 translation，用于分析输入卡顿与资源占用。",
            true);
    }
    if (isRunning && core) {
        return status("核心记录中",
                      "默认核心日志正在保存开始/停止触发、错误、设置快照和 lifecycle，不保存字幕正文或回放数据。",
                      true);
    }
    // An open full run has already returned, so full with isListening means a session is on while
    // no run is open.
    if (full && isListening) {
        return status("已开启", "当前会话会立即开始采集；之后每次真实会话也会自动保存性能与输入响应日志。", true);
    }
    if (full) {
        return status("已开启", "下一次开始字幕时会自动保存会议性能与回放日志，包含 perf.csv 和输入响应采样。", true);
    }
    if (core && isListening) {
        return status("核心待命", "当前会话会保留核心日志；打开完整诊断才会保存性能与回放数据。", true);
    }
    // With core ruled out below this line, only the wording still depends on isListening; enabled
    // is false either way.
    if (core) return status("核心待命", "默认每次会话会保留核心日志；打开完整诊断才会保存性能与回放数据。", true);
    if (isListening) return status("关闭", "日志等级为关闭；当前会话不会保存核心 run 或完整诊断。", false);
    return status("关闭", "日志等级为关闭；开始字幕时不会保存核心 run 或完整诊断。", false);
}

}  // namespace lumenvale
