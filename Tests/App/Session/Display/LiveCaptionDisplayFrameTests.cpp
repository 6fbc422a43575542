/*
 * Pins down what the shared empty display frame holds and which fields count when two frames are
 * compared. Each comparison case copies the empty frame, changes it and states whether the copy
 * still equals the original. Rows are left out of equality, so a change to rows alone is invisible
 * to code that compares frames; a revision has to move with it.
 */
#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "App/Session/Shared/LiveCaptionUserMessages.hpp"

namespace lumenvale {
namespace {

// Dereferences the optional from row() unchecked, so pass text that yields a row, not a blank
// string.
LiveCaptionDisplaySegment someRow(const char* text) {
    CaptionSegment segment;
    segment.sourceText = text;
    return *LiveCaptionDisplaySegment::row(segment);
}

TEST(LiveCaptionDisplayFrameTests, EmptyFrameIsIdleWithTheIdleTitle) {
    const LiveCaptionDisplayFrame& empty = LiveCaptionDisplayFrame::empty();
    // Compares addresses, not contents: empty() has to hand out one shared object instead of
    // building a frame per call.
    EXPECT_EQ(&empty, &LiveCaptionDisplayFrame::empty());
    EXPECT_EQ(empty.statusMessage, LiveCaptionUserMessages::idleTitle());
    EXPECT_EQ(empty.sessionPhase, LiveSessionPhase::idle);
    EXPECT_EQ(empty.sourceRevision, 0);
    EXPECT_EQ(empty.translationRevision, 0);
    EXPECT_TRUE(empty.sourceTextTail.empty());
    EXPECT_FALSE(empty.livePartialRow);
    EXPECT_EQ(empty.translationStatus, SubtitleTranslationStatusViewState{});
}

TEST(LiveCaptionDisplayFrameTests, EqualityComparesRevisionsAndStateButNeverRows) {
    struct Case {
        const char* name;
        std::function<void(LiveCaptionDisplayFrame&)> change;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"rows differ",
         [](LiveCaptionDisplayFrame& f) {
             // All six row fields change together while both revisions stay 0, and the frames must
             // still compare equal.
             f.sourceTextTail.push_back(someRow("one"));
             f.liveTailRows.push_back(someRow("two"));
             f.mergedBilingualSourceTail.push_back(someRow("one"));
             f.mergedBilingualLiveTailRows.push_back(someRow("two"));
             f.livePartialRow = someRow("three");
             f.translationTail.push_back("一");
         },
         true},
        {"source revision", [](LiveCaptionDisplayFrame& f) { f.sourceRevision = 1; }, false},
        {"translation revision", [](LiveCaptionDisplayFrame& f) { f.translationRevision = 1; }, false},
        {"ghost text", [](LiveCaptionDisplayFrame& f) { f.ghostTranslationText = "你好"; }, false},
        {"ghost source", [](LiveCaptionDisplayFrame& f) { f.ghostTranslationSourceText = "hello"; }, false},
        {"status line", [](LiveCaptionDisplayFrame& f) { f.statusMessage = "正在检测系统声音"; }, false},
        {"only the phase", [](LiveCaptionDisplayFrame& f) { f.sessionPhase = LiveSessionPhase::failed; }, false},
        {"only canRetryIncomplete",
         [](LiveCaptionDisplayFrame& f) { f.translationStatus.canRetryIncomplete = true; }, false},
        {"status text", [](LiveCaptionDisplayFrame& f) { f.translationStatus.text = "翻译失败"; }, false},
        {"hasIncomplete", [](LiveCaptionDisplayFrame& f) { f.translationStatus.hasIncomplete = true; }, false},
    };
    for (const Case& c : cases) {
        LiveCaptionDisplayFrame frame = LiveCaptionDisplayFrame::empty();
        c.change(frame);
        // Compared in both directions, so an operator that treats its two sides differently fails
        // too.
        EXPECT_EQ(frame == LiveCaptionDisplayFrame::empty(), c.equal) << c.name;
        EXPECT_EQ(LiveCaptionDisplayFrame::empty() == frame, c.equal) << c.name;
    }
}

}  // namespace
}  // namespace lumenvale
