/*
 * Writes run folders to disk and checks what the probes conclude from them: core-only or full run,
 * which expected files are present, whether a report exists, is complete or is stale, and what its
 * audit says. The manifest decides the kind of run, and the kind decides which files are looked
 * for. Several tests overwrite one file case by case in the same folder, so the probes have to
 * read the disk afresh on each call. The last test needs no folder and checks how JSON values turn
 * into text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Diagnostics/DiagnosticsJsonValue.hpp"
#include "App/Diagnostics/DiagnosticsRunProbes.hpp"
#include "Tests/App/Diagnostics/DiagnosticsRunFolder.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace Probes = DiagnosticsRunProbes;
using testing::DiagnosticsRunFolder;
using Statuses = std::vector<DiagnosticsArtifactStatus>;

class DiagnosticsRunProbesTests : public ::testing::Test {
protected:
    TemporaryFolder base;
    // Must stay below `base`, because members are initialised in order of declaration and this one
    // creates its folder under the base path.
    DiagnosticsRunFolder folder{base.path()};
};

TEST_F(DiagnosticsRunProbesTests, CoreOnlyAndFullRunsListTheirOwnFiles) {
    folder.makeCoreRun();
    EXPECT_TRUE(Probes::isCoreOnlyRun(folder.run()));
    EXPECT_EQ(Probes::coreArtifactStatuses(folder.run()),
              (Statuses{{"manifest", true}, {"settings", true}, {"lifecycle", true}}));
    EXPECT_TRUE(Probes::contentArtifactStatuses(folder.run()).empty());

    DiagnosticsRunFolder full(base.path(), "Live-full");
    full.makeFullRun();
    // A missing file must stay in the list with the value false, not drop out of it.
    std::filesystem::remove(full.directory() / "bilingual-transcript.txt");
    EXPECT_FALSE(Probes::isCoreOnlyRun(full.run()));
    EXPECT_EQ(Probes::coreArtifactStatuses(full.run()),
              (Statuses{{"manifest", true}, {"timeline", true}, {"perf", true}}));
    EXPECT_EQ(Probes::contentArtifactStatuses(full.run()), (Statuses{{"source", true}, {"bilingual", false}}));
    EXPECT_TRUE(Probes::hasTranslationEvents(full.run()));
    EXPECT_TRUE(Probes::hasLifecycleEvents(full.run()));
}

// When in doubt a run counts as full, so an empty folder is expected to list the full run's files,
// all marked absent.
TEST_F(DiagnosticsRunProbesTests, AFolderWithoutAReadableManifestCountsAsAFullRun) {
    EXPECT_FALSE(Probes::isCoreOnlyRun(folder.run()));
    EXPECT_EQ(Probes::coreArtifactStatuses(folder.run()),
              (Statuses{{"manifest", false}, {"timeline", false}, {"perf", false}}));
    EXPECT_EQ(Probes::contentArtifactStatuses(folder.run()), (Statuses{{"source", false}, {"bilingual", false}}));

    // Text that is not JSON, JSON that is not an object, and an object cut off before its closing
    // brace. The last one names the core-only kind, so a reader that accepted partial input would
    // classify the run wrongly.
    for (const char* manifest : {"not json", "[1,2]", R"({"kind":"liveSessionCoreDiagnosticsManifest")"}) {
        folder.write("manifest.json", manifest);
        EXPECT_FALSE(Probes::manifestObject(folder.run())) << manifest;
        EXPECT_FALSE(Probes::isCoreOnlyRun(folder.run())) << manifest;
    }
}

TEST_F(DiagnosticsRunProbesTests, AnotherKindWithoutFullCaptureIsCoreOnly) {
    // The core manifest kind settles the matter even beside a true flag, as the last row shows.
    // For another kind the flag decides, and it has to be the boolean false: the text "false"
    // leaves the run a full one.
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"kind":"somethingElse","capturesFullDiagnostics":false})", true},
        {R"({"kind":"somethingElse","capturesFullDiagnostics":true})", false},
        {R"({"kind":"somethingElse","capturesFullDiagnostics":"false"})", false},
        {R"({"kind":"liveSessionCoreDiagnosticsManifest","capturesFullDiagnostics":true})", true},
    };
    for (const auto& [manifest, coreOnly] : cases) {
        folder.write("manifest.json", manifest);
        EXPECT_EQ(Probes::isCoreOnlyRun(folder.run()), coreOnly) << manifest;
    }
}

TEST_F(DiagnosticsRunProbesTests, AFifoOrAnOversizedManifestReadsAsUnreadableWithoutBlocking) {
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
    // would hang the test.
    ASSERT_EQ(::mkfifo((folder.directory() / "manifest.json").c_str(), 0600), 0);
    EXPECT_FALSE(Probes::manifestObject(folder.run()));
    // Presence is a separate question from readability: the entry exists, so its status is true.
    EXPECT_EQ(Probes::coreArtifactStatuses(folder.run()).front(), (DiagnosticsArtifactStatus{"manifest", true}));

    std::filesystem::remove(folder.directory() / "manifest.json");
    std::string huge = R"({"kind":"liveSessionCoreDiagnosticsManifest","pad":")";
    // The padding alone is as long as the limit, so the text around it takes the file over. The
    // content is otherwise a valid core-only manifest, which means the size is the one reason for
    // the answer below.
    huge += std::string(Probes::maxManifestBytes, 'x') + "\"}";
    folder.write("manifest.json", huge);
    EXPECT_FALSE(Probes::isCoreOnlyRun(folder.run()));

    std::filesystem::create_directories(folder.directory() / "report");
    // The JSON report gets the same treatment: no audit can be read from it, yet the report counts
    // as existing.
    ASSERT_EQ(::mkfifo((folder.directory() / "report/diagnostics-report.json").c_str(), 0600), 0);
    EXPECT_FALSE(Probes::betaAuditStatus(folder.run()));
    EXPECT_TRUE(Probes::hasReport(folder.run()));
}

TEST_F(DiagnosticsRunProbesTests, ReportsOpenMarkdownFirstAndCountAsCompleteOnlyInPairs) {
    EXPECT_FALSE(Probes::hasReport(folder.run()));
    EXPECT_EQ(Probes::reportURLForOpening(folder.run()), std::nullopt);

    // One of the two report files is enough to have a report and to open it, but not to call it
    // complete. Once the Markdown file is there too, it is preferred for opening.
    folder.writeReportJson("{}");
    EXPECT_TRUE(Probes::hasReport(folder.run()));
    EXPECT_FALSE(Probes::hasCompleteReport(folder.run()));
    EXPECT_EQ(Probes::reportURLForOpening(folder.run()), folder.directory() / "report/diagnostics-report.json");

    folder.write("report/diagnostics-report.md", "# report");
    EXPECT_TRUE(Probes::hasCompleteReport(folder.run()));
    EXPECT_EQ(Probes::reportURLForOpening(folder.run()), folder.directory() / "report/diagnostics-report.md");
}

TEST_F(DiagnosticsRunProbesTests, AReportIsStaleOnlyWhenItsOlderFileLiesMoreThanHalfASecondBeforeTheNewestInput) {
    folder.writeAll({"manifest.json", "timeline.json"}, 0);
    folder.write("events/translation.ndjson", "x", 10);  // the newest input

    struct Case {
        double markdownOffset;
        double jsonOffset;
        bool stale;
    };
    // The older of the two report files is compared with the newest input at 10. At 9.5 the gap is
    // exactly 0.5 s, which is still allowed, and that offset has an exact binary form, so rounding
    // cannot tip the case. In the last row 9.4 counts and not 12, which gives a gap of 0.6 s.
    const std::vector<Case> cases = {
        {9.7, 9.7, false},   // 0.3 s older
        {9.4, 9.4, true},    // 0.6 s older
        {9.5, 9.5, false},   // exactly the tolerance
        {12, 12, false},     // newer than every input
        {9.4, 12, true},     // an old Markdown report beside a new JSON report
    };
    for (const auto& c : cases) {
        folder.write("report/diagnostics-report.md", "# r", c.markdownOffset);
        folder.writeReportJson("{}", c.jsonOffset);
        EXPECT_EQ(Probes::isReportStale(folder.run()), c.stale) << c.markdownOffset << " " << c.jsonOffset;
    }
    // The last case left a JSON report at 12, later than the inputs. The answer is still 10, so
    // report files do not count as inputs.
    EXPECT_DOUBLE_EQ(*Probes::reportInputModifiedAt(folder.run()), DiagnosticsRunFolder::moment + 10);
}

TEST_F(DiagnosticsRunProbesTests, AReportWithoutInputsOrAnInputsWithoutReportIsNeverStale) {
    // The report is dated well before the moment, but without an input there is nothing to compare
    // it with.
    folder.writeReportJson("{}", -100);
    EXPECT_EQ(Probes::reportInputModifiedAt(folder.run()), std::nullopt);
    EXPECT_FALSE(Probes::isReportStale(folder.run()));

    DiagnosticsRunFolder other(base.path(), "Live-other");
    other.write("perf.csv", "x", 100);
    EXPECT_FALSE(Probes::isReportStale(other.run()));
}

struct AuditCase {
    std::string json;
    std::optional<DiagnosticsBetaAuditStatus> expected;
    // Checked just for rows that expect an audit, so rows expecting none can leave it at the
    // default.
    DiagnosticsBetaAuditStatus::Severity severity = DiagnosticsBetaAuditStatus::Severity::unknown;
};

TEST_F(DiagnosticsRunProbesTests, TheAuditIsReadLenientlyFromTheJsonReport) {
    using Severity = DiagnosticsBetaAuditStatus::Severity;
    // A missing status reads as "-", and a number or boolean becomes text. Check statuses must
    // match exactly: in the long row "fail" occurs three times and "warn" twice, while "FAIL" and
    // "failed" do not count. Checks whose name is missing or not a string are counted but not
    // listed, hence two failed names for three failures. A checks value that is no array, or an
    // array holding a non-object, yields no checks. An audit that is not an object, a root that is
    // not one, or broken JSON gives no audit.
    const std::vector<AuditCase> cases = {
        {R"({"betaAudit":{"status":"PASS","ghostLeakCount":0}})", DiagnosticsBetaAuditStatus{"PASS", 0, 0, 0, {}, {}},
         Severity::pass},
        {R"({"betaAudit":{}})", DiagnosticsBetaAuditStatus{"-", 0, 0, std::nullopt, {}, {}}, Severity::unknown},
        {R"({"betaAudit":{"status":1}})", DiagnosticsBetaAuditStatus{"1.0", 0, 0, std::nullopt, {}, {}},
         Severity::unknown},
        {R"({"betaAudit":{"status":true}})", DiagnosticsBetaAuditStatus{"true", 0, 0, std::nullopt, {}, {}},
         Severity::unknown},
        {R"({"betaAudit":{"status":"fail","checks":[
            {"name":"ghosts","status":"fail"},{"status":"fail"},{"name":"lag","status":"warn"},
            {"name":"x","status":"FAIL"},{"name":"y","status":"failed"},{"name":7,"status":"warn"},
            {"name":"late","status":"fail"}]}})",
         DiagnosticsBetaAuditStatus{"fail", 3, 2, std::nullopt, {"ghosts", "late"}, {"lag"}}, Severity::failure},
        {R"({"betaAudit":{"status":"Warning","checks":{"name":"a","status":"fail"}}})",
         DiagnosticsBetaAuditStatus{"Warning", 0, 0, std::nullopt, {}, {}}, Severity::warning},
        {R"({"betaAudit":{"status":"warn","checks":[{"name":"a","status":"fail"}, 3]}})",
         DiagnosticsBetaAuditStatus{"warn", 0, 0, std::nullopt, {}, {}}, Severity::warning},
        {R"({"betaAudit":"PASS"})", std::nullopt},
        {R"({"other":{}})", std::nullopt},
        {R"([{"betaAudit":{}}])", std::nullopt},
        {R"({"betaAudit":{})", std::nullopt},
    };
    for (const auto& c : cases) {
        folder.writeReportJson(c.json);
        const auto audit = Probes::betaAuditStatus(folder.run());
        EXPECT_EQ(audit, c.expected) << c.json;
        if (audit) {
            EXPECT_EQ(audit->severity(), c.severity) << c.json;
        }
    }
    std::filesystem::remove(folder.directory() / "report/diagnostics-report.json");
    EXPECT_EQ(Probes::betaAuditStatus(folder.run()), std::nullopt);
}

TEST_F(DiagnosticsRunProbesTests, GhostLeakCountsOutsideTheIntegerRangeOrNotPlainDigitsAreAbsent) {
    // JSON numbers lose their fraction towards zero, so 3.7 gives 3 and -3.7 gives -3. Strings may
    // hold an optional sign and digits and nothing else, not even a space. Both forms must fit a
    // signed 64-bit integer: the two extremes are accepted, and one above the maximum, written as
    // a string, is absent instead of wrapped or clamped.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"3", 3},          {"3.0", 3},        {"3.7", 3},      {"-3.7", -3},       {R"("3")", 3},
        {R"("+3")", 3},    {R"("-12")", -12}, {R"("3 ")", {}}, {R"(" 3")", {}},    {R"("three")", {}},
        {R"("")", {}},     {R"("-")", {}},    {"1e300", {}},   {"-1e20", {}},      {"true", {}},
        {"9223372036854775807", INT64_MAX},   {"-9223372036854775808", INT64_MIN},
        {"18446744073709551615", {}},         {R"("9223372036854775808")", {}},   {"9.3e18", {}},
        {R"("-9223372036854775808")", INT64_MIN},
    };
    for (const auto& [text, expected] : cases) {
        // The text goes into the JSON unchanged, so the cases with inner quotes become strings and
        // the others numbers or a boolean.
        folder.writeReportJson(R"({"betaAudit":{"ghostLeakCount":)" + text + "}}");
        const auto audit = Probes::betaAuditStatus(folder.run());
        // An assertion that ends the test, because the audit is dereferenced next. It also shows
        // that an unusable count does not cost the rest of the audit.
        ASSERT_TRUE(audit) << text;
        EXPECT_EQ(audit->ghostLeakCount, expected) << text;
    }
}

TEST(DiagnosticsJsonValueTests, NumbersBecomeTheirShortestRoundTripTextWithAPoint) {
    // Whole numbers gain ".0", so 1 becomes "1.0", while a value written with an exponent stays as
    // it is. Strings pass through unquoted.
    const std::vector<std::pair<nlohmann::json, std::string>> cases = {
        {1, "1.0"}, {2.5, "2.5"}, {-4, "-4.0"}, {0.1, "0.1"}, {1e300, "1e+300"}, {"text", "text"}, {false, "false"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(DiagnosticsJsonValue::stringValue(&value, "-"), text) << value;
    // A value with no simple text form, like a null pointer, yields the fallback given by the
    // caller.
    const nlohmann::json list = nlohmann::json::array();
    EXPECT_EQ(DiagnosticsJsonValue::stringValue(&list, "-"), "-");
    EXPECT_EQ(DiagnosticsJsonValue::stringValue(nullptr, "fallback"), "fallback");
}

}  // namespace
}  // namespace lumenvale
