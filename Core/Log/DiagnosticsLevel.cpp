/*
 * Maps diagnostics levels to their stored names and back, checks raw numbers, and supplies the
 * localised label and explanation. Names are read back by comparing against storageName, so the
 * two directions cannot drift apart. A new level needs a case in each switch here and a place in
 * allDiagnosticsLevels.
 */
#include "Core/Log/DiagnosticsLevel.hpp"

#include "Core/Text/CoreTranslationCatalog.hpp"

namespace lumenvale {

std::string_view storageName(DiagnosticsLevel level) {
    switch (level) {
        case DiagnosticsLevel::off:
            return "off";
        case DiagnosticsLevel::core:
            return "core";
        case DiagnosticsLevel::standard:
            return "standard";
        case DiagnosticsLevel::verbose:
            return "verbose";
        case DiagnosticsLevel::trace:
            return "trace";
    }
    // Reached only by a value outside the enumeration, such as one made by a cast.
    return "core";
}

std::optional<DiagnosticsLevel> diagnosticsLevelFromStorageName(std::string_view text) {
    // A level missing from allDiagnosticsLevels would be stored but never recognised again.
    for (DiagnosticsLevel level : allDiagnosticsLevels) {
        if (storageName(level) == text) return level;
    }
    return std::nullopt;
}

std::optional<DiagnosticsLevel> diagnosticsLevelFromRawValue(int value) {
    // Relies on the raw values running without gaps from off to trace: 4 gives trace, while -1 and
    // 5 give nothing.
    if (value < rawValue(DiagnosticsLevel::off) || value > rawValue(DiagnosticsLevel::trace)) return std::nullopt;
    return static_cast<DiagnosticsLevel>(value);
}

std::string title(DiagnosticsLevel level) {
    switch (level) {
        case DiagnosticsLevel::off:
            return coreLocalized("关闭");
        case DiagnosticsLevel::core:
            return coreLocalized("核心");
        case DiagnosticsLevel::standard:
            return coreLocalized("标准");
        case DiagnosticsLevel::verbose:
            return coreLocalized("详细");
        case DiagnosticsLevel::trace:
            return coreLocalized("核弹 Trace");
    }
    // A value outside the enumeration gets an empty label.
    return {};
}

std::string detailText(DiagnosticsLevel level) {
    switch (level) {
        case DiagnosticsLevel::off:
            return coreLocalized("出事只剩崩溃日志，几乎零开销。除非要绝对零负担，否则别选。");
        case DiagnosticsLevel::core:
            return coreLocalized("默认。极致性能：只记错误与关键启停，内存哨兵常驻，能定位大体问题。");
        case DiagnosticsLevel::standard:
            return coreLocalized("复现/长测推荐：额外写每会话诊断（性能、边界、仲裁、翻译摘要）。");
        case DiagnosticsLevel::verbose:
            return coreLocalized("全链路运行时事件 + debug 日志，开发排查用，会持续写盘。");
        case DiagnosticsLevel::trace:
            return coreLocalized("☢ 全部 + pocketsphinx 完整原始流。会卡、文件巨大，用完记得调回去。");
    }
    return {};
}

}  // namespace lumenvale
