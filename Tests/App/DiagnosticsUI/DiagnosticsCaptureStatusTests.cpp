/*
 * Pins the title, detail text and enabled flag that DiagnosticsCaptureStatus::current picks for a
 * level, a listening flag and a running flag. One test walks a table of inputs, a second counts
 * the different detail texts, and a third compares two further levels with standard. The function
 * gets plain values and the tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "App/DiagnosticsUI/DiagnosticsCaptureStatus.hpp"

namespace lumenvale {
namespace {

using Level = DiagnosticsLevel;

// The rows show which input decides. With standard, a running capture reads the same whether
// listening or not; once it is not running, listening chooses between two details.
TEST(DiagnosticsCaptureStatusTests, TheFirstMatchingRowWins) {
    struct Case {
        Level level;
        bool isListening;
        bool isRunning;
        const char* title;
        const char* detailStart;
        bool enabled;
    };
    const Case cases[] = {
        {Level::standard, true, true, "采集中", "当前会话正在保存 perf.csv", true},
        {Level::standard, false, true, "采集中", "当前会话正在保存 perf.csv", true},
        {Level::core, true, true, "核心记录中", "默认核心日志正在保存", true},
        {Level::standard, true, false, "已开启", "当前会话会立即开始采集", true},
        {Level::standard, false, false, "已开启", "下一次开始字幕时", true},
        {Level::core, true, false, "核心待命", "当前会话会保留核心日志", true},
        {Level::core, false, false, "核心待命", "默认每次会话会保留核心日志", true},
        {Level::off, true, false, "关闭", "日志等级为关闭；当前会话", false},
        {Level::off, false, false, "关闭", "日志等级为关闭；开始字幕时", false},
        // A run left open from an earlier level does not count under "off".
        {Level::off, true, true, "关闭", "日志等级为关闭；当前会话", false},
        {Level::off, false, true, "关闭", "日志等级为关闭；开始字幕时", false},
    };
    for (const Case& c : cases) {
        const auto status = DiagnosticsCaptureStatus::current(c.level, c.isListening, c.isRunning);
        SCOPED_TRACE(std::string(storageName(c.level)) + " listening " + std::to_string(c.isListening) + " running " +
                     std::to_string(c.isRunning));
        EXPECT_EQ(status.title, c.title);
        // rfind with start position 0 can only match at the very beginning, so this is a prefix
        // test; a match further on does not count.
        EXPECT_EQ(status.detail.rfind(c.detailStart, 0), 0u) << status.detail;
        EXPECT_EQ(status.enabled, c.enabled);
    }
}

TEST(DiagnosticsCaptureStatusTests, TheEightDetailsAreDistinctSentences) {
    std::set<std::string> details;
    for (const Level level : {Level::standard, Level::core, Level::off}) {
        for (const bool running : {true, false}) {
            for (const bool listening : {true, false}) {
                details.insert(DiagnosticsCaptureStatus::current(level, listening, running).detail);
            }
        }
    }
    // Twelve calls give eight texts: standard and core have three each, because listening makes no
    // difference while running, and off has two.
    EXPECT_EQ(details.size(), 8u);
}

TEST(DiagnosticsCaptureStatusTests, VerboseAndTraceReadAsStandard) {
    for (const Level level : {Level::verbose, Level::trace}) {
        for (const bool listening : {true, false}) {
            for (const bool running : {true, false}) {
                EXPECT_EQ(DiagnosticsCaptureStatus::current(level, listening, running),
                          DiagnosticsCaptureStatus::current(Level::standard, listening, running));
            }
        }
    }
}

}  // namespace
}  // namespace lumenvale
