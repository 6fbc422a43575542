/*
 * Checks the caption rows planned from a display frame for the source, translation and bilingual
 * columns: their order, text, opacity, spacing, stripes and status rows. Most tests build a frame
 * by hand, plan it afresh through CaptionRowPlanList::planned and compare the rows, often editing
 * the same frame step by step, so later checks rest on earlier edits. The last test keeps
 * CaptionRowPlanList objects alive across updates and holds them to a fresh plan and to the row
 * changes they report.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "App/Subtitle/SubtitleCaptionRowPlanner.hpp"
#include "App/Subtitle/SubtitleCaptionStageModel.hpp"
#include "Tests/App/Subtitle/SubtitleCaptionFixtures.hpp"

namespace lumenvale {
namespace {

using RowKind = CaptionRowPlan::Kind;

SubtitleCaptionSettingsViewState plannerSettings() {
    SubtitleCaptionSettingsViewState settings;
    settings.sourceFontSize = 30;
    settings.translationFontSize = 20;
    settings.sourceFontColorHex = 0xFFFFFF;
    settings.translationFontColorHex = 0x80C0FF;
    settings.subtitleBottomPadding = 0;
    return settings;
}

// Takes the state before the translation, the reverse of the fixture it calls. Every call gives a
// new random id, so two segments with equal text are still different segments; what they share is
// the normalized key.
LiveCaptionDisplaySegment plannerSegment(std::string text, CaptionSegmentState state = CaptionSegmentState::final,
                                         std::string translation = "") {
    return testing::captionFixtureSegment(std::move(text), std::move(translation), state);
}

// What the tables compare: key prefix, strong stripe, bottom spacing, and each line's text and opacity.
struct RowShape {
    std::string text;
    bool current;
    double spacing;
    double opacity;
    bool streaming;
};

// Keeps the striped caption rows and drops message and status rows, so the expected tables count
// captions only. Just the first line of each row is read, so a second line in a bilingual row
// would go unseen.
std::vector<RowShape> shapesOf(const std::vector<CaptionRowPlan>& rows) {
    std::vector<RowShape> shapes;
    for (const CaptionRowPlan& row : rows) {
        if (row.kind != RowKind::striped) continue;
        shapes.push_back({row.lines.front().text, row.isCurrent, row.bottomSpacing, row.lines.front().opacity,
                          row.lines.front().streaming});
    }
    return shapes;
}

using Column = CaptionRowPlanList::Column;

std::vector<CaptionRowPlan> sourceRows(const LiveCaptionDisplayFrame& frame,
                                       const SubtitleCaptionSettingsViewState& settings) {
    return CaptionRowPlanList::planned(Column::source, frame, settings);
}

std::vector<CaptionRowPlan> bilingualRows(const LiveCaptionDisplayFrame& frame,
                                          const SubtitleCaptionSettingsViewState& settings) {
    return CaptionRowPlanList::planned(Column::bilingual, frame, settings);
}

// The translation column of a frame with these committed translations, and a preview of the partial row as its last
// line when `ghost` is not empty.
std::vector<CaptionRowPlan> translationRows(const std::vector<std::string>& lines, const std::string& ghost,
                                            const SubtitleTranslationStatusViewState& status,
                                            const SubtitleCaptionSettingsViewState& settings) {
    LiveCaptionDisplayFrame frame;
    // When a ghost is given, the last entry of `lines` is the ghost itself, so it is left out of
    // the committed lines and the planner has to add it: four lines with a ghost commit three.
    // Adding 1 to `i` instead of subtracting it from size() keeps an empty `lines` from wrapping
    // around.
    for (std::size_t i = 0; i + (ghost.empty() ? 0 : 1) < lines.size(); ++i) frame.translationTail.push_back(lines[i]);
    if (!ghost.empty()) {
        // The ghost is matched to a row by its source text, so the partial row and
        // ghostTranslationSourceText carry the same words; with different ones no preview would
        // appear.
        frame.livePartialRow = plannerSegment("Still spoken", CaptionSegmentState::partial);
        frame.ghostTranslationText = ghost;
        frame.ghostTranslationSourceText = "Still spoken";
    }
    frame.translationStatus = status;
    return CaptionRowPlanList::planned(Column::translation, frame, settings);
}

// The texts of the translation column's lines.
std::vector<std::string> translationLines(const LiveCaptionDisplayFrame& frame) {
    std::vector<std::string> lines;
    for (const CaptionRowPlan& row : CaptionRowPlanList::planned(Column::translation, frame, plannerSettings())) {
        if (row.kind == RowKind::striped) lines.push_back(row.lines.front().text);
    }
    return lines;
}

void expectShapes(const std::vector<CaptionRowPlan>& rows, const std::vector<RowShape>& expected) {
    const auto shapes = shapesOf(rows);
    ASSERT_EQ(shapes.size(), expected.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shapes[i].text, expected[i].text);
        EXPECT_EQ(shapes[i].current, expected[i].current);
        EXPECT_EQ(shapes[i].spacing, expected[i].spacing);
        EXPECT_DOUBLE_EQ(shapes[i].opacity, expected[i].opacity);
        EXPECT_EQ(shapes[i].streaming, expected[i].streaming);
    }
}

TEST(SubtitleCaptionRowPlannerTest, SourceColumn) {
    const auto settings = plannerSettings();
    LiveCaptionDisplayFrame frame;
    frame.statusMessage = "正在聆听";
    auto rows = sourceRows(frame, settings);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kind, RowKind::message);
    EXPECT_EQ(rows[0].lines[0].text, "正在聆听");
    EXPECT_EQ(rows[0].lines[0].color, (SrgbColor{1, 1, 1}));
    EXPECT_EQ(rows[0].bottomSpacing, 16);

    // A partial row alone: live, strong stripe.
    frame.livePartialRow = plannerSegment("hello there", CaptionSegmentState::partial);
    expectShapes(sourceRows(frame, settings), {{"hello there", true, 0, 1, true}});

    // Settled rows plus a partial: no settled row is followed.
    frame.sourceTextTail.push_back(plannerSegment("one"));
    frame.liveTailRows.push_back(plannerSegment("two"));
    // Rows come out as settled, live tail, partial. While a partial is present, even the last
    // finished row stays muted at 0.72 and keeps its spacing of 16.
    expectShapes(sourceRows(frame, settings),
                 {{"one", false, 16, 0.72, false}, {"two", false, 16, 0.72, false}, {"hello there", true, 0, 1, true}});

    // No partial: the last live-tail row is the newest; without a live tail, the last settled one.
    frame.livePartialRow.reset();
    expectShapes(sourceRows(frame, settings),
                 {{"one", false, 16, 0.72, false}, {"two", true, 0, 1, false}});
    frame.liveTailRows.clear();
    expectShapes(sourceRows(frame, settings), {{"one", true, 0, 1, false}});

    // A settled row still marked partial streams with the strong stripe.
    frame.sourceTextTail.push_back(plannerSegment("still", CaptionSegmentState::partial));
    frame.sourceTextTail.push_back(plannerSegment("last"));
    // Two rows carry the strong stripe here: "still" because it is partial and "last" because it
    // is the newest. Only the final row drops its bottom spacing, so "still" keeps 16.
    expectShapes(sourceRows(frame, settings),
                 {{"one", false, 16, 0.72, false}, {"still", true, 16, 1, true}, {"last", true, 0, 1, false}});
    const auto rowsNow = sourceRows(frame, settings);
    // A streaming line is spaced by 0.34 of its font size, 10.2 at 30 points, and a settled one by
    // 0.3, which is 9.
    EXPECT_DOUBLE_EQ(rowsNow[1].lines[0].lineSpacing, 0.34 * 30);
    EXPECT_DOUBLE_EQ(rowsNow[2].lines[0].lineSpacing, 0.3 * 30);
}

// While the recogniser skips ahead its notice follows the live line, smaller and in amber, in the source and the
// bilingual columns alike, and leaves with the notice.
TEST(SubtitleCaptionRowPlannerTest, TheRecognitionNoticeFollowsTheLiveLine) {
    const auto settings = plannerSettings();
    LiveCaptionDisplayFrame frame;
    frame.sourceTextTail.push_back(plannerSegment("one", CaptionSegmentState::final, "uno"));
    frame.livePartialRow = plannerSegment("hello there", CaptionSegmentState::partial);
    frame.recognitionNotice = "识别跟不上";
    for (const Column column : {Column::source, Column::bilingual}) {
        SCOPED_TRACE(static_cast<int>(column));
        // One list is updated twice, so the second update has to take out a row it already holds
        // instead of planning from nothing.
        CaptionRowPlanList list(column);
        list.update(frame, settings);
        std::vector<std::string> keys;
        for (const auto& row : list.rows()) keys.push_back(row.key);
        const auto notice = std::find(keys.begin(), keys.end(), "recognitionNotice");
        ASSERT_NE(notice, keys.end());
        // Index 2 follows the settled row at 0 and the partial at 1. The settled row's translation
        // becomes a second line in the bilingual column, not another row.
        EXPECT_EQ(notice - keys.begin(), 2);
        const CaptionRowPlan& row = list.rows()[2];
        EXPECT_EQ(row.kind, RowKind::message);
        EXPECT_EQ(row.lines.front().text, "识别跟不上");
        EXPECT_LT(row.lines.front().fontSize, 30);
        EXPECT_EQ(row.lines.front().color, (SrgbColor{1.0, 0.76, 0.3}));

        frame.recognitionNotice.clear();
        list.update(frame, settings);
        for (const auto& kept : list.rows()) EXPECT_NE(kept.key, "recognitionNotice");
        frame.recognitionNotice = "识别跟不上";
    }
}

TEST(SubtitleCaptionRowPlannerTest, TranslationColumn) {
    const auto settings = plannerSettings();
    SubtitleTranslationStatusViewState status;
    // Nothing yet: one full status row, drawn even when empty.
    auto rows = translationRows({}, "", status, settings);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].kind, RowKind::fullStatus);
    EXPECT_EQ(rows[0].bottomSpacing, 16);

    struct Case {
        std::vector<std::string> translations;
        std::string ghost;
        SubtitleTranslationStatusViewState status;
        std::vector<RowShape> shapes;
        // Follows the status text, not its flags. With `incomplete` it is true and the last
        // caption keeps 16 below it; with the same flags but an empty text it is false and that
        // spacing falls to 0.
        bool reserve;
    };
    const SubtitleTranslationStatusViewState incomplete{"2 句未译", true, true};
    const SubtitleTranslationStatusViewState incompleteWithoutText{"", true, true};
    // A ghost keeps opacity 0.62 even as the current row, while committed lines get 1 when newest
    // and 0.74 when older. In the four-line case the ghost is the newest, so all three committed
    // lines are muted.
    const std::vector<Case> cases = {
        {{"幽灵"}, "幽灵", incomplete, {{"幽灵", true, 16, 0.62, false}}, true},
        {{"一"}, "", {}, {{"一", true, 0, 1, false}}, false},
        {{"一"}, "", incomplete, {{"一", true, 16, 1, false}}, true},
        {{"一", "二", "三", "幽灵"},
         "幽灵",
         {},
         {{"一", false, 16, 0.74, false}, {"二", false, 16, 0.74, false}, {"三", false, 16, 0.74, false},
          {"幽灵", true, 0, 0.62, false}},
         false},
        {{"一"}, "", incompleteWithoutText, {{"一", true, 0, 1, false}}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.translations.back());
        rows = translationRows(test.translations, test.ghost, test.status, settings);
        expectShapes(rows, test.shapes);
        // The compact status row closes the column in each case, also when it has nothing to say,
        // so rows.back() is not the last caption.
        EXPECT_EQ(rows.back().kind, RowKind::compactStatus);
        EXPECT_EQ(rows.back().reserve, test.reserve);
        EXPECT_EQ(rows.back().bottomSpacing, 0);
        EXPECT_EQ(rows[0].key, "i:0");
        EXPECT_DOUBLE_EQ(rows[0].lines[0].lineSpacing, 0.36 * 20);
    }

}

TEST(SubtitleCaptionRowPlannerTest, TheSplitLayoutShowsAPreviewOnlyWhileItsRowIsUntranslated) {
    // Both layouts follow one rule: the preview stands for the untranslated row it was made from.
    LiveCaptionDisplayFrame frame;
    frame.translationTail.push_back("Los robles crecen.");
    frame.sourceTextTail.push_back(plannerSegment("The oaks grow.", CaptionSegmentState::final, "Los robles crecen."));
    frame.ghostTranslationText = "Los robles no o.";
    frame.ghostTranslationSourceText = "The oaks do not";
    struct Case {
        const char* name;
        std::optional<LiveCaptionDisplaySegment> partial;
        std::vector<LiveCaptionDisplaySegment> liveTail;
        std::vector<std::string> lines;
    };
    // Matching ignores case: "the oaks do not" takes the preview made from "The oaks do not",
    // while one added word breaks the match.
    const std::vector<Case> cases = {
        {"still spoken", plannerSegment("The oaks do not", CaptionSegmentState::partial), {},
         {"Los robles crecen.", "Los robles no o."}},
        {"a live-tail row waiting for its translation", std::nullopt, {plannerSegment("the oaks do not")},
         {"Los robles crecen.", "Los robles no o."}},
        // Committed with other words: the preview is stale and never shown again.
        {"committed as another sentence", std::nullopt, {plannerSegment("The oaks do not bend.")},
         {"Los robles crecen."}},
        {"translated since", std::nullopt,
         {plannerSegment("The oaks do not", CaptionSegmentState::final, "Los robles no.")}, {"Los robles crecen."}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        frame.livePartialRow = test.partial;
        frame.liveTailRows = test.liveTail;
        EXPECT_EQ(translationLines(frame), test.lines);
        // The side-by-side layout agrees on the newest row.
        const auto rows = bilingualRows(frame, plannerSettings());
        // The last row is the compact status, so the newest caption stands one before it. Two
        // expected lines mean the preview is shown, one that it is not.
        const CaptionRowPlan& newest = rows[rows.size() - 2];
        const bool previewed = newest.lines.size() == 2 && newest.lines[1].text == "Los robles no o.";
        EXPECT_EQ(previewed, test.lines.size() == 2);
    }
    // The last case left a translated live-tail row behind. It is removed and an untranslated
    // partial put back, so the ghost has a row to stand for again.
    frame.liveTailRows.clear();
    frame.livePartialRow = plannerSegment("The oaks do not", CaptionSegmentState::partial);
    frame.ghostTranslationText = "  ";  // a ghost of spaces still counts as a line here
    EXPECT_EQ(translationLines(frame),
              (std::vector<std::string>{"Los robles crecen.", "  "}));
}

TEST(SubtitleCaptionRowPlannerTest, StatusSizesAndInsets) {
    // The results at 30 points are 0.6 and 0.9 of the size. At 10 points those shares would be 6
    // and 9, so the expected 11 and 16 act as lower limits.
    EXPECT_EQ(SubtitleCaptionRowPlanner::compactStatusFontSize(10), 11);
    EXPECT_EQ(SubtitleCaptionRowPlanner::compactStatusHeight(10), 16);
    EXPECT_EQ(SubtitleCaptionRowPlanner::retryIconSize(11), 10);
    EXPECT_EQ(SubtitleCaptionRowPlanner::compactStatusFontSize(30), 18);
    EXPECT_EQ(SubtitleCaptionRowPlanner::compactStatusHeight(30), 27);
    EXPECT_NEAR(SubtitleCaptionRowPlanner::retryIconSize(30), 21.6, 1e-9);
    auto settings = plannerSettings();
    // The inset is the padding but at least 20, so 19 still gives 20 and 100 passes unchanged.
    for (const auto& [padding, inset] : std::vector<std::pair<int, double>>{{0, 20}, {19, 20}, {20, 20}, {100, 100}}) {
        settings.subtitleBottomPadding = padding;
        EXPECT_EQ(SubtitleCaptionRowPlanner::bottomInset(settings), inset);
    }
}

TEST(SubtitleCaptionRowPlannerTest, BilingualGhostMatchingAndColours) {
    auto settings = plannerSettings();
    LiveCaptionDisplayFrame frame;
    frame.statusMessage = "正在聆听";
    auto rows = bilingualRows(frame, settings);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].lines[0].color, SubtitleCaptionStageModel::sourcePrimaryColor(settings));
    frame.translationStatus = {"翻译暂停", false, true};
    rows = bilingualRows(frame, settings);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].kind, RowKind::fullStatus);
    frame.translationStatus = {};

    const auto translated = plannerSegment("Good morning.", CaptionSegmentState::final, "早上好。");
    const auto olderUntranslated = plannerSegment("How are you?");
    // Case and the question mark drop out of the key, so "How are you?", "how are you" and the
    // partial "How are you" all match the ghost's source, while "No match here." does not.
    const auto sameKey = plannerSegment("how are you");
    const auto lone = plannerSegment("No match here.");
    frame.sourceTextTail.push_back(translated);
    frame.sourceTextTail.push_back(olderUntranslated);
    frame.sourceTextTail.push_back(sameKey);
    frame.liveTailRows.push_back(lone);
    frame.livePartialRow = plannerSegment("How are you", CaptionSegmentState::partial);
    frame.ghostTranslationText = "\n 你好吗 \n";
    frame.ghostTranslationSourceText = "How are you?";
    rows = bilingualRows(frame, settings);
    ASSERT_EQ(rows.size(), 6u);
    const SrgbColor source = SubtitleCaptionStageModel::sourcePrimaryColor(settings);
    const SrgbColor translation = SubtitleCaptionStageModel::translationPrimaryColor(settings);
    struct Expected {
        std::size_t lines;
        // The text, colour and opacity describe the second line and are compared only for two-line
        // rows; `current` is checked for each row.
        std::string translationText;
        SrgbColor color;
        double opacity;
        bool current;
    };
    // The ghost is trimmed before display, so "\n 你好吗 \n" appears as "你好吗". On the live row it
    // gets opacity 1, unlike in the translation column, where a current ghost stays at 0.62.
    const std::vector<Expected> expected = {
        {2, "早上好。", source, 0.72, false},  // older translated row: the muted source colour
        {2, "你好吗", translation, 0.62, false},  // older ghost match
        {2, "你好吗", translation, 0.62, false},  // the same key shows the ghost too
        {1, "", source, 0, false},              // no translation line at all
        {2, "你好吗", translation, 1, true},     // the live row is current
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i].lines.size(), expected[i].lines);
        EXPECT_EQ(rows[i].isCurrent, expected[i].current);
        if (expected[i].lines == 2) {
            EXPECT_EQ(rows[i].lines[1].text, expected[i].translationText);
            EXPECT_EQ(rows[i].lines[1].color, expected[i].color);
            EXPECT_DOUBLE_EQ(rows[i].lines[1].opacity, expected[i].opacity);
        }
    }
    EXPECT_TRUE(rows[4].lines[0].streaming);
    // Beside its translation the streaming source line gets no extra line spacing, where the
    // source column gives it 0.34 of the font size.
    EXPECT_EQ(rows[4].lines[0].lineSpacing, 0);
    EXPECT_EQ(rows[4].bottomSpacing, 0);
    EXPECT_FALSE(rows[5].reserve);

    // A ghost of white space, or one whose source has no letters or digits, is never shown.
    for (const auto& [ghost, ghostSource] : std::vector<std::pair<std::string, std::string>>{
             {" \n ", "How are you?"}, {"你好吗", "?!"}}) {
        frame.ghostTranslationText = ghost;
        frame.ghostTranslationSourceText = ghostSource;
        rows = bilingualRows(frame, settings);
        EXPECT_EQ(rows[1].lines.size(), 1u);
        EXPECT_EQ(rows[4].lines.size(), 1u);
    }

    // Swapped order puts translations first; the compact status gives the last row its spacing.
    settings.swapCaptionOrder = true;
    frame.translationStatus = {"1 句未译", true, true};
    rows = bilingualRows(frame, settings);
    EXPECT_EQ(rows[0].lines[0].text, "早上好。");
    EXPECT_EQ(rows[0].lines[1].text, "Good morning.");
    EXPECT_EQ(rows[4].bottomSpacing, 16);
    EXPECT_TRUE(rows[5].reserve);

    // Merged rows come from the merged lists; the partial row is shared.
    settings.mergeBilingualRows = true;
    frame.mergedBilingualSourceTail.push_back(plannerSegment("Merged one. Merged two.", CaptionSegmentState::final,
                                                             "合并"));
    // The swap is still on, so the source text is the second line. Three rows remain: the merged
    // one, the partial and the status. The four rows of the unmerged lists are no longer planned.
    rows = bilingualRows(frame, settings);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].lines[1].text, "Merged one. Merged two.");
    EXPECT_EQ(rows[1].key, "partial");
}


// A long session changed the ways a live one changes: at every step each column's kept rows are the rows a new list
// plans from the same frame, every row that differs from the last step's is named, and the usual steps (a word, a
// commit, a translation of a new row) name only rows at the end of the 1,000.
TEST(SubtitleCaptionRowPlannerTest, KeptRowsMatchAFreshPlanAndNameOnlyWhatChanged) {
    auto settings = plannerSettings();
    LiveCaptionDisplayFrame frame;
    frame.sessionPhase = LiveSessionPhase::listening;
    for (int i = 0; i < 1000; ++i) {
        // The number makes every row different, so a row that moves by one index compares unequal
        // to the one that stood there.
        const std::string text = "Sentence " + std::to_string(i) + ".";
        frame.sourceTextTail.push_back(plannerSegment(text, CaptionSegmentState::final, "Frase."));
        frame.mergedBilingualSourceTail.push_back(frame.sourceTextTail.back());
        frame.translationTail.push_back("Frase " + std::to_string(i) + ".");
    }
    // Row 10 waits for its translation and reads as the preview's source will.
    frame.sourceTextTail.edit(10) = plannerSegment("How are you?");
    frame.livePartialRow = plannerSegment("And", CaptionSegmentState::partial);

    // Commits a copy of the partial with only its state changed, so id and key carry over into
    // both the plain and the merged list, and a new partial takes its place.
    const auto commitPartial = [](LiveCaptionDisplayFrame& f) {
        LiveCaptionDisplaySegment committed = *f.livePartialRow;
        committed.state = CaptionSegmentState::final;
        f.sourceTextTail.push_back(committed);
        f.mergedBilingualSourceTail.push_back(committed);
        f.livePartialRow = plannerSegment("Next", CaptionSegmentState::partial);
    };
    struct Step {
        const char* name;
        std::function<void(LiveCaptionDisplayFrame&, SubtitleCaptionSettingsViewState&)> change;
        bool atTheEnd;  // names only rows among the last ten
    };
    // Steps build on one another: each changes the frame left by the one before, so moving or
    // removing one alters what later ones find. The live-tail commit, for example, takes front()
    // of the tail set by the step ahead of it.
    const std::vector<Step> steps = {
        {"a word", [](auto& f, auto&) { f.livePartialRow->sourceText += " then"; }, true},
        {"a commit", [&](auto& f, auto&) { commitPartial(f); }, true},
        {"the newest row translated",
         [](auto& f, auto&) {
             f.sourceTextTail.edit(f.sourceTextTail.size() - 1).translatedText = "Y entonces.";
             f.translationTail.push_back("Y entonces.");
         },
         true},
        {"the preview of the partial",
         [](auto& f, auto&) {
             // The partial now has the key of row 10, so the bilingual column shows the preview in
             // both rows, one near the top and one at the end. This is why the step is not held to
             // the last ten rows.
             f.livePartialRow = plannerSegment("How are you", CaptionSegmentState::partial);
             f.ghostTranslationText = "¿Cómo estás?";
             f.ghostTranslationSourceText = "How are you";
         },
         false},
        {"the preview's text grows", [](auto& f, auto&) { f.ghostTranslationText = "¿Cómo estás tú?"; }, false},
        {"an old row translated", [](auto& f, auto&) { f.sourceTextTail.edit(10).translatedText = "¿Cómo?"; },
         false},
        {"the partial gives way to a live tail",
         [](auto& f, auto&) {
             f.livePartialRow.reset();
             // The same segment goes into both tails and, one step later, into both settled lists,
             // so its id stays the same as it commits.
             f.liveTailRows = {plannerSegment("Tail one.")};
             f.mergedBilingualLiveTailRows = f.liveTailRows;
         },
         true},
        {"the live tail commits",
         [](auto& f, auto&) {
             f.sourceTextTail.push_back(f.liveTailRows.front());
             f.mergedBilingualSourceTail.push_back(f.liveTailRows.front());
             f.liveTailRows.clear();
             f.mergedBilingualLiveTailRows.clear();
         },
         true},
        {"the compact status", [](auto& f, auto&) { f.translationStatus = {"2 句未译", true, true}; }, true},
        {"the preview goes",
         [](auto& f, auto&) {
             f.ghostTranslationText.clear();
             f.ghostTranslationSourceText.clear();
         },
         false},
        {"the last rows dropped",
         [](auto& f, auto&) {
             // Takes back the two rows committed so far: 1,002 source rows return to 1,000, and
             // 1,001 translation lines to 1,000.
             f.sourceTextTail.dropBack(2);
             f.mergedBilingualSourceTail.dropBack(2);
             f.translationTail.dropBack(1);
         },
         true},
        {"a row cleared in the middle",
         [](auto& f, auto&) {
             // A list rebuilt with push_back replaces the edited one. Everything after index 500
             // moves up by one, so the changes reach from the middle to the end.
             ChunkedList<LiveCaptionDisplaySegment> rest;
             for (std::size_t i = 0; i < f.sourceTextTail.size(); ++i) {
                 if (i != 500) rest.push_back(f.sourceTextTail[i]);
             }
             f.sourceTextTail = rest;
         },
         false},
        {"other settings", [](auto&, auto& s) { s.swapCaptionOrder = true; }, false},
        {"merged rows", [](auto&, auto& s) { s.mergeBilingualRows = true; }, false},
        {"a commit while merged", [&](auto& f, auto&) { commitPartial(f); }, true},
    };

    // The order must match the values of Column, since an index in this vector is cast back to a
    // Column below to plan the fresh copy.
    std::vector<CaptionRowPlanList> lists{CaptionRowPlanList(Column::source), CaptionRowPlanList(Column::translation),
                                          CaptionRowPlanList(Column::bilingual)};
    for (CaptionRowPlanList& list : lists) list.update(frame, settings);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(frame, settings);
        for (CaptionRowPlanList& list : lists) {
            SCOPED_TRACE(static_cast<int>(&list - lists.data()));
            // A copy taken before update(), so the rows of the last step are still there to
            // compare with.
            const std::vector<CaptionRowPlan> before = list.rows();
            list.update(frame, settings);
            const auto column = static_cast<Column>(&list - lists.data());
            ASSERT_EQ(list.rows(), CaptionRowPlanList::planned(column, frame, settings));
            const CaptionRowChanges& changes = list.changes();
            if (changes.all) continue;
            // Only indexes present in both lists are compared. A changed row must be named; naming
            // an unchanged one passes. The binary search needs `changes.rows` in ascending order,
            // which also makes front() below the smallest index.
            for (std::size_t i = 0; i < std::min(before.size(), list.rows().size()); ++i) {
                if (before[i] == list.rows()[i]) continue;
                EXPECT_TRUE(std::binary_search(changes.rows.begin(), changes.rows.end(), i)) << "row " << i;
            }
            if (step.atTheEnd) {
                ASSERT_FALSE(changes.rows.empty());
                // With 1,002 rows, for instance, the first named index must be 992 or more. Adding
                // 10 on the left avoids an unsigned subtraction that would wrap for a short list.
                EXPECT_GE(changes.rows.front() + 10, list.rows().size());
            }
        }
    }
}

}  // namespace
}  // namespace lumenvale
