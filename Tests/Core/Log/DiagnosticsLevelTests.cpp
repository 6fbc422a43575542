/*
 * Fixes the contract of the diagnostics levels: their order, stored names and numbers, display
 * texts, and what each level switches on. The conversions are tested in both directions, from
 * level to stored form and back. The tables list the levels in ascending order and have to grow
 * with the enumeration.
 */
#include <gtest/gtest.h>

#include <string>

#include "Core/Log/DiagnosticsLevel.hpp"

namespace lumenvale {
namespace {

TEST(DiagnosticsLevelTests, StorageNamesRoundTripExactlyAndNothingElseParses) {
    for (DiagnosticsLevel level : allDiagnosticsLevels) {
        EXPECT_EQ(diagnosticsLevelFromStorageName(storageName(level)), level);
        EXPECT_EQ(diagnosticsLevelFromRawValue(rawValue(level)), level);
    }
    EXPECT_EQ(diagnosticsLevelFromStorageName("trace"), DiagnosticsLevel::trace);
    // Parsing is exact: other case, surrounding blanks, the empty text and unknown words give no
    // level instead of a nearby one.
    for (const char* text : {"Core", " core", "core ", "", "CORE", "full"}) {
        EXPECT_EQ(diagnosticsLevelFromStorageName(text), std::nullopt) << "'" << text << "'";
    }
    // -1 and 5 lie just outside the valid range 0 to 4.
    for (int value : {-1, 5, 100}) EXPECT_EQ(diagnosticsLevelFromRawValue(value), std::nullopt) << value;
}

TEST(DiagnosticsLevelTests, CasesAreOrderedWithTheirPersistedNamesAndTitles) {
    struct Row {
        DiagnosticsLevel level;
        int raw;
        const char* storage;
        const char* title;
    };
    // The numbers and storage names are what the parsing functions accept. Changing one alters how
    // a value stored earlier is read.
    const Row rows[] = {
        {DiagnosticsLevel::off, 0, "off", "关闭"},           {DiagnosticsLevel::core, 1, "core", "核心"},
        {DiagnosticsLevel::standard, 2, "standard", "标准"}, {DiagnosticsLevel::verbose, 3, "verbose", "详细"},
        {DiagnosticsLevel::trace, 4, "trace", "核弹 Trace"},
    };
    // The sizes must agree before the loop uses one index for both lists.
    ASSERT_EQ(allDiagnosticsLevels.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(allDiagnosticsLevels[i], rows[i].level);
        EXPECT_EQ(rawValue(rows[i].level), rows[i].raw);
        EXPECT_EQ(storageName(rows[i].level), rows[i].storage);
        EXPECT_EQ(title(rows[i].level), rows[i].title);
        EXPECT_FALSE(detailText(rows[i].level).empty());
    }
    EXPECT_EQ(detailText(DiagnosticsLevel::trace), "☢ 全部 + pocketsphinx 完整原始流。会卡、文件巨大，用完记得调回去。");
    EXPECT_LT(DiagnosticsLevel::core, DiagnosticsLevel::standard);
}

TEST(DiagnosticsLevelTests, CapabilitiesFollowTheLevel) {
    struct Row {
        DiagnosticsLevel level;
        bool coreRun, sessionDiagnostics, breadcrumbs, recogniserRaw;
    };
    // Each step up adds exactly one capability and keeps the earlier ones: core has one, standard
    // two, verbose three and trace four.
    const Row rows[] = {
        {DiagnosticsLevel::off, false, false, false, false},    {DiagnosticsLevel::core, true, false, false, false},
        {DiagnosticsLevel::standard, true, true, false, false}, {DiagnosticsLevel::verbose, true, true, true, false},
        {DiagnosticsLevel::trace, true, true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(storageName(row.level)));
        EXPECT_EQ(writesCoreSessionRun(row.level), row.coreRun);
        EXPECT_EQ(writesSessionDiagnostics(row.level), row.sessionDiagnostics);
        EXPECT_EQ(writesRoutineBreadcrumbs(row.level), row.breadcrumbs);
        EXPECT_EQ(expandsRecogniserRaw(row.level), row.recogniserRaw);
    }
}

}  // namespace
}  // namespace lumenvale
