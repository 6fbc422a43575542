/*
 * Tests the caption display cache by changing a committed segment list, passing it to
 * updateSourceRows and comparing the cache's rows, merged groups, index maps and counters with
 * what the list implies. The fixture holds the list, the cleared identifiers and a cache; a test
 * edits the list first and refreshes afterwards. The helper translate writes a unit's result into
 * the list and returns the matching patch, and the same refresh has to receive both.
 * expectConsistent derives the expected state from the list and the cleared identifiers alone, and
 * the last test applies it after every step of seeded random histories.
 */
#include "App/AppState/LiveCaptionDisplayCache.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace lumenvale {
namespace {

using Cache = LiveCaptionDisplayCache;
using Patch = LiveCaptionDisplayTranslationPatch;
using Row = LiveCaptionDisplaySegment;

// Sets only the text, the unit and the state. A test that needs another revision or an error text
// writes it through list.edit afterwards.
CaptionSegment committed(std::string text, std::optional<Uuid> unit = std::nullopt,
                         CaptionSegmentState state = CaptionSegmentState::final) {
    CaptionSegment segment;
    segment.sourceText = std::move(text);
    segment.translationUnitID = unit;
    segment.state = state;
    return segment;
}

// The caption engine's side of a refresh: its committed list, the store's cleared identifiers, and the cache.
class LiveCaptionDisplayCacheTests : public ::testing::Test {
protected:
    void commit(std::vector<CaptionSegment> segments) {
        for (CaptionSegment& segment : segments) list.push_back(std::move(segment));
    }
    void commitTexts(std::initializer_list<const char*> texts) {
        for (const char* text : texts) list.push_back(committed(text));
    }
    // The default reason does not force a rebuild, so a test that leaves it out measures what the
    // change to the list itself causes.
    void refresh(const std::string& reason = "asr.final", const std::optional<Patch>& patch = std::nullopt) {
        cache.updateSourceRows(list, cleared, reason, patch);
    }
    // Writes a unit's result into the committed segments as the translation flow does, and makes its patch.
    Patch translate(const std::vector<std::size_t>& positions, std::optional<std::string> translation,
                    Uuid unit = Uuid::random()) {
        // The last position carries the unit's result, and its identifier must be known before the
        // loop compares against it. For positions {0, 1} and "一二", segment 0 gets an empty text
        // and segment 1 gets "一二", with unit indexes 0 and 1 and a count of 2 in both. The
        // positions must not be empty, because back() is called on them.
        Patch patch{unit, {}, list[positions.back()].id, translation};
        for (std::size_t index = 0; index < positions.size(); ++index) {
            CaptionSegment& segment = list.edit(positions[index]);
            patch.segmentIDs.push_back(segment.id);
            segment.translationUnitID = unit;
            segment.translationResultSegmentID = patch.resultSegmentID;
            segment.translationUnitIndex = static_cast<int>(index);
            segment.translationUnitCount = static_cast<int>(positions.size());
            // When the unit failed, the result segment ends up with no translation at all, while
            // the other segments of the unit still get an empty text.
            segment.translatedText = segment.id == patch.resultSegmentID ? translation : std::string();
            // A failed unit keeps whatever error text the segment had; only a result clears it.
            if (translation) segment.translationError.reset();
        }
        return patch;
    }
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> texts;
        for (const Row& row : cache.sourceTextRows()) texts.push_back(row.sourceText);
        return texts;
    }
    // The reference for the cache's stable segments: the list in its own order without the cleared
    // ones. Blank segments stay in, although they get no row.
    std::vector<CaptionSegment> visibleCommitted() const {
        std::vector<CaptionSegment> visible;
        for (const CaptionSegment& segment : list) {
            if (!cleared.contains(segment.id)) visible.push_back(segment);
        }
        return visible;
    }
    // Every invariant the cache keeps between refreshes.
    void expectConsistent(const std::string& context) const { expectConsistent(cache, context); }
    // Takes the cache as a parameter, so a test with a cache of its own can still be checked
    // against the fixture's list and cleared identifiers.
    void expectConsistent(const Cache& subject, const std::string& context) const {
        const std::vector<CaptionSegment> stable = subject.stableSourceSegments().toVector();
        EXPECT_EQ(stable, visibleCommitted()) << context;
        const std::vector<Row> rows = subject.sourceTextRows().toVector();
        EXPECT_EQ(rows, Row::rows(stable)) << context;
        // Groups all rows again from row 0, which is the reference for groups that the cache may
        // have extended or patched piece by piece.
        const Row::MergedRows regrouped = Row::mergedBilingualRowsWithSpans(rows, 0);
        EXPECT_EQ(subject.mergedBilingualRows().toVector(), regrouped.rows) << context;
        EXPECT_EQ(subject.mergedBilingualSpans().toVector(), regrouped.spans) << context;
        // Equal sizes together with the lookups below rule out entries left over from segments
        // that are no longer shown.
        ASSERT_EQ(subject.stableSourceSegmentIndexByID().size(), stable.size()) << context;
        for (std::size_t index = 0; index < stable.size(); ++index) {
            EXPECT_EQ(subject.stableSourceSegmentIndexByID().at(stable[index].id), static_cast<int>(index)) << context;
        }
        ASSERT_EQ(subject.sourceRowIndexByID().size(), rows.size()) << context;
        for (std::size_t index = 0; index < rows.size(); ++index) {
            EXPECT_EQ(subject.sourceRowIndexByID().at(rows[index].id), static_cast<int>(index)) << context;
        }
    }

    ChunkedList<CaptionSegment> list;
    Cache::ClearedSegmentIDs cleared;
    Cache cache;
};

TEST_F(LiveCaptionDisplayCacheTests, ForcingReasons) {
    struct Case {
        const char* reason;
        bool force;
    };
    // The near misses matter as much as the hits: "caption.clear.extra", "session" and
    // "Listen.start" must not force a rebuild, so a longer name, a bare first word and another
    // letter case are each covered. "listen.start.prepared" is a longer name that does force one.
    const std::vector<Case> cases = {
        {"settings.translationBackend", true}, {"settings.translationTarget", true},
        {"settings.softTranslation", false},   {"caption.clear", true},
        {"caption.clear.extra", false},        {"translation.retry", true},
        {"store.init", true},                  {"session.reset", true},
        {"session", false},                    {"listen.start.prepared", true},
        {"Listen.start", false},               {"asr.final", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Cache::shouldForceSourceRebuild(c.reason), c.force) << c.reason;
}

// An empty list gives the same rows as a cache that was never refreshed, yet the first refresh
// still has to count as a rebuild and move the revision from 0 to 1.
TEST_F(LiveCaptionDisplayCacheTests, FirstRefreshRebuildsEvenWithNothingToShow) {
    refresh("core.activity");
    EXPECT_EQ(cache.sourceRevision(), 1);
    EXPECT_EQ(cache.sourceFullRebuildCount(), 1);
    EXPECT_TRUE(cache.sourceTextRows().empty());
    refresh("core.activity");
    EXPECT_EQ(cache.sourceRevision(), 1);  // nothing changed
}

TEST_F(LiveCaptionDisplayCacheTests, ForcingReasonsRebuildAnUnchangedList) {
    commitTexts({"one", "two"});
    refresh();
    for (const char* reason : {"store.init", "caption.clear", "translation.retry", "session.start", "listen.start",
                               "settings.translationTarget", "settings.softTranslation", "asr.partial"}) {
        // The counters are read again before each reason, so every reason is judged by its own
        // step of one or zero.
        const int rebuilds = cache.sourceFullRebuildCount();
        const int revision = cache.sourceRevision();
        refresh(reason);
        // The expectation comes from shouldForceSourceRebuild itself. This test therefore shows
        // that updateSourceRows obeys that function, while the table in ForcingReasons checks the
        // function's answers.
        const bool forced = Cache::shouldForceSourceRebuild(reason);
        EXPECT_EQ(cache.sourceFullRebuildCount(), rebuilds + (forced ? 1 : 0)) << reason;
        EXPECT_EQ(cache.sourceRevision(), revision + (forced ? 1 : 0)) << reason;
    }
}

TEST_F(LiveCaptionDisplayCacheTests, ChangesOfTheCommittedList) {
    struct Case {
        const char* name;
        std::function<void(ChunkedList<CaptionSegment>&)> change;
        bool appends;
    };
    // Growth alone is not enough for an append. The three cases that also edit position 2 or
    // position 0 grow from 3 to 4 segments and must still rebuild, because an old edge segment no
    // longer equals what the cache holds.
    const std::vector<Case> cases = {
        {"3 to 5 with the edges unchanged",
         [](ChunkedList<CaptionSegment>& l) {
             l.push_back(committed("four"));
             l.push_back(committed("five"));
         },
         true},
        {"a new revision at the old last position",
         [](ChunkedList<CaptionSegment>& l) {
             l.edit(2).revision = 1;
             l.push_back(committed("four"));
         },
         false},
        {"new text at the old last position",
         [](ChunkedList<CaptionSegment>& l) {
             l.edit(2).sourceText = "three!";
             l.push_back(committed("four"));
         },
         false},
        {"a new first segment",
         [](ChunkedList<CaptionSegment>& l) {
             l.edit(0).state = CaptionSegmentState::partial;
             l.push_back(committed("four"));
         },
         false},
        {"shrinks", [](ChunkedList<CaptionSegment>& l) { l.dropBack(1); }, false},
        {"emptied", [](ChunkedList<CaptionSegment>& l) { l.clear(); }, false},
    };
    for (const Case& c : cases) {
        // Each case starts with a fresh cache and three new segments, so the first refresh
        // accounts for revision 1 and rebuild 1. The second brings the revision to 2 and adds
        // either one append or a second rebuild.
        list.clear();
        Cache fresh;
        commitTexts({"one", "two", "three"});
        fresh.updateSourceRows(list, cleared, "asr.final", std::nullopt);
        c.change(list);
        fresh.updateSourceRows(list, cleared, "asr.final", std::nullopt);
        EXPECT_EQ(fresh.sourceRevision(), 2) << c.name;
        EXPECT_EQ(fresh.sourceAppendUpdateCount(), c.appends ? 1 : 0) << c.name;
        EXPECT_EQ(fresh.sourceFullRebuildCount(), c.appends ? 1 : 2) << c.name;
        EXPECT_EQ(fresh.sourceTextRows().toVector(), Row::rows(list).toVector()) << c.name;
    }
}

TEST_F(LiveCaptionDisplayCacheTests, AppendingSharesStorageWithEarlierFramesAndTheEngine) {
    for (int index = 0; index < 100; ++index) list.push_back(committed("sentence " + std::to_string(index)));
    refresh();
    EXPECT_EQ(&cache.stableSourceSegments()[0], &list[0]);  // taken in place, not copied
    // These copies stand for the lists an earlier frame still holds. They must keep their 100 rows
    // after the append and yet share their first element with the cache, which is why addresses
    // are compared below and not values.
    const Cache::RowList framed = cache.sourceTextRows();
    const Cache::RowList framedGroups = cache.mergedBilingualRows();
    commitTexts({"one more"});
    refresh();
    // The address checks are about the append path, so the test first makes sure that path was
    // taken.
    ASSERT_EQ(cache.sourceAppendUpdateCount(), 1);
    EXPECT_EQ(framed.size(), 100u);
    EXPECT_EQ(&framed[0], &cache.sourceTextRows()[0]);
    EXPECT_EQ(&framedGroups[0], &cache.mergedBilingualRows()[0]);
    EXPECT_EQ(cache.sourceTextRows().back().sourceText, "one more");
}

TEST_F(LiveCaptionDisplayCacheTests, BlankSegmentsKeepTheirPlaceButGetNoRow) {
    commitTexts({"one", "  ", "two"});
    refresh();
    commitTexts({"three"});
    refresh();
    EXPECT_EQ(cache.sourceAppendUpdateCount(), 1);
    EXPECT_EQ(cache.stableSourceSegmentIndexByID().at(list[1].id), 1);
    EXPECT_FALSE(cache.sourceRowIndexByID().contains(list[1].id));
    // Segment positions and row positions drift apart after a blank segment: "three" is segment 3
    // but row 2. An append that counted segments instead of rows would store 3 here.
    EXPECT_EQ(cache.sourceRowIndexByID().at(list[3].id), 2);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"one", "two", "three"}));
    expectConsistent("blank");
}

TEST_F(LiveCaptionDisplayCacheTests, AClearedSegmentMakesEveryChangeRebuild) {
    commitTexts({"one", "two"});
    refresh();
    cleared.insert(list[0].id);
    refresh("caption.clear");
    commitTexts({"three"});
    refresh();
    EXPECT_EQ(cache.sourceAppendUpdateCount(), 0);
    // The three rebuilds are the first refresh, the forced one for the clear, and the commit of
    // "three", which would have been an append if no identifier had been cleared.
    EXPECT_EQ(cache.sourceFullRebuildCount(), 3);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"two", "three"}));
    expectConsistent("cleared");
}

TEST_F(LiveCaptionDisplayCacheTests, PatchesWriteTheUnitIntoItsRows) {
    // The third segment is blank and gets no row, so the loop over the rows below sees just the
    // two rows of the unit.
    commit({committed("one"), committed("two"), committed("  ")});
    list.edit(0).translationError = "超时";
    refresh();
    const int revision = cache.sourceRevision();

    // The list has not changed and the patch names identifiers that no segment carries, so neither
    // of them gives a reason for a new revision.
    cache.updateSourceRows(list, cleared, "translation.committed.success",
                           Patch{Uuid::random(), {Uuid::random(), Uuid::random()}, Uuid::random(), "x"});
    EXPECT_EQ(cache.sourceRevision(), revision);  // unknown identifiers change nothing

    const Patch failed = translate({0, 1}, std::nullopt);
    refresh("translation.committed.failure", failed);
    EXPECT_EQ(cache.sourceRevision(), revision + 1);
    for (const Row& row : cache.sourceTextRows()) {
        EXPECT_EQ(row.translationUnitID, failed.translationUnitID);
        EXPECT_EQ(row.translatedText, "");
    }
    EXPECT_EQ(cache.stableSourceSegments()[0].translationError, "超时");  // a failure leaves errors alone
    // Both rows now carry the same unit, so they form one group even though the translation
    // failed.
    EXPECT_EQ(cache.mergedBilingualRows().size(), 1u);
    expectConsistent("failed");

    // The failed unit is translated again under the same identifier. Rows, groups and cached
    // segments must all hold the text without the surrounding blanks and line break, while the
    // list keeps it as given. The cached segments therefore differ from the list here, and
    // expectConsistent would not hold after this step.
    const Patch success = translate({0, 1}, "  一二 \n", failed.translationUnitID);
    refresh("translation.committed.success", success);
    EXPECT_EQ(cache.sourceTextRows()[0].translatedText, "");
    EXPECT_EQ(cache.sourceTextRows()[1].translatedText, "一二");
    EXPECT_EQ(cache.mergedBilingualRows()[0].translatedText, "一二");
    EXPECT_EQ(cache.stableSourceSegments()[1].translatedText, "一二");
    EXPECT_EQ(cache.stableSourceSegments()[0].translatedText, "");
    EXPECT_FALSE(cache.stableSourceSegments()[0].translationError);
}

TEST_F(LiveCaptionDisplayCacheTests, APatchArrivingWithNewCommitsStillReachesItsRows) {
    commitTexts({"one", "two"});
    refresh();
    const Patch patch = translate({0, 1}, "一二");
    // The commit comes between writing the translation and the refresh, so one update has to
    // append a row and also rewrite two rows that were already there.
    commitTexts({"three"});
    refresh("translation.committed.success", patch);
    EXPECT_EQ(cache.sourceAppendUpdateCount(), 1);
    EXPECT_EQ(cache.sourceTextRows()[1].translatedText, "一二");
    ASSERT_EQ(cache.mergedBilingualRows().size(), 2u);
    EXPECT_EQ(cache.mergedBilingualRows()[0].sourceText, "one two");
    EXPECT_EQ(cache.mergedBilingualRows()[0].translatedText, "一二");
    expectConsistent("patch with commits");
}

TEST_F(LiveCaptionDisplayCacheTests, APatchThatSplitsAUnitKeepsEveryRowGrouped) {
    const Uuid shared = Uuid::random();
    commit({committed("a", shared), committed("b", shared), committed("c", shared), committed("d", shared)});
    refresh();
    ASSERT_EQ(cache.mergedBilingualRows().size(), 1u);
    // The argument is evaluated before refresh runs, so the list already holds the new unit. Rows
    // b and c move to a unit of their own; a and d keep the shared one but are no longer
    // neighbours, so they must become separate groups: 0 to 1, 1 to 3 and 3 to 4.
    refresh("translation.committed.success", translate({1, 2}, "乙丙"));
    EXPECT_EQ(cache.mergedBilingualSpans().toVector(), (std::vector<IndexRange>{{0, 1}, {1, 3}, {3, 4}}));
    expectConsistent("split");
}

TEST_F(LiveCaptionDisplayCacheTests, AppendingGroupsOnlyFromTheLastUnit) {
    const Uuid unit = Uuid::random();
    commit({committed("zero"), committed("one", unit)});
    refresh();
    const Uuid firstID = cache.mergedBilingualRows()[1].id;
    commit({committed("two", unit)});
    refresh();
    ASSERT_EQ(cache.mergedBilingualRows().size(), 2u);
    // A merged row carries the identifier of its last segment, so extending the last group changes
    // its identifier from segment 1 to segment 2 while the number of groups stays at two.
    EXPECT_NE(cache.mergedBilingualRows()[1].id, firstID);
    EXPECT_EQ(cache.mergedBilingualRows()[1].id, list[2].id);
    EXPECT_EQ(cache.mergedBilingualRows()[1].sourceText, "one two");
    // A different unit closes the group before it, so this commit opens a third one.
    commit({committed("three", Uuid::random())});
    refresh();
    EXPECT_EQ(cache.mergedBilingualRows().size(), 3u);
    expectConsistent("appends");
}

TEST_F(LiveCaptionDisplayCacheTests, MergedSpanRangeFindsTheOverlappingSpans) {
    const Uuid unit = Uuid::random();
    commit({committed("a"), committed("b", unit), committed("c", unit), committed("d")});
    refresh();  // spans 0..<1, 1..<3, 3..<4
    // The argument is a range of rows and the result a range of spans. Row 2 alone lies in the
    // span 1 to 3, which is span 1, hence {1, 2}; rows 4 and 5 lie past the end and overlap
    // nothing.
    EXPECT_EQ(cache.mergedSpanRange({0, 1}), (IndexRange{0, 1}));
    EXPECT_EQ(cache.mergedSpanRange({2, 3}), (IndexRange{1, 2}));
    EXPECT_EQ(cache.mergedSpanRange({0, 4}), (IndexRange{0, 3}));
    EXPECT_EQ(cache.mergedSpanRange({4, 6}), std::nullopt);
    // Rows 1 and 2 share a unit, rows 0 and 1 do not, and row 4 does not exist.
    EXPECT_TRUE(cache.canMergeSourceRows(1, 2));
    EXPECT_FALSE(cache.canMergeSourceRows(0, 1));
    EXPECT_FALSE(cache.canMergeSourceRows(2, 4));
}

// Random commits (final, partial, blank, with or without a unit) and unit patches, some arriving with new commits,
// some splitting units: after every refresh the rows must equal what a rebuild from scratch would give.
TEST_F(LiveCaptionDisplayCacheTests, IncrementalUpdatesMatchAFullRebuild) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        // The seed fixes the whole history. The standard defines the generator's sequence, and
        // remainders are taken from it directly, so no library-dependent distribution is involved;
        // the seed and step in a failure message are enough to repeat it.
        std::mt19937 random(seed);
        const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
        list.clear();
        cleared.clear();
        Cache fresh;
        std::vector<Uuid> units;
        int texts = 0;
        for (int step = 0; step < 40; ++step) {
            std::optional<Patch> patch;
            if (!list.empty() && chance(45)) {
                const std::size_t first = random() % list.size();
                // Keeps the patched range inside the list: with 10 segments and first at 8, the
                // limit is min(3, 2), so count is 1 or 2.
                const std::size_t count = 1 + random() % std::min<std::size_t>(3, list.size() - first);
                std::vector<std::size_t> positions;
                for (std::size_t offset = 0; offset < count; ++offset) positions.push_back(first + offset);
                // An earlier unit may be used again, so a patch can also join rows to a unit that
                // others already carry. A patch that covers just part of a group splits it.
                const Uuid unit = !units.empty() && chance(30) ? units[random() % units.size()] : Uuid::random();
                units.push_back(unit);
                patch = translate(positions, chance(80) ? std::optional<std::string>("译" + std::to_string(step))
                                                        : std::nullopt,
                                  unit);
            }
            // Runs in every step without a patch and in some with one. The number of commits may
            // be zero, so refreshes in which nothing changed occur as well.
            if (!patch || chance(40)) {
                const int commits = static_cast<int>(random() % 3);
                for (int index = 0; index < commits; ++index) {
                    std::optional<Uuid> unit;
                    // Taking the latest unit again makes neighbours with a common unit likely,
                    // which gives groups that grow across an append.
                    if (chance(60)) unit = !units.empty() && chance(60) ? units.back() : Uuid::random();
                    if (unit) units.push_back(*unit);
                    const bool blank = chance(10);
                    list.push_back(committed(blank ? " " : "s" + std::to_string(++texts), unit,
                                             chance(15) ? CaptionSegmentState::partial : CaptionSegmentState::final));
                }
            }
            // A cleared identifier stays for the rest of the seed, and changes are then rebuilt
            // instead of appended. A much higher chance would leave few incremental steps to test.
            if (!list.empty() && chance(3)) cleared.insert(list[random() % list.size()].id);
            const char* reason = chance(5) ? "translation.retry" : patch ? "translation.committed.success" : "asr.final";
            fresh.updateSourceRows(list, cleared, reason, patch);
            expectConsistent(fresh, "seed " + std::to_string(seed) + " step " + std::to_string(step));
            // An assertion that fails inside expectConsistent leaves only that function, so the
            // test has to stop here itself.
            if (HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace lumenvale
