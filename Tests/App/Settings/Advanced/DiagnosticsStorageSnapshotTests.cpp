/*
 * Builds diagnostics run folders on disk and checks the texts and tones that a snapshot derives
 * from them. A snapshot is made either from the base folder, where it must find the latest run, or
 * from one given run. File modification times decide whether a report is stale, and the JSON
 * report supplies the audit row. Tests set those times themselves, so results do not hang on how
 * fast files are written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Settings/Advanced/DiagnosticsStorageSnapshot.hpp"
#include "Tests/App/Diagnostics/DiagnosticsRunFolder.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using testing::DiagnosticsRunFolder;
using Tone = DiagnosticsStorageSnapshot::Tone;
using Summary = DiagnosticsStorageSnapshot::AuditSummary;

// Language and time zone are fixed, as the dates in the expected texts would otherwise vary with
// the machine.
const DiagnosticsStorageSnapshot::Options storageSnapshotOptions{"zh-Hans-CN", "UTC"};

class DiagnosticsStorageSnapshotTests : public ::testing::Test {
protected:
    // Reads the folder anew on each call, so files must be in place before it.
    DiagnosticsStorageSnapshot snapshot() const {
        return DiagnosticsStorageSnapshot::make(base.path(), storageSnapshotOptions);
    }

    TemporaryFolder base;
};

TEST_F(DiagnosticsStorageSnapshotTests, WithoutARunEveryRowSaysSo) {
    const auto empty = snapshot();
    EXPECT_EQ(empty.latestRun, std::nullopt);
    EXPECT_EQ(empty.latestRunSubtitle, "还没有保存过会议分析数据。");
    EXPECT_EQ(empty.latestReportSubtitle, "还没有保存过会议分析数据；会先打开 Diagnostics 文件夹。");
    EXPECT_EQ(empty.audit, (Summary{"无会话", "还没有保存过会议分析数据。", Tone::neutral}));
    EXPECT_EQ(empty.badges, DiagnosticsRunStatusBadges{});
}

TEST_F(DiagnosticsStorageSnapshotTests, TheLatestRunIsNamedWithItsMediumDateAndShortTime) {
    DiagnosticsRunFolder older(base.path(), "Live-2026-01-01-00-00-00");
    // Makes this run the earlier one by modification time as well as by name.
    DiagnosticsRunFolder::setModified(older.directory(), DiagnosticsRunFolder::moment - 100);
    DiagnosticsRunFolder folder(base.path());
    DiagnosticsRunFolder::setModified(folder.directory(), DiagnosticsRunFolder::moment);
    const auto latest = snapshot();
    ASSERT_TRUE(latest.latestRun);
    EXPECT_EQ(latest.latestRun->directory, folder.directory());
    // The date shown is not taken from the folder name: that says 1 March at 10:15, the text 2
    // February at 02:40.
    EXPECT_EQ(latest.latestRunSubtitle, "Live-2026-03-01-10-15-00 · 2026年2月2日 02:40");
    const auto english = DiagnosticsStorageSnapshot::make(folder.run(), {"en-US", "UTC"});
    // English short times have a narrow no-break space before AM; an ordinary space would not
    // match.
    EXPECT_EQ(english.latestRunSubtitle, "Live-2026-03-01-10-15-00 · Feb 2, 2026, 2:40\u202fAM");
}

TEST_F(DiagnosticsStorageSnapshotTests, TheReportRowNamesWhichReportExistsAndWhetherItIsStale) {
    DiagnosticsRunFolder folder(base.path());
    // The raw data sits at offset 10, so a report at 12 is newer and one at 1 is stale. With both
    // reports present, one stale file is enough to suggest making them again, as the second row
    // shows.
    folder.write("perf.csv", "x", 10);
    struct Case {
        std::optional<double> markdown;  // offsets of the report files; none: absent
        std::optional<double> json;
        std::string text;
    };
    const std::vector<Case> cases = {
        {12, 12, "最近会话 Live-2026-03-01-10-15-00 已有 diagnostics-report.md/json。"},
        {12, 1, "最近会话 Live-2026-03-01-10-15-00 的原始数据晚于报告；建议重新生成。"},
        {12, std::nullopt, "最近会话 Live-2026-03-01-10-15-00 已有 diagnostics-report.md；JSON 报告缺失。"},
        {1, std::nullopt, "最近会话 Live-2026-03-01-10-15-00 的 Markdown 报告已陈旧，且 JSON 报告缺失。"},
        {std::nullopt, 12, "最近会话 Live-2026-03-01-10-15-00 已有 diagnostics-report.json；Markdown 报告缺失。"},
        {std::nullopt, 1, "最近会话 Live-2026-03-01-10-15-00 的 JSON 报告已陈旧，且 Markdown 报告缺失。"},
        {std::nullopt, std::nullopt, "最近会话 Live-2026-03-01-10-15-00 还没有 report；发布包只提供打开已有报告。"},
    };
    for (const auto& c : cases) {
        // Clears the reports of the previous row, which would otherwise make an absent file look
        // present.
        std::filesystem::remove_all(folder.directory() / "report");
        if (c.markdown) folder.write("report/diagnostics-report.md", "# r", *c.markdown);
        if (c.json) folder.writeReportJson("{}", *c.json);
        EXPECT_EQ(DiagnosticsStorageSnapshot::make(folder.run(), storageSnapshotOptions).latestReportSubtitle, c.text);
    }
}

TEST_F(DiagnosticsStorageSnapshotTests, TheAuditRowFollowsTheReportsAuditSeverity) {
    DiagnosticsRunFolder folder(base.path());
    folder.makeFullRun();
    EXPECT_EQ(DiagnosticsStorageSnapshot::make(folder.run(), storageSnapshotOptions).audit,
              (Summary{"待生成", "没有 diagnostics-report.json；发布包不包含本地报告生成工具。", Tone::neutral}));
    const std::string advice = "。按报告里的 Suggested Next Steps 修完再继续堆数据。";
    // The status is matched without regard to case, but an unknown one is shown as written, such
    // as "Skipped". A missing leak count or an empty list of checks appears as "-". Names of
    // failed checks are joined with "、" and kept as plain text, markup included.
    const std::vector<std::pair<std::string, Summary>> cases = {
        {R"({"report":{}})",
         {"缺失", "报告里没有 betaAudit；请重新生成报告或检查 diagnostics-report.json。", Tone::warning}},
        {R"({"betaAudit":{"status":"PASS"}})", {"通过", "Internal Beta Audit 通过，ghostLeaks=-。", Tone::pass}},
        {R"({"betaAudit":{"status":"pass","ghostLeakCount":4}})",
         {"通过", "Internal Beta Audit 通过，ghostLeaks=4。", Tone::pass}},
        {R"({"betaAudit":{"status":"warning","checks":[]}})", {"警告", "警告：-" + advice, Tone::warning}},
        {R"({"betaAudit":{"status":"fail","checks":[{"name":"ghosts","status":"fail"},{"name":"<b>lag</b>","status":"fail"}]}})",
         {"失败", "失败：ghosts、<b>lag</b>" + advice, Tone::failure}},
        {R"({"betaAudit":{"status":"Skipped"}})", {"未知", "无法识别 audit 状态：Skipped。", Tone::warning}},
    };
    for (const auto& [json, summary] : cases) {
        // Each row replaces the report in the same run, so only the JSON differs between cases.
        folder.writeReportJson(json);
        EXPECT_EQ(DiagnosticsStorageSnapshot::make(folder.run(), storageSnapshotOptions).audit, summary) << json;
    }
}

}  // namespace
}  // namespace lumenvale
