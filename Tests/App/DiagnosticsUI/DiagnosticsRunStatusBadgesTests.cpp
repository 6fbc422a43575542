/*
 * Checks which badges, in which order and tone, DiagnosticsRunStatusBadges::make derives from the
 * files of a run. The fixture provides a run folder on disk, a test fills it and adds or removes
 * single files, and folder.run() hands the run to make. Files have to be in place before that
 * call, so a test that changes them calls make again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/DiagnosticsUI/DiagnosticsRunStatusBadges.hpp"
#include "Tests/App/Diagnostics/DiagnosticsRunFolder.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

using testing::DiagnosticsRunFolder;
using Badges = std::vector<DiagnosticsRunStatusBadges::Badge>;
using Tone = DiagnosticsRunStatusBadges::Tone;

class DiagnosticsRunStatusBadgesTests : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so base must stay ahead of folder, which takes
    // its path from base.
    TemporaryFolder base;
    DiagnosticsRunFolder folder{base.path()};
};

TEST_F(DiagnosticsRunStatusBadgesTests, NoRunShowsThreeEmptyRows) {
    EXPECT_EQ(DiagnosticsRunStatusBadges::make(std::nullopt), DiagnosticsRunStatusBadges{});
}

TEST_F(DiagnosticsRunStatusBadgesTests, ACoreRunShowsItsCoreFilesAndAnAuditOnlyWhenAReportWasMade) {
    folder.makeCoreRun();
    std::filesystem::remove(folder.directory() / "settings.json");
    auto badges = DiagnosticsRunStatusBadges::make(folder.run());
    EXPECT_EQ(badges.coreRow,
              (Badges{{"manifest", Tone::pass}, {"settings", Tone::neutral}, {"lifecycle", Tone::pass}}));
    EXPECT_TRUE(badges.contentRow.empty());
    EXPECT_TRUE(badges.eventRow.empty());

    // The event row of a core run is empty until this report exists; then it holds the audit badge
    // alone, with no report badge beside it.
    folder.writeReportJson(R"({"betaAudit":{"status":"pass"}})");
    EXPECT_EQ(DiagnosticsRunStatusBadges::make(folder.run()).eventRow, (Badges{{"audit pass", Tone::pass}}));
}

TEST_F(DiagnosticsRunStatusBadgesTests, AFullRunWithoutReportShowsItsEventFilesAndANeutralReport) {
    folder.makeFullRun();
    // A missing event file keeps its place in the row and turns neutral. A report with markdown
    // but no JSON is neutral too and brings no audit badge.
    std::filesystem::remove(folder.directory() / "events/boundary.ndjson");
    folder.write("report/diagnostics-report.md", "# only markdown");
    const auto badges = DiagnosticsRunStatusBadges::make(folder.run());
    EXPECT_EQ(badges.coreRow, (Badges{{"manifest", Tone::pass}, {"timeline", Tone::pass}, {"perf", Tone::pass}}));
    EXPECT_EQ(badges.contentRow, (Badges{{"source", Tone::pass}, {"bilingual", Tone::pass}}));
    EXPECT_EQ(badges.eventRow,
              (Badges{{"boundary", Tone::neutral}, {"translation", Tone::pass}, {"report", Tone::neutral}}));
}

TEST_F(DiagnosticsRunStatusBadgesTests, TheAuditBadgeCarriesTheStatusAsWrittenAndItsSeverityAsTone) {
    folder.makeFullRun();
    folder.write("report/diagnostics-report.md", "# r");
    // The label keeps the spelling of the status while the tone ignores case: WARN and Warning
    // both give a warning. An audit without a status shows a dash; a missing audit or unparsable
    // JSON shows a question mark.
    const std::vector<std::pair<std::string, DiagnosticsRunStatusBadges::Badge>> cases = {
        {R"({"betaAudit":{"status":"WARN"}})", {"audit WARN", Tone::warning}},
        {R"({"betaAudit":{"status":"Warning"}})", {"audit Warning", Tone::warning}},
        {R"({"betaAudit":{"status":"failed"}})", {"audit failed", Tone::failure}},
        {R"({"betaAudit":{"status":"skipped"}})", {"audit skipped", Tone::neutral}},
        {R"({"betaAudit":{}})", {"audit -", Tone::neutral}},
        {R"({"noAudit":true})", {"audit ?", Tone::neutral}},
        {"not json", {"audit ?", Tone::neutral}},
    };
    for (const auto& [json, badge] : cases) {
        folder.writeReportJson(json);
        EXPECT_EQ(DiagnosticsRunStatusBadges::make(folder.run()).eventRow,
                  (Badges{{"boundary", Tone::pass}, {"translation", Tone::pass}, {"report", Tone::pass}, badge}))
            << json;
    }
}

}  // namespace
}  // namespace lumenvale
