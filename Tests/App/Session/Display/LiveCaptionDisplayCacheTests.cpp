/*
 * Drives the display cache as a caption engine would and checks that rows updated step by step
 * equal rows built afresh. The fixture holds the inputs: the committed list, the leading and soft
 * segments, the partial and the cleared identifiers. A test changes these, calls refresh for the
 * source rows or pass for the whole update, then reads rows, index maps, revisions and counters
 * back. translate has to run before the refresh that carries its patch, because it also writes the
 * result into the committed segments. Two seeded random tests check long sequences of such
 * updates.
 */
#include "App/Session/Display/LiveCaptionDisplayCache.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "Core/Runtime/Executors/SystemClock.hpp"

namespace lumenvale {
namespace {

using Cache = LiveCaptionDisplayCache;
using Patch = LiveCaptionDisplayTranslationPatch;
using Row = LiveCaptionDisplaySegment;

// The tests find rows by identifier, so they count on each default-constructed segment bringing an
// identifier of its own.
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
    // Runs the source row step alone, which is given neither the live tail nor the partial. The
    // default reason is not a forcing one, so the cache is free to append instead of rebuilding.
    void refresh(const std::string& reason = "asr.final", const std::optional<Patch>& patch = std::nullopt) {
        cache.updateSourceRows(list, cleared, reason, patch);
    }
    // The whole update pass, with the live tail and the partial as the fixture holds them.
    void pass(const std::string& reason = "asr.final", const std::optional<Patch>& patch = std::nullopt) {
        cache.update(list, leading, soft, partial, cleared, reason, patch);
    }
    std::vector<std::string> translations() const { return cache.translationRows().toVector(); }
    std::vector<std::string> tailTexts() const {
        std::vector<std::string> texts;
        for (const Row& row : cache.liveTailRows()) texts.push_back(row.sourceText);
        return texts;
    }
    // Writes a unit's result into the committed segments as the translation flow does, and makes its patch.
    Patch translate(const std::vector<std::size_t>& positions, std::optional<std::string> translation,
                    Uuid unit = Uuid::random()) {
        // The last position becomes the result segment, so positions must not be empty, and
        // callers give them in ascending order. For positions 0 and 1 with the text "x", segment 1
        // is the result and gets "x", while segment 0 gets an empty text.
        Patch patch{unit, {}, list[positions.back()].id, translation};
        for (std::size_t index = 0; index < positions.size(); ++index) {
            // The cache takes the list's storage in place, so a committed segment is changed
            // through edit and not through a plain index.
            CaptionSegment& segment = list.edit(positions[index]);
            patch.segmentIDs.push_back(segment.id);
            segment.translationUnitID = unit;
            segment.translationResultSegmentID = patch.resultSegmentID;
            segment.translationUnitIndex = static_cast<int>(index);
            segment.translationUnitCount = static_cast<int>(positions.size());
            // Segments other than the result get an empty string and not nullopt, which marks them
            // as handled. In a failed unit the result segment itself gets nullopt, and the line
            // below leaves its error as it was.
            segment.translatedText = segment.id == patch.resultSegmentID ? translation : std::string();
            if (translation) segment.translationError.reset();
        }
        return patch;
    }
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> texts;
        for (const Row& row : cache.sourceTextRows()) texts.push_back(row.sourceText);
        return texts;
    }
    // The committed list in its order without the cleared segments, which is what the cache's
    // stable segments must equal. Blank segments stay in.
    std::vector<CaptionSegment> visibleCommitted() const {
        std::vector<CaptionSegment> visible;
        for (const CaptionSegment& segment : list) {
            if (!cleared.contains(segment.id)) visible.push_back(segment);
        }
        return visible;
    }
    // Every invariant the cache keeps between refreshes.
    void expectConsistent(const std::string& context) const { expectConsistent(cache, context); }
    // Checks each layer against the one below it: segments against the list, rows against the
    // segments, groups against the rows. The map sizes are asserted before the lookups because the
    // loops only ask for identifiers that belong there; a stale extra entry would show up in the
    // size alone.
    void expectConsistent(const Cache& subject, const std::string& context) const {
        const std::vector<CaptionSegment> stable = subject.stableSourceSegments().toVector();
        EXPECT_EQ(stable, visibleCommitted()) << context;
        const std::vector<Row> rows = subject.sourceTextRows().toVector();
        EXPECT_EQ(rows, Row::rows(stable)) << context;
        const Row::MergedRows regrouped = Row::mergedBilingualRowsWithSpans(rows, 0);
        EXPECT_EQ(subject.mergedBilingualRows().toVector(), regrouped.rows) << context;
        EXPECT_EQ(subject.mergedBilingualSpans().toVector(), regrouped.spans) << context;
        ASSERT_EQ(subject.stableSourceSegmentIndexByID().size(), stable.size()) << context;
        for (std::size_t index = 0; index < stable.size(); ++index) {
            EXPECT_EQ(subject.stableSourceSegmentIndexByID().at(stable[index].id), static_cast<int>(index)) << context;
        }
        // Segment positions and row positions drift apart as soon as a blank segment is in the
        // list, so this map is checked against the rows and not against the segments.
        ASSERT_EQ(subject.sourceRowIndexByID().size(), rows.size()) << context;
        for (std::size_t index = 0; index < rows.size(); ++index) {
            EXPECT_EQ(subject.sourceRowIndexByID().at(rows[index].id), static_cast<int>(index)) << context;
        }
    }

    ChunkedList<CaptionSegment> list;
    std::vector<CaptionSegment> leading;
    std::vector<CaptionSegment> soft;
    // The blank text keeps the partial from showing until a test gives it words.
    CaptionSegment partial = committed("", std::nullopt, CaptionSegmentState::partial);
    Cache::ClearedSegmentIDs cleared;
    // GoogleTest builds a new fixture for each test, so the revisions and counters start over.
    // Several tests that loop over cases make a local cache to get the same fresh start for each
    // case.
    Cache cache{SystemClock::shared()};
};

TEST_F(LiveCaptionDisplayCacheTests, ForcingReasons) {
    struct Case {
        const char* reason;
        bool force;
    };
    // The false cases mark the borders: a suffix added to caption.clear, the bare word session, a
    // capital letter and the empty string do not force a rebuild. Neither do the
    // session.transition reasons, although session.reset does.
    const std::vector<Case> cases = {
        {"settings.translationBackend", true}, {"settings.translationTarget", true},
        {"settings.softTranslation", false},   {"caption.clear", true},
        {"caption.clear.extra", false},        {"translation.retry", true},
        {"store.init", true},                  {"session.reset", true},
        {"session", false},                    {"listen.start.prepared", true},
        {"session.transition.stopping", false}, {"session.transition.idle", false},
        {"Listen.start", false},               {"asr.final", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Cache::shouldForceSourceRebuild(c.reason), c.force) << c.reason;
}

TEST_F(LiveCaptionDisplayCacheTests, FirstRefreshRebuildsEvenWithNothingToShow) {
    refresh("core.activity");
    // The first refresh counts as a rebuild even though it yields no rows, and takes the revision
    // to 1. The second one finds the same inputs and leaves it there.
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
        const int rebuilds = cache.sourceFullRebuildCount();
        const int revision = cache.sourceRevision();
        refresh(reason);
        // The expected numbers come from the function itself, so this test ties refresh to its
        // answer, while the table of reasons above fixes what that answer is for the reasons
        // listed there. A forced rebuild raises the revision even though the rows come out the
        // same.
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
    // The cache has already seen three segments when a change is made. Growth with both old edges
    // intact is taken as an append, while a changed first or last segment, a shorter list or an
    // empty one needs a second full rebuild.
    const std::vector<Case> cases = {
        {"3 to 5 with the edges unchanged",
         [](ChunkedList<CaptionSegment>& l) {
             l.push_back(committed("four"));
             l.push_back(committed("five"));
         },
         true},
        {"a new revision at the old last position",
         [](ChunkedList<CaptionSegment>& l) {
             // The text stays the same here, so the revision number alone has to tell the cache
             // that the old last segment is a new version.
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
        // The list belongs to the fixture and still holds the previous case's segments, so it is
        // emptied; with a new cache as well, the counts below are absolute. An append gives 1
        // append and 1 rebuild, the other changes 0 and 2, and the revision reaches 2 either way.
        list.clear();
        Cache fresh{SystemClock::shared()};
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
    // These copies stand for a frame that is still in use. The append must leave their hundred
    // rows alone, while element 0 keeps one address in the old and the new list, which shows that
    // the rows were shared and not copied.
    const Cache::RowList framed = cache.sourceTextRows();
    const Cache::RowList framedGroups = cache.mergedBilingualRows();
    commitTexts({"one more"});
    refresh();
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
    // The segments are "one", blank, "two" and "three" at positions 0 to 3, but the rows are only
    // three. The blank one is in the segment map at 1 and missing from the row map, and "three" is
    // segment 3 but row 2.
    EXPECT_EQ(cache.stableSourceSegmentIndexByID().at(list[1].id), 1);
    EXPECT_FALSE(cache.sourceRowIndexByID().contains(list[1].id));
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
    // The three rebuilds are the first refresh, the clear itself, and the commit of "three", which
    // would have been an append had nothing been cleared.
    EXPECT_EQ(cache.sourceFullRebuildCount(), 3);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"two", "three"}));
    expectConsistent("cleared");
}

TEST_F(LiveCaptionDisplayCacheTests, PatchesWriteTheUnitIntoItsRows) {
    commit({committed("one"), committed("two"), committed("  ")});
    // The error is set before the first refresh, so the cache already holds it when the patches
    // arrive and the test can see which of them removes it.
    list.edit(0).translationError = "超时";
    refresh();
    const int revision = cache.sourceRevision();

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
    // Both rows now carry the same unit and so form one group, even though the unit failed. The
    // blank third segment has no row and therefore no group.
    EXPECT_EQ(cache.mergedBilingualRows().size(), 1u);
    expectConsistent("failed");

    // This second attempt reuses the unit of the failed one. The text goes to the result segment,
    // position 1, and is trimmed on the way: "  一二 \n" shows as "一二".
    const Patch success = translate({0, 1}, "  一二 \n", failed.translationUnitID);
    refresh("translation.committed.success", success);
    EXPECT_EQ(cache.sourceTextRows()[0].translatedText, "");
    EXPECT_EQ(cache.sourceTextRows()[1].translatedText, "一二");
    EXPECT_EQ(cache.mergedBilingualRows()[0].translatedText, "一二");
    // The cache's segment holds the trimmed text, whereas the list was given the raw one, so from
    // here on the two are not equal character for character.
    EXPECT_EQ(cache.stableSourceSegments()[1].translatedText, "一二");
    EXPECT_EQ(cache.stableSourceSegments()[0].translatedText, "");
    EXPECT_FALSE(cache.stableSourceSegments()[0].translationError);
}

TEST_F(LiveCaptionDisplayCacheTests, APatchArrivingWithNewCommitsStillReachesItsRows) {
    commitTexts({"one", "two"});
    refresh();
    const Patch patch = translate({0, 1}, "一二");
    commitTexts({"three"});
    // This refresh has to do two things at once: add the row for "three" and write the patch into
    // the two older rows. It still counts as an append, so a translation written into the old last
    // segment is not taken for a changed edge, unlike a new revision or new text.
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
    refresh("translation.committed.success", translate({1, 2}, "乙丙"));
    // Rows 1 and 2 move to the new unit, which leaves "a" and "d" with the old one. They share an
    // identifier but are no longer neighbours, so they form separate groups. Each span is half
    // open: {1, 3} covers rows 1 and 2.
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
    // "two" brings the unit of "one", so the last group grows and the count stays at 2. Its
    // identifier changes to that of segment 2, which means that an append has to replace the last
    // group and cannot just add groups behind it.
    EXPECT_NE(cache.mergedBilingualRows()[1].id, firstID);
    EXPECT_EQ(cache.mergedBilingualRows()[1].id, list[2].id);
    EXPECT_EQ(cache.mergedBilingualRows()[1].sourceText, "one two");
    commit({committed("three", Uuid::random())});
    refresh();
    EXPECT_EQ(cache.mergedBilingualRows().size(), 3u);
    expectConsistent("appends");
}

TEST_F(LiveCaptionDisplayCacheTests, MergedSpanRangeFindsTheOverlappingSpans) {
    const Uuid unit = Uuid::random();
    commit({committed("a"), committed("b", unit), committed("c", unit), committed("d")});
    refresh();  // spans 0..<1, 1..<3, 3..<4
    EXPECT_EQ(cache.mergedSpanRange({0, 1}), (IndexRange{0, 1}));
    // The argument counts rows and the result counts spans, both half open. Row 2 lies in the span
    // 1..<3, which is span 1, so the answer is {1, 2}; a range that starts behind the last row
    // gives nullopt.
    EXPECT_EQ(cache.mergedSpanRange({2, 3}), (IndexRange{1, 2}));
    EXPECT_EQ(cache.mergedSpanRange({0, 4}), (IndexRange{0, 3}));
    EXPECT_EQ(cache.mergedSpanRange({4, 6}), std::nullopt);
    // Rows 1 and 2 carry the same unit and may merge; rows 0 and 1 do not.
    EXPECT_TRUE(cache.canMergeSourceRows(1, 2));
    EXPECT_FALSE(cache.canMergeSourceRows(0, 1));
    EXPECT_FALSE(cache.canMergeSourceRows(2, 4));
}

// Random commits (final, partial, blank, with or without a unit) and unit patches, some arriving with new commits,
// some splitting units: after every refresh the rows must equal what a rebuild from scratch would give.
TEST_F(LiveCaptionDisplayCacheTests, IncrementalUpdatesMatchAFullRebuild) {
    for (unsigned seed = 1; seed <= 60; ++seed) {
        // The generator yields the same numbers for the same seed, so the seed and step named in a
        // failure message are enough to get back to it.
        std::mt19937 random(seed);
        const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
        list.clear();
        cleared.clear();
        Cache fresh{SystemClock::shared()};
        std::vector<Uuid> units;
        int texts = 0;
        for (int step = 0; step < 40; ++step) {
            std::optional<Patch> patch;
            if (!list.empty() && chance(45)) {
                const std::size_t first = random() % list.size();
                // Keeps the run inside the list: with 5 segments and first at 4 the bound is
                // min(3, 1) = 1, so count is 1. The check for an empty list above matters here
                // too, since a remainder by zero is undefined.
                const std::size_t count = 1 + random() % std::min<std::size_t>(3, list.size() - first);
                std::vector<std::size_t> positions;
                for (std::size_t offset = 0; offset < count; ++offset) positions.push_back(first + offset);
                // An earlier unit may be taken up again, and its segments may lie elsewhere in the
                // list. Groups thus lose members, gain them or fall apart, and do not just appear.
                const Uuid unit = !units.empty() && chance(30) ? units[random() % units.size()] : Uuid::random();
                units.push_back(unit);
                patch = translate(positions, chance(80) ? std::optional<std::string>("译" + std::to_string(step))
                                                        : std::nullopt,
                                  unit);
            }
            // Without a patch the step always comes through here, though it may draw zero commits
            // and then refresh an unchanged list. With a patch, some steps also commit, which
            // makes the cache append and patch in one refresh.
            if (!patch || chance(40)) {
                const int commits = static_cast<int>(random() % 3);
                for (int index = 0; index < commits; ++index) {
                    std::optional<Uuid> unit;
                    // Taking the latest unit can let a new segment join the group at the end of
                    // the list, the case in which an append must regroup from the last unit.
                    if (chance(60)) unit = !units.empty() && chance(60) ? units.back() : Uuid::random();
                    if (unit) units.push_back(*unit);
                    const bool blank = chance(10);
                    list.push_back(committed(blank ? " " : "s" + std::to_string(++texts), unit,
                                             chance(15) ? CaptionSegmentState::partial : CaptionSegmentState::final));
                }
            }
            // The reason passed below does not become caption.clear, so the cache has to notice
            // the cleared identifier by itself. The chance is small because clearing lasts for the
            // rest of the seed and turns later changes into rebuilds, which would leave few
            // appends to check.
            if (!list.empty() && chance(3)) cleared.insert(list[random() % list.size()].id);
            const char* reason = chance(5) ? "translation.retry" : patch ? "translation.committed.success" : "asr.final";
            fresh.updateSourceRows(list, cleared, reason, patch);
            expectConsistent(fresh, "seed " + std::to_string(seed) + " step " + std::to_string(step));
            // An ASSERT inside expectConsistent leaves only that function, so the test looks for
            // failures itself. Going on would repeat the same error, as later steps build on this
            // cache.
            if (HasFailure()) return;
        }
    }
}

TEST_F(LiveCaptionDisplayCacheTests, TheFirstTranslationStepRebuildsWhateverThePatch) {
    commitTexts({"one", "two", "three"});
    list.edit(0).translatedText = " 一 ";
    list.edit(2).translatedText = "三";
    // The patch offers 二 for segment 1, but the list has no text there. The first pass builds from
    // the segments, so only the trimmed 一 and 三 appear and the patch adds nothing.
    pass("translation.committed.success", Patch{Uuid::random(), {list[1].id}, list[1].id, "二"});
    EXPECT_EQ(translations(), (std::vector<std::string>{"一", "三"}));
    EXPECT_EQ(cache.translationRevision(), 1);
    // Segment 2 was given a text but no result identifier, and it is still found under its own
    // identifier. Its row is 1 because the untranslated segment 1 has none.
    EXPECT_EQ(cache.translationRowIndexByResultSegmentID().at(list[2].id), 1);
}

TEST_F(LiveCaptionDisplayCacheTests, TranslationPatches) {
    struct Case {
        const char* name;
        std::vector<std::size_t> unit;
        std::optional<std::string> translation;
        const char* reason;
        std::vector<std::string> expected;
        // How far the translation revision must move: 0 when the patch is not applied, 1 when it
        // is, even if the text stays the same.
        int revisionStep;
    };
    // Each case starts from "one" translated as 甲, "two" and "three" pending.
    const std::vector<Case> cases = {
        {"a success appends", {1, 2}, " 乙丙 ", "translation.committed.success", {"甲", "乙丙"}, 1},
        {"a repeat replaces in place", {0}, "甲2", "translation.committed.success", {"甲2"}, 1},
        {"an equal repeat still counts", {0}, "甲", "translation.committed.success", {"甲"}, 1},
        {"whitespace only is not applied", {1}, " \n ", "translation.committed.success", {"甲"}, 0},
        {"a failure keeps list and revision", {1, 2}, std::nullopt, "translation.committed.failure", {"甲"}, 0},
        {"translation.retry ignores the patch", {2}, "丙", "translation.retry", {"甲", "丙"}, 1},
    };
    for (const Case& c : cases) {
        list.clear();
        Cache fresh{SystemClock::shared()};
        commitTexts({"one", "two", "three"});
        const Patch first = translate({0}, "甲");
        // A pass without a patch takes 甲 from the segment, so the line is in place before the case
        // makes its own patch.
        fresh.update(list, {}, {}, partial, cleared, "store.init", std::nullopt);
        ASSERT_EQ(fresh.translationRows().toVector(), (std::vector<std::string>{"甲"}));
        const int revision = fresh.translationRevision();
        // A repeat for segment 0 has to come under the unit which that segment already has; the
        // other cases start a unit of their own.
        Patch patch = translate(c.unit, c.translation,
                                c.unit == std::vector<std::size_t>{0} ? first.translationUnitID : Uuid::random());
        // The retry rebuilds from the segments: a text only the patch carries must not show.
        if (std::string(c.reason) == "translation.retry") patch.translatedText = "只在补丁里";
        fresh.update(list, {}, {}, partial, cleared, c.reason, patch);
        EXPECT_EQ(fresh.translationRows().toVector(), c.expected) << c.name;
        EXPECT_EQ(fresh.translationRevision(), revision + c.revisionStep) << c.name;
    }
}

// A retry translates earlier sentences after later ones: their lines still show in commit order.
TEST_F(LiveCaptionDisplayCacheTests, ALateTranslationOfAnEarlierSentenceKeepsCommitOrder) {
    commitTexts({"one", "two", "three", "four"});
    pass();
    pass("translation.committed.success", translate({2}, "丙"));
    // Segment 0 was committed before segment 2, so its line goes in front of 丙, which moves from
    // row 0 to row 1. Adding each new line at the end would show them in order of arrival.
    pass("translation.committed.success", translate({0}, "甲"));
    EXPECT_EQ(translations(), (std::vector<std::string>{"甲", "丙"}));
    pass("translation.committed.success", translate({1}, "乙"));
    EXPECT_EQ(translations(), (std::vector<std::string>{"甲", "乙", "丙"}));
    pass("translation.committed.success", translate({3}, "丁"));
    EXPECT_EQ(translations(), (std::vector<std::string>{"甲", "乙", "丙", "丁"}));
    EXPECT_EQ(cache.translationRowIndexByResultSegmentID().at(list[3].id), 3);
    // The first pass accounts for 1 and the four patches for 1 each, whether they insert a line or
    // add it at the end.
    EXPECT_EQ(cache.translationRevision(), 5);
}

TEST_F(LiveCaptionDisplayCacheTests, CommitsAddToTheTranslationsWithoutCopyingThem) {
    for (int index = 0; index < 100; ++index) list.push_back(committed("sentence " + std::to_string(index)));
    pass();
    for (std::size_t index = 0; index < 100; ++index) pass("translation.committed.success", translate({index}, "译"));
    const ChunkedList<std::string> framed = cache.translationRows();
    const int revision = cache.translationRevision();
    commitTexts({"one more"});
    pass();
    EXPECT_EQ(cache.translationRevision(), revision);  // nothing new to show
    EXPECT_EQ(&framed[0], &cache.translationRows()[0]);
    pass("translation.committed.success", translate({100}, "再一句"));
    EXPECT_EQ(cache.translationRows().size(), 101u);
    // Row 99 was the last one when the copy was taken. Its unchanged address shows that the list
    // is shared up to its very end, and the size below shows that the copy did not grow with it.
    EXPECT_EQ(&framed[99], &cache.translationRows()[99]);
    EXPECT_EQ(framed.size(), 100u);
}

TEST_F(LiveCaptionDisplayCacheTests, ClearedSegmentsLeaveTheTranslations) {
    commitTexts({"one", "two"});
    pass();
    pass("translation.committed.success", translate({0}, "甲"));
    pass("translation.committed.success", translate({1}, "乙"));
    cleared.insert(list[0].id);
    pass("caption.clear");
    EXPECT_EQ(translations(), (std::vector<std::string>{"乙"}));
    EXPECT_FALSE(cache.translationRowIndexByResultSegmentID().contains(list[0].id));
    // With the first line gone, 乙 moves from row 1 to row 0, so the map has to be renumbered and
    // not just lose an entry.
    EXPECT_EQ(cache.translationRowIndexByResultSegmentID().at(list[1].id), 0);
}

TEST_F(LiveCaptionDisplayCacheTests, TheLiveTailShowsEachLiveSegmentOnce) {
    commitTexts({"committed"});
    leading = {committed("lead one"), committed("lead two")};
    soft = {committed("soft"), committed(" \n "), committed("duplicate"), committed("again committed")};
    soft[2].id = leading[1].id;  // a soft caption sharing a leading sentence's identifier
    // This caption carries a committed segment's identifier and so already has its place among the
    // source rows. The match is on the identifier: the text differs from the committed one.
    soft[3].id = list[0].id;
    pass();
    EXPECT_EQ(tailTexts(), (std::vector<std::string>{"lead one", "lead two", "soft"}));
    EXPECT_EQ(cache.mergedBilingualLiveTailRows().size(), 3u);
    // One committed segment and three tail rows make 4; the blank caption and the two with a
    // borrowed identifier are not counted.
    EXPECT_EQ(cache.sourceSegmentCount(), 4u);
    // Clearing rebuilds the tail through the cleared count, though the engine's lists did not change.
    cleared.insert(leading[0].id);
    pass("caption.clear");
    EXPECT_EQ(tailTexts(), (std::vector<std::string>{"lead two", "soft"}));
}

TEST_F(LiveCaptionDisplayCacheTests, APartialHiddenByTheTailShowsAgainWhenTheTailLetsGo) {
    partial = committed("still talking", std::nullopt, CaptionSegmentState::partial);
    leading = {committed("still talking")};
    leading[0].id = partial.id;
    pass();
    EXPECT_FALSE(cache.livePartialRow());
    // The partial itself does not change here, only the list that hid it. The cache must therefore
    // decide again whether to show it when the tail changes, and not only when the partial does.
    leading.clear();
    pass();
    ASSERT_TRUE(cache.livePartialRow());
    EXPECT_EQ(cache.livePartialRow()->sourceText, "still talking");
    // A committed identifier, a cleared one and blank text hide it too.
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"blank", [this] { partial.sourceText = " \n"; }},
        {"cleared", [this] { cleared.insert(partial.id); }},
        {"committed",
         [this] {
             // The copy keeps the partial's identifier, as when a partial is finished and
             // committed, so showing both would give the same sentence twice.
             CaptionSegment same = partial;
             same.state = CaptionSegmentState::final;
             list.push_back(same);
         }},
    };
    for (const Case& c : cases) {
        const CaptionSegment before = partial;
        c.change();
        const int revision = cache.sourceRevision();
        pass();
        EXPECT_FALSE(cache.livePartialRow()) << c.name;
        // A partial that disappears changes what is shown, so the source revision has to rise
        // although no committed row was touched, as in the blank case.
        EXPECT_GT(cache.sourceRevision(), revision) << c.name;
        list.clear();
        cleared.clear();
        // Puts back the text, while the two calls above undo the other two changes. The partial
        // must then show again, so hiding it may leave nothing behind in the cache.
        partial = before;
        pass();
        EXPECT_TRUE(cache.livePartialRow()) << c.name;
    }
}

TEST_F(LiveCaptionDisplayCacheTests, UnchangedInputsChangeNoRevision) {
    commitTexts({"one", "two"});
    leading = {committed("lead")};
    soft = {committed("soft")};
    partial = committed("part", std::nullopt, CaptionSegmentState::partial);
    pass("translation.committed.success", translate({0}, "甲"));
    const int source = cache.sourceRevision();
    const int translation = cache.translationRevision();
    // The inputs stay equal from pass to pass, and none of these reasons may move a revision; a
    // rise would announce a change where there is none.
    for (const char* reason : {"asr.partial", "core.activity", "settings.softTranslation"}) {
        pass(reason);
        EXPECT_EQ(cache.sourceRevision(), source) << reason;
        EXPECT_EQ(cache.translationRevision(), translation) << reason;
    }
    // A higher revision counts as a change even with the same text. The partial belongs to the
    // source side, so the translation revision stays where it is.
    partial.revision = 1;
    pass("asr.partial");
    EXPECT_EQ(cache.sourceRevision(), source + 1);
    EXPECT_EQ(cache.translationRevision(), translation);
}

// What a pass leaves for a frame, and the revisions that stand for it.
struct PassRows {
    std::vector<Row> source;
    std::vector<Row> merged;
    std::vector<IndexRange> spans;
    std::vector<Row> tail;
    std::vector<Row> mergedTail;
    std::optional<Row> partial;
    std::vector<std::string> translations;
    int sourceRevision = 0;
    int translationRevision = 0;

    // Copies everything out, so the result keeps its values while the cache moves on. The values
    // are matched to the fields by position: their order must follow the declarations, and
    // swapping two of one type, such as source and merged, would still compile.
    static PassRows of(const Cache& cache) {
        return PassRows{cache.sourceTextRows().toVector(),     cache.mergedBilingualRows().toVector(),
                        cache.mergedBilingualSpans().toVector(), cache.liveTailRows(),
                        cache.mergedBilingualLiveTailRows(),    cache.livePartialRow(),
                        cache.translationRows().toVector(),     cache.sourceRevision(),
                        cache.translationRevision()};
    }
    // Covers what sourceRevision stands for, the tail and the partial included. The translations
    // are left out because they have a revision of their own.
    bool sameSourceSide(const PassRows& other) const {
        return source == other.source && merged == other.merged && spans == other.spans && tail == other.tail &&
               mergedTail == other.mergedTail && partial == other.partial;
    }
};

// Random sessions through the whole pass, changed the way the caption engine and the translation flow change
// them: commits (some taken over from the leading sentences), units of pending segments translated or failed in
// any order, repeats, retries, clears, and changes of the live tail and the partial. After every pass each row
// list must equal what a fresh cache builds from the same inputs in one forced pass, and no list may have changed
// without its revision.
TEST_F(LiveCaptionDisplayCacheTests, WholePassMatchesAFreshForcedPass) {
    for (unsigned seed = 1; seed <= 80; ++seed) {
        std::mt19937 random(seed);
        const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
        // count must not be zero, so callers first make sure that there is something to choose
        // from.
        const auto pick = [&random](std::size_t count) { return static_cast<std::size_t>(random() % count); };
        int texts = 0;
        const auto text = [&] { return chance(8) ? std::string(" ") : "s" + std::to_string(++texts); };
        // An empty text counts as translated. translate gives one to the segments of a unit that
        // are not its result, and they must not be picked up again as pending.
        const auto isPending = [](const CaptionSegment& s) { return !s.translatedText && !s.translationError; };
        list.clear();
        cleared.clear();
        leading.clear();
        soft.clear();
        partial = committed("", std::nullopt, CaptionSegmentState::partial);
        Cache subject{SystemClock::shared()};
        PassRows before = PassRows::of(subject);
        for (int step = 0; step < 60; ++step) {
            std::optional<Patch> patch;
            std::string reason = "asr.partial";
            const int action = static_cast<int>(random() % 100);
            const auto commitSome = [&] {
                for (int count = 1 + static_cast<int>(random() % 2); count > 0; --count) {
                    // The segment keeps its identifier on the way from the leading list to the
                    // committed one, so within a single pass it has to leave the tail and turn up
                    // among the source rows.
                    if (!leading.empty() && chance(50)) {
                        CaptionSegment taken = leading.front();
                        leading.erase(leading.begin());
                        taken.state = CaptionSegmentState::final;
                        list.push_back(std::move(taken));
                    } else {
                        list.push_back(committed(text(), std::nullopt,
                                                 chance(10) ? CaptionSegmentState::partial : CaptionSegmentState::final));
                    }
                }
                // When this runs after a patch was made, it replaces the patch's reason. The patch
                // then arrives under asr.final, and the cache must apply it all the same.
                reason = "asr.final";
            };
            // The draw picks the kind of step: 0 to 24 commits, 25 to 54 translates, 55 to 59
            // retries, 60 to 63 clears, 64 to 84 changes the tail, and the rest changes the
            // partial. With an empty list, 25 to 54 falls through to the retry, which then finds
            // no errors to clear.
            if (action < 25) {
                commitSome();
            } else if (action < 55 && !list.empty()) {
                std::vector<std::size_t> pendingPositions;
                for (std::size_t index = 0; index < list.size(); ++index) {
                    if (isPending(list[index])) pendingPositions.push_back(index);
                }
                if (!pendingPositions.empty()) {
                    // A run of pending segments starting anywhere: units need not arrive in commit order.
                    std::vector<std::size_t> unit{pendingPositions[pick(pendingPositions.size())]};
                    // The run takes in direct neighbours only and stops at three. With 4, 5 and 7
                    // pending and a start at 4 it becomes {4, 5}, because 6 is not pending.
                    while (unit.size() < 3 && unit.back() + 1 < list.size() && isPending(list[unit.back() + 1])) {
                        unit.push_back(unit.back() + 1);
                    }
                    if (chance(80)) {
                        // A whitespace result gives no line to show, yet the segment now has a
                        // text and is no longer pending.
                        patch = translate(unit, chance(10) ? std::string(" \n") : "译" + std::to_string(step));
                        reason = "translation.committed.success";
                    } else {
                        // Written out by hand because translate would give the other segments of
                        // the unit an empty text. Here the texts stay unset and only the error
                        // marks the segments, so a later retry that clears the error makes the
                        // whole unit pending again.
                        const Uuid unitID = Uuid::random();
                        patch = Patch{unitID, {}, list[unit.back()].id, std::nullopt};
                        for (std::size_t index = 0; index < unit.size(); ++index) {
                            CaptionSegment& segment = list.edit(unit[index]);
                            patch->segmentIDs.push_back(segment.id);
                            segment.translationUnitID = unitID;
                            segment.translationResultSegmentID = patch->resultSegmentID;
                            segment.translationUnitIndex = static_cast<int>(index);
                            segment.translationUnitCount = static_cast<int>(unit.size());
                            segment.translationError = "失败";
                        }
                        reason = "translation.committed.failure";
                    }
                } else {
                    // Nothing pending: translate a finished unit again.
                    const std::size_t result = pick(list.size());
                    // Only a segment that is its own result and has a text will do. Otherwise the
                    // step goes on without a patch and with the reason asr.partial.
                    if (list[result].translationResultSegmentID == list[result].id && list[result].translatedText) {
                        std::vector<std::size_t> unit;
                        // Walking the list in order gives ascending positions with the result
                        // segment last, which is the order translate relies on.
                        for (std::size_t index = 0; index < list.size(); ++index) {
                            if (list[index].translationUnitID == list[result].translationUnitID) unit.push_back(index);
                        }
                        // A blank repeat overwrites the earlier text in the segment, so the cache
                        // cannot simply ignore it. It must end with the same lines as a cache
                        // built from the segment as it now stands.
                        patch = translate(unit, chance(20) ? std::string(" ") : "重译" + std::to_string(step),
                                          *list[result].translationUnitID);
                        reason = "translation.committed.success";
                    }
                }
                if (patch && chance(25)) commitSome();
            } else if (action < 60) {
                // A retry clears the errors and refreshes with its forcing reason.
                for (std::size_t index = 0; index < list.size(); ++index) {
                    if (!list[index].translationError) continue;
                    CaptionSegment& segment = list.edit(index);
                    segment.translationError.reset();
                    // The unit fields go together with the error. The segments then stand alone
                    // again, and the next translation may cut them into different units.
                    segment.translationUnitID.reset();
                    segment.translationResultSegmentID.reset();
                    segment.translationUnitIndex.reset();
                    segment.translationUnitCount.reset();
                }
                reason = "translation.retry";
            } else if (action < 64) {
                // The partial's identifier is put in first, so there is a candidate even when both
                // lists are empty. A leading segment cleared here may still be committed later,
                // and it must stay hidden then.
                std::vector<Uuid> candidates{partial.id};
                for (const CaptionSegment& segment : list) candidates.push_back(segment.id);
                for (const CaptionSegment& segment : leading) candidates.push_back(segment.id);
                cleared.insert(candidates[pick(candidates.size())]);
                reason = "caption.clear";
            } else if (action < 85) {
                const int change = static_cast<int>(random() % 5);
                // An empty leading list gets a segment whatever the draw, so the branches below
                // can rely on there being a last element.
                if (change == 0 || leading.empty()) {
                    leading.push_back(committed(text()));
                } else if (change == 1) {
                    leading.pop_back();
                } else if (change == 2) {
                    leading.back().sourceText += " more";
                    ++leading.back().revision;
                } else {
                    soft.clear();
                    for (int count = static_cast<int>(random() % 3); count > 0; --count) {
                        CaptionSegment caption = committed(text());
                        // Some soft captions borrow the identifier of a leading or a committed
                        // segment and must then stay out of the tail. If both draws succeed, the
                        // committed identifier stands.
                        if (chance(25) && !leading.empty()) caption.id = leading[pick(leading.size())].id;
                        if (chance(15) && !list.empty()) caption.id = list[pick(list.size())].id;
                        soft.push_back(std::move(caption));
                    }
                }
            } else {
                const int change = static_cast<int>(random() % 5);
                if (change == 0) {
                    partial = committed(text(), std::nullopt, CaptionSegmentState::partial);
                } else if (change == 1) {
                    partial.sourceText += " word";
                    ++partial.revision;
                } else if (change == 2 && !leading.empty()) {
                    // Borrowing the last leading segment's identifier hides the partial behind the
                    // tail, and the next branch hides it behind a committed segment. Later steps
                    // may remove that leading segment, and then the partial has to show again.
                    partial.id = leading.back().id;
                } else if (change == 3 && !list.empty()) {
                    partial.id = list.back().id;
                } else {
                    // The draw 4 ends here, and so do 2 and 3 when there is no segment to borrow
                    // an identifier from.
                    partial.sourceText = " ";
                }
            }

            subject.update(list, leading, soft, partial, cleared, reason, patch);
            Cache fresh{SystemClock::shared()};
            // The fresh cache gets no patch and can show only what the inputs hold. The comparison
            // works because each patch made above repeats what was written into the list, so a row
            // that differs means the step-by-step update went astray.
            fresh.update(list, leading, soft, partial, cleared, "store.init", std::nullopt);
            const PassRows after = PassRows::of(subject);
            const PassRows expected = PassRows::of(fresh);
            const std::string context = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " + reason;
            EXPECT_EQ(after.source, expected.source) << context;
            EXPECT_EQ(after.merged, expected.merged) << context;
            EXPECT_EQ(after.spans, expected.spans) << context;
            EXPECT_EQ(after.tail, expected.tail) << context;
            EXPECT_EQ(after.mergedTail, expected.mergedTail) << context;
            EXPECT_EQ(after.partial, expected.partial) << context;
            EXPECT_EQ(after.translations, expected.translations) << context;
            // Checked in one direction only: different rows need a higher revision, but the
            // revision may also rise for equal rows, as it does on a forced rebuild.
            if (!after.sameSourceSide(before)) {
                EXPECT_GT(after.sourceRevision, before.sourceRevision) << context;
            }
            if (after.translations != before.translations) {
                EXPECT_GT(after.translationRevision, before.translationRevision) << context;
            }
            if (HasFailure()) return;
            // Set only after the comparisons, so that the next step is measured against the pass
            // just before it and a change missed by its revision is caught at once.
            before = after;
        }
    }
}

}  // namespace
}  // namespace lumenvale
