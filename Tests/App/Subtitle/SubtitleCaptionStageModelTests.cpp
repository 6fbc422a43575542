/*
 * Checks how a caption frame and the caption settings become what the subtitle stage shows. The
 * static functions of the model are pure lookups: a frame gives an empty presentation, a branch
 * key, a stopping pill and a content revision, and a settings state gives a shape. An instance
 * adds memory between calls: it counts renders in the display store, logs when the branch differs
 * from the last one, and keeps the checking pulse. Frames start with only a phase and a status
 * message, and each case then sets the single field it is about.
 */
#include <gtest/gtest.h>

#include "App/Session/Shared/LiveCaptionUserMessages.hpp"
#include "App/Subtitle/SubtitleCaptionStageModel.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"

namespace lumenvale {
namespace {

using CaptionStagePresentation = SubtitleCaptionStageModel::CaptionEmptyPresentation;
using CaptionStageShape = SubtitleCaptionStageModel::CaptionShape;

LiveCaptionDisplaySegment captionStageRow(std::string text, int revision = 1) {
    LiveCaptionDisplaySegment row;
    row.sourceText = std::move(text);
    row.revision = revision;
    return row;
}

// Everything except phase and status stays at its default, so a frame from here holds no output
// and falls in an empty or clear branch until a test adds rows or text.
LiveCaptionDisplayFrame captionStageFrame(LiveSessionPhase phase, std::string status = {}) {
    LiveCaptionDisplayFrame frame;
    frame.sessionPhase = phase;
    frame.statusMessage = std::move(status);
    return frame;
}

TEST(SubtitleCaptionStageModel, PresentationMatrix) {
    // Taken from the shared messages rather than typed in, because the model recognises the silent
    // state by the text of the status message.
    const std::string silent = LiveCaptionUserMessages::silentTitle();
    struct Case {
        const char* name;
        LiveCaptionDisplayFrame frame;
        // Empty when there is no placeholder to draw, which in this table goes with the branches
        // "clear" and "content".
        std::optional<CaptionStagePresentation> presentation;
        std::string_view branch;
        bool pill;
    };
    // Phases without output come first. Preparing and loading share one presentation, a failure
    // with an ordinary message looks like idle, and the silent words count even inside a longer
    // sentence and in the failed phase.
    std::vector<Case> cases = {
        {"idle", captionStageFrame(LiveSessionPhase::idle), CaptionStagePresentation::idle, "empty-idle", false},
        {"preparing", captionStageFrame(LiveSessionPhase::preparing), CaptionStagePresentation::preparing,
         "empty-preparing", false},
        {"loading", captionStageFrame(LiveSessionPhase::loading), CaptionStagePresentation::preparing,
         "empty-preparing", false},
        {"listening", captionStageFrame(LiveSessionPhase::listening), CaptionStagePresentation::checking,
         "empty-checking", false},
        {"stopping", captionStageFrame(LiveSessionPhase::stopping), std::nullopt, "clear", true},
        {"failed", captionStageFrame(LiveSessionPhase::failed, "出错了"), CaptionStagePresentation::idle, "empty-idle",
         false},
        {"silent while idle", captionStageFrame(LiveSessionPhase::idle, silent), CaptionStagePresentation::silent,
         "empty-silent", false},
        {"silent words in a longer line", captionStageFrame(LiveSessionPhase::failed, "注意：未检测到系统声音。"),
         CaptionStagePresentation::silent, "empty-silent", false},
    };
    // The ideographic space U+3000 is whitespace here too. A trim that knew only ASCII would leave
    // it over, and the branch would become "content" with nothing to see.
    Case ghostSpaces{"whitespace ghost", captionStageFrame(LiveSessionPhase::listening),
                     CaptionStagePresentation::checking, "empty-checking", false};
    ghostSpaces.frame.ghostTranslationText = " \n\t\u3000";
    cases.push_back(ghostSpaces);
    // The counterpart of the case above: one visible character between a space and a line break is
    // enough for "content".
    Case ghostVisible{"one visible ghost character", captionStageFrame(LiveSessionPhase::listening), std::nullopt,
                      "content", false};
    ghostVisible.frame.ghostTranslationText = " 好\n";
    cases.push_back(ghostVisible);
    Case silentWithOutput{"output beats the silent warning", captionStageFrame(LiveSessionPhase::listening, silent),
                          std::nullopt, "content", false};
    silentWithOutput.frame.livePartialRow = captionStageRow("hello");
    cases.push_back(silentWithOutput);
    // The pill depends on the phase and not on the branch: stopping shows it both over "clear" and
    // over "content".
    Case stoppingWithOutput{"stopping with output", captionStageFrame(LiveSessionPhase::stopping), std::nullopt,
                            "content", true};
    stoppingWithOutput.frame.translationTail = {"你好"};
    cases.push_back(stoppingWithOutput);
    // The live tail rows count as output by themselves, without a source tail, a partial row or a
    // translation.
    Case liveTail{"live tail only", captionStageFrame(LiveSessionPhase::listening), std::nullopt, "content", false};
    liveTail.frame.liveTailRows = {captionStageRow("tail")};
    cases.push_back(liveTail);
    // Music or noise heard, no speech yet: the stage no longer asks for sound; a silent warning still wins.
    Case hearing{"sound heard, no speech", captionStageFrame(LiveSessionPhase::listening),
                 CaptionStagePresentation::hearing, "empty-hearing", false};
    hearing.frame.soundHeard = true;
    cases.push_back(hearing);
    Case hearingSilent{"silent warning over sound heard", captionStageFrame(LiveSessionPhase::listening, silent),
                       CaptionStagePresentation::silent, "empty-silent", false};
    hearingSilent.frame.soundHeard = true;
    cases.push_back(hearingSilent);
    // A recogniser that skipped ahead says so below the captions, also before any caption came.
    Case behind{"recognition notice only", captionStageFrame(LiveSessionPhase::listening), std::nullopt, "content",
                false};
    behind.frame.recognitionNotice = "识别跟不上";
    cases.push_back(behind);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three functions get the same frame, so a rule changed in one of them but not in the
        // others shows up as a mismatch in that row.
        EXPECT_EQ(SubtitleCaptionStageModel::captionEmptyPresentation(c.frame), c.presentation);
        EXPECT_EQ(SubtitleCaptionStageModel::branchKey(c.frame), c.branch);
        EXPECT_EQ(SubtitleCaptionStageModel::showsStoppingPill(c.frame), c.pill);
    }
}

TEST(SubtitleCaptionStageModel, ShapeAndCountersFollowTheEffectiveLayout) {
    struct Case {
        bool translation;
        SubtitleLayoutMode stored;
        bool swap;
        CaptionStageShape shape;
    };
    // With translation off the stored mode and the swap are both ignored. With it on, the swap
    // matters only for lyrics, where it picks which language is on top; the bilingual comparison
    // keeps one shape.
    for (const Case& c : std::vector<Case>{
             {false, SubtitleLayoutMode::bilingualCompare, false, CaptionStageShape::sourceOnly},
             {false, SubtitleLayoutMode::lyrics, true, CaptionStageShape::sourceOnly},
             {true, SubtitleLayoutMode::bilingualCompare, true, CaptionStageShape::bilingualCompare},
             {true, SubtitleLayoutMode::lyrics, false, CaptionStageShape::lyricsSourceOnTop},
             {true, SubtitleLayoutMode::lyrics, true, CaptionStageShape::lyricsTranslationOnTop},
         }) {
        SubtitleCaptionSettingsViewState state;
        state.translationEnabled = c.translation;
        state.subtitleLayoutMode = c.stored;
        state.swapCaptionOrder = c.swap;
        EXPECT_EQ(SubtitleCaptionStageModel::captionShape(state), c.shape);
    }

    LiveCaptionDisplayStore display(SystemClock::shared(), NotificationCenter::shared());
    SubtitleCaptionStageModel model(display);
    SubtitleCaptionSettingsViewState off;
    off.translationEnabled = false;
    off.subtitleLayoutMode = SubtitleLayoutMode::bilingualCompare;
    // The stored mode is bilingual comparison, but translation is off, so this render counts as
    // source only and the comparison counter stays at 0.
    model.recordRender(LiveCaptionDisplayFrame::empty(), off);
    // translationEnabled keeps its default, which has to be on: otherwise this render would raise
    // the source-only counter to 2 and leave the lyrics counter at 0.
    SubtitleCaptionSettingsViewState lyrics;
    lyrics.subtitleLayoutMode = SubtitleLayoutMode::lyrics;
    model.recordRender(LiveCaptionDisplayFrame::empty(), lyrics);
    EXPECT_EQ(display.captionStageRenders, 2);
    EXPECT_EQ(display.captionStageSourceOnlyRenders, 1);
    EXPECT_EQ(display.captionStageLyricsRenders, 1);
    EXPECT_EQ(display.captionStageBilingualCompareRenders, 0);
}

TEST(SubtitleCaptionStageModel, OnlyAChangeOfBranchWritesTheLogLine) {
    // Declared first, so that it is in place before the model can log and is destroyed after it.
    ScopedRecordingLog log;
    LiveCaptionDisplayStore display(SystemClock::shared(), NotificationCenter::shared());
    SubtitleCaptionStageModel model(display);
    const SubtitleCaptionSettingsViewState state;
    // Neither the first render nor a repeat of the same branch may log. The first is still
    // remembered, since the line expected below names "empty-idle" as the branch it came from.
    model.recordRender(captionStageFrame(LiveSessionPhase::idle), state);
    model.recordRender(captionStageFrame(LiveSessionPhase::idle), state);
    EXPECT_TRUE(log.backend().entries().empty());
    LiveCaptionDisplayFrame stopping = captionStageFrame(LiveSessionPhase::stopping);
    // Output during stopping gives "content" instead of "clear", and the two entries are the
    // trans=2 in the message.
    stopping.translationTail = {"a", "b"};
    model.recordRender(stopping, state);
    const auto entries = log.backend().entries();
    // An assertion that ends the test, because the lines below index the first entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, LogMessageType::notice);
    EXPECT_EQ(entries[0].category, "ui");
    EXPECT_EQ(entries[0].message,
              "caption stage: branch empty-idle → content (tail=0 liveTail=0 partial=0 trans=2 phase=stopping)");
}

TEST(SubtitleCaptionStageModel, ContentRevisionFollowsTheHashedValuesOnly) {
    LiveCaptionDisplayFrame frame = captionStageFrame(LiveSessionPhase::listening);
    frame.sourceTextTail = {captionStageRow("one"), captionStageRow("two"), captionStageRow("three")};
    frame.translationTail = {"一"};
    const auto base = SubtitleCaptionStageModel::captionContentRevision(frame);
    EXPECT_EQ(SubtitleCaptionStageModel::captionContentRevision(frame), base);

    // Each change touches one field and leaves the rest alone. The last one adds a row without
    // raising sourceRevision, so the revision numbers alone are not enough to build the value
    // from.
    const std::vector<std::function<void(LiveCaptionDisplayFrame&)>> changes = {
        [](auto& f) { f.sourceRevision += 1; },
        [](auto& f) { f.translationRevision += 1; },
        [](auto& f) { f.livePartialRow = captionStageRow("partial"); },
        [](auto& f) { f.translationTail.push_back("二"); },
        [](auto& f) { f.ghostTranslationText = "幽"; },
        [](auto& f) { f.ghostTranslationSourceText = "ghost"; },
        [](auto& f) { f.translationStatus.text = "翻译中"; },
        [](auto& f) { f.sourceTextTail.push_back(captionStageRow("four")); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        // A fresh copy for each change keeps them from adding up, so that every field has to move
        // the value by itself.
        LiveCaptionDisplayFrame changed = frame;
        changes[i](changed);
        EXPECT_NE(SubtitleCaptionStageModel::captionContentRevision(changed), base);
    }
    // These three fields are left out of the value. The live tail is the surprising one: it turns
    // the branch to "content" but does not move the content revision.
    LiveCaptionDisplayFrame unhashed = frame;
    unhashed.statusMessage = "另一条状态";
    unhashed.sessionPhase = LiveSessionPhase::stopping;
    unhashed.liveTailRows = {captionStageRow("tail")};
    EXPECT_EQ(SubtitleCaptionStageModel::captionContentRevision(unhashed), base);
}

TEST(SubtitleCaptionStageModel, TheCheckingPulseRunsOnlyWhileCheckingIsShown) {
    LiveCaptionDisplayStore display(SystemClock::shared(), NotificationCenter::shared());
    SubtitleCaptionStageModel model(display);
    model.presentationShown(CaptionStagePresentation::idle);
    EXPECT_FALSE(model.checkingPulse());
    model.presentationShown(CaptionStagePresentation::checking);
    EXPECT_TRUE(model.checkingPulse());
    // Reporting the same presentation again must leave the pulse running, so the call sets the
    // state and does not toggle it.
    model.presentationShown(CaptionStagePresentation::checking);
    EXPECT_TRUE(model.checkingPulse());
    // An empty presentation is what a frame with captions gives, and it has to stop the pulse just
    // as another placeholder does.
    model.presentationShown(std::nullopt);
    EXPECT_FALSE(model.checkingPulse());
}

TEST(SubtitleCaptionStageModel, ColoursDecodeRedGreenBlueBytes) {
    // Three different bytes show up any swapped channel: 0x33 is 51, giving 0.2, 0x66 is 102,
    // giving 0.4, and 0xFF gives 1.0.
    const SrgbColor color = SubtitleCaptionStageModel::color(0x3366FF);
    EXPECT_DOUBLE_EQ(color.red, 0x33 / 255.0);
    EXPECT_DOUBLE_EQ(color.green, 0x66 / 255.0);
    EXPECT_DOUBLE_EQ(color.blue, 1.0);
}

}  // namespace
}  // namespace lumenvale
