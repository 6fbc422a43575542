/*
 * Builds Diagnostics folders on disk and checks how runs are listed, measured and pruned. Tests
 * create run folders with fixed modification times, so that age order does not depend on how fast
 * the test runs, then call the catalog with the base folder and compare both its result and what
 * is left on disk. Links pointing into a second temporary folder show that neither listing,
 * measuring nor pruning reaches outside the diagnostics folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <map>
#include <string>
#include <vector>

#include "App/Diagnostics/DiagnosticsCatalog.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

class DiagnosticsCatalogTests : public ::testing::Test {
protected:
    fs::path diagnostics() const { return DiagnosticsCatalog::diagnosticsDirectory(base.path()); }

    // A run folder holding `bytes` of data, modified `secondsAgo` before a fixed moment.
    fs::path makeRun(const std::string& name, double secondsAgo, std::size_t bytes = 100) {
        const fs::path run = diagnostics() / name;
        TemporaryFolder::writeAll(run / "events" / "lifecycle.ndjson", std::string(bytes, 'x'));
        // The time is set last, because creating `events` inside the run folder changes the
        // folder's own modification time.
        setModified(run, secondsAgo);
        return run;
    }

    // lutimes changes a link itself and not its target. The fraction of a second is dropped, so
    // ages given here should differ by whole seconds when the order matters.
    static void setModified(const fs::path& path, double secondsAgo) {
        const double when = 1'770'000'000.0 - secondsAgo;
        timeval times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when);
        times[0].tv_usec = times[1].tv_usec = 0;
        ASSERT_EQ(::lutimes(path.c_str(), times), 0);
    }

    static std::vector<std::string> ids(const std::vector<DiagnosticsCatalog::Run>& runs) {
        std::vector<std::string> result;
        for (const auto& run : runs) result.push_back(run.id());
        return result;
    }

    TemporaryFolder base;
};

TEST_F(DiagnosticsCatalogTests, ListsOnlyRealRunFoldersNewestFirstWithTheGreaterNameFirstOnEqualDates) {
    makeRun("Live-2026-03-01-10-15-00", 10);
    // Same date as the run above, so the name decides: the longer name with the suffix is the
    // greater one and comes first.
    makeRun("Live-2026-03-01-10-15-00-2", 10);
    makeRun("Live-2026-03-02-09-00-00", 5);
    // From here on come entries that must not be listed: a lower-case prefix, a leading dot, a
    // plain file and a link to a folder. The first two are newer than the real runs, so accepting
    // either would put it at the head of the list.
    makeRun("live-2026-03-01-10-15-00", 1);
    makeRun(".Live-hidden", 1);
    TemporaryFolder::writeAll(diagnostics() / "Live-notes", "a file");
    TemporaryFolder outside;
    TemporaryFolder::writeAll(outside.path() / "Live-elsewhere" / "keep.txt", "keep");
    fs::create_directory_symlink(outside.path() / "Live-elsewhere", diagnostics() / "Live-link");

    EXPECT_EQ(ids(DiagnosticsCatalog::runs(base.path())),
              (std::vector<std::string>{"Live-2026-03-02-09-00-00", "Live-2026-03-01-10-15-00-2",
                                        "Live-2026-03-01-10-15-00"}));
}

TEST_F(DiagnosticsCatalogTests, NoDiagnosticsFolderOrALinkedOneGivesNoRuns) {
    EXPECT_TRUE(DiagnosticsCatalog::runs(base.path()).empty());
    EXPECT_EQ(DiagnosticsCatalog::pruneRuns(base.path(), 30, 1, 3), DiagnosticsCatalog::PruneResult{});

    TemporaryFolder elsewhere;
    // Five run-like folders behind a link in place of the diagnostics folder. The limits used
    // below, one run and a budget of zero, would remove some of them if the link were followed.
    for (int i = 0; i < 5; ++i) TemporaryFolder::writeAll(elsewhere.path() / ("Live-" + std::to_string(i)) / "f", "x");
    fs::create_directory_symlink(elsewhere.path(), diagnostics());
    EXPECT_TRUE(DiagnosticsCatalog::runs(base.path()).empty());
    EXPECT_EQ(DiagnosticsCatalog::pruneRuns(base.path(), 1, 0, 1).prunedRuns, 0);
    EXPECT_TRUE(fs::exists(elsewhere.path() / "Live-4" / "f"));
}

TEST_F(DiagnosticsCatalogTests, SizeCountsFilesBelowButNeverFollowsALink) {
    const fs::path run = makeRun("Live-a", 0, 10000);
    TemporaryFolder outside;
    TemporaryFolder::writeAll(outside.path() / "big", std::string(200000, 'y'));
    fs::create_directory_symlink(outside.path(), run / "linked");
    const auto size = DiagnosticsCatalog::directorySize(run);
    // The test fixes bounds and not an exact size: at least the 10000 bytes written, and less than
    // the 200000 bytes that lie behind the link.
    EXPECT_GE(size, 10000);
    EXPECT_LT(size, 200000);
    EXPECT_EQ(DiagnosticsCatalog::directorySize(base.path() / "missing"), 0);
}

TEST_F(DiagnosticsCatalogTests, ThirtyFiveSmallRunsLoseTheFiveOldest) {
    // The number in the name grows as the age falls: Live-100 is 35 seconds old and Live-134 is
    // one second old. With a limit of 30 runs, Live-100 to Live-104 have to go, which leaves
    // Live-105 as the oldest.
    for (int i = 0; i < 35; ++i) makeRun("Live-" + std::to_string(100 + i), 35 - i, 1000);
    // A link among the oldest entries is not a run: it is neither counted nor removed, nor what it points to.
    TemporaryFolder outside;
    TemporaryFolder::writeAll(outside.path() / "precious.txt", "keep");
    fs::create_directory_symlink(outside.path(), diagnostics() / "Live-000-link");

    // Measured before pruning, since the folders no longer exist afterwards.
    const auto expectedFreed = [&] {
        std::int64_t total = 0;
        for (int i = 100; i < 105; ++i) total += DiagnosticsCatalog::directorySize(diagnostics() / ("Live-" + std::to_string(i)));
        return total;
    }();
    const auto result = DiagnosticsCatalog::pruneRuns(base.path(), 30, 2147483648, 3);

    EXPECT_EQ(result.prunedRuns, 5);
    EXPECT_EQ(result.freedBytes, expectedFreed);
    const auto left = DiagnosticsCatalog::runs(base.path());
    ASSERT_EQ(left.size(), 30u);
    EXPECT_EQ(left.back().id(), "Live-105");
    EXPECT_TRUE(fs::exists(diagnostics() / "Live-000-link"));
    EXPECT_TRUE(fs::exists(outside.path() / "precious.txt"));
}

TEST_F(DiagnosticsCatalogTests, NoMoreRunsThanAlwaysKeptMeasuresNothing) {
    for (int i = 0; i < 3; ++i) makeRun("Live-" + std::to_string(i), i);
    int measured = 0;
    // The measuring callback claims 1 TiB a run against a budget of zero, so any use of it would
    // lead to pruning. With three runs and three protected, it must not be called at all.
    const auto result = DiagnosticsCatalog::pruneRuns(base.path(), 30, 0, 3, [&](const fs::path&) {
        ++measured;
        return std::int64_t{1} << 40;
    });
    EXPECT_EQ(result, DiagnosticsCatalog::PruneResult{});
    EXPECT_EQ(measured, 0);
    EXPECT_EQ(DiagnosticsCatalog::runs(base.path()).size(), 3u);
}

// Sizes in GiB, newest first, against a 2 GiB budget with three runs always kept.
struct BudgetCase {
    const char* name;
    std::vector<double> sizesGiB;
    // Index i in both lists is the run named "Live-i", with 0 the newest. The lists need equal
    // length, because the test walks `kept` to look up the sizes and folders.
    std::vector<bool> kept;
};

// GoogleTest finds this through the parameter's type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const BudgetCase& budgetCase, std::ostream* out) { *out << budgetCase.name; }

class DiagnosticsCatalogBudgetTests : public DiagnosticsCatalogTests,
                                      public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(DiagnosticsCatalogBudgetTests, KeepsWhatFitsTheBudgetAfterTheNewestThree) {
    const auto& param = GetParam();
    std::map<fs::path, std::int64_t> sizes;
    for (std::size_t i = 0; i < param.sizesGiB.size(); ++i) {
        const auto run = makeRun("Live-" + std::to_string(i), static_cast<double>(i));
        // GiB to whole bytes, with the fraction cut off: 0.8 becomes 858993459.
        sizes[run] = static_cast<std::int64_t>(param.sizesGiB[i] * 1073741824.0);
    }
    std::int64_t expectedFreed = 0;
    int expectedPruned = 0;
    for (std::size_t i = 0; i < param.kept.size(); ++i) {
        if (param.kept[i]) continue;
        ++expectedPruned;
        expectedFreed += sizes[diagnostics() / ("Live-" + std::to_string(i))];
    }

    // The folders really hold 100 bytes each; the callback supplies the pretended sizes. `at`
    // throws for a path that was not created above, so a run asked for under another path makes
    // the test fail.
    const auto result = DiagnosticsCatalog::pruneRuns(base.path(), 30, 2147483648, 3,
                                                      [&](const fs::path& run) { return sizes.at(run); });

    EXPECT_EQ(result.prunedRuns, expectedPruned);
    EXPECT_EQ(result.freedBytes, expectedFreed);
    for (std::size_t i = 0; i < param.kept.size(); ++i) {
        EXPECT_EQ(fs::exists(diagnostics() / ("Live-" + std::to_string(i))), param.kept[i]) << "run " << i;
    }
}

// In the first case the newest three add up to 1.4 GiB; 0.9 more would make 2.3, over the budget,
// so that run goes, yet the older 0.3 still fits at 1.7 and stays. In the second the protected
// three already take 3.2 GiB, so even 0.01 does not fit. In the third both runs are among the
// newest three and stay despite their 3.0 GiB.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosticsCatalogBudgetTests,
    ::testing::Values(BudgetCase{"LargeRunSkippedSmallerOlderKept", {0.8, 0.4, 0.2, 0.9, 0.3},
                                 {true, true, true, false, true}},
                      BudgetCase{"NewestThreeKeptOverBudget", {1.5, 1.0, 0.7, 0.01, 0.01},
                                 {true, true, true, false, false}},
                      BudgetCase{"TwoLargeRunsNeverPruned", {1.5, 1.5}, {true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumenvale
