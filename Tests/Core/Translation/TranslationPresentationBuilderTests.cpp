/*
 * Checks how a list of caption segments turns into the words a user reads: one status line, the
 * reason a retry is blocked, and the joined translations. Small helpers build segments that are
 * pending, translated or failed, and the tests feed lists of them to the functions behind the TPB
 * alias. The expectations lean on one distinction: an absent translation means work is still to be
 * done, while a present but empty one means the segment is finished and has no text of its own.
 */
#include "Core/Translation/TranslationPresentationBuilder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Core/Translation/TranslationSupport.hpp"

namespace lumenvale {
namespace {

namespace TPB = TranslationPresentationBuilder;

// Leaves both translatedText and translationError unset, which is what makes a segment count as
// pending. The other two helpers start from this one and fill in one of those fields.
CaptionSegment pending(std::string text = "text") {
    CaptionSegment segment;
    segment.sourceText = std::move(text);
    segment.state = CaptionSegmentState::final;
    return segment;
}

// Passing "" still gives the optional a value, so the segment counts as finished, not as pending.
CaptionSegment translated(std::string translation) {
    CaptionSegment segment = pending();
    segment.translatedText = std::move(translation);
    return segment;
}

CaptionSegment failed() {
    CaptionSegment segment = pending();
    segment.translationError = "超时";
    return segment;
}

// Rows meet the conditions of several rules at once, so the expected text shows which rule wins.
// The order is: disabled backend, backend that cannot run, store message, progress not wanted,
// translating, pending count, ghost translation, completed count, and last the waiting texts.
TEST(TranslationPresentationBuilderTests, StatusTextTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        const char* backend;
        const char* target;
        ChunkedList<CaptionSegment> segments;
        const char* statusMessage;
        bool ghost;
        bool translating;
        bool includeProgress;
        std::string expected;
    };
    const std::string notConnected = TranslationSupport::backendStatus("DeepL", "ja").detail;
    // A unit of three segments translated onto its last one counts once.
    const ChunkedList<CaptionSegment> twoUnits{translated(""), translated(""), translated("甲"), translated("乙")};
    const ChunkedList<CaptionSegment> threePending{pending(), pending(), pending(), translated("甲")};
    const ChunkedList<CaptionSegment> allFailed{failed(), failed()};
    // A failed segment is neither pending nor completed: with allFailed both counts are 0, but the
    // list is not empty, so the text is the one for awaiting the next sentence. An empty list gets
    // a different text, unless a ghost translation is running. threePending reports 3, since its
    // fourth segment already has 甲.
    const std::vector<Case> cases = {
        {"off, even with pending segments", "关闭", "ja", threePending, "", true, true, true, ""},
        {"Off alias", "Off", "ja", threePending, "出错了", false, false, true, ""},
        {"backend not runnable", "DeepL", "ja", threePending, "出错了", false, true, true, notConnected},
        {"store message wins", "苹果", "ja", threePending, "出错了", true, true, true, "出错了"},
        {"store message without progress", "Apple", "ja", {}, "出错了", false, false, false, "出错了"},
        {"no progress wanted", "苹果", "ja", threePending, "", true, true, false, ""},
        {"translating", "苹果", "ja", threePending, "", true, true, true, "正在翻译…"},
        {"pending count", "苹果", "ja", threePending, "", true, false, true, "还有 3 句等待翻译"},
        {"ghost translating", "苹果", "ja", twoUnits, "", true, false, true, "正在预翻译稳定候选句…"},
        {"ghost translating before any commit", "苹果", "ja", {}, "", true, false, true, "正在预翻译稳定候选句…"},
        {"completed count", "苹果", "ja", twoUnits, "", false, false, true, "已完成 2 句翻译"},
        {"all failed", "苹果", "ja", allFailed, "", false, false, true, "等待下一句"},
        {"nothing committed", "苹果", "en", {}, "", false, false, true, "等待句子稳定后开始翻译"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TPB::statusText(c.backend, c.target, c.segments, c.statusMessage, c.ghost, c.translating,
                                  c.includeProgress),
                  c.expected)
            << c.name;
    }
}

TEST(TranslationPresentationBuilderTests, SegmentTestsAndRetry) {
    // One failed, one pending and two finished segments. The pending count is 1 because a failure
    // is not pending, and the translated count is 1 because the empty text is left out.
    const ChunkedList<CaptionSegment> segments{failed(), pending(), translated(""), translated("甲")};
    EXPECT_TRUE(TPB::hasFailures(segments));
    EXPECT_TRUE(TPB::hasIncomplete(segments));
    EXPECT_TRUE(TPB::shouldSurfaceStatusAlongsideOutput(segments));
    EXPECT_EQ(TPB::pendingCount(segments), 1u);
    EXPECT_EQ(TPB::translatedCount(segments), 1u);
    EXPECT_TRUE(TPB::canRetryFailures(segments, true));
    // Incomplete segments exist here, so the false argument alone refuses the retry.
    EXPECT_FALSE(TPB::canRetryIncomplete(segments, false));

    const ChunkedList<CaptionSegment> done{translated(""), translated("甲")};
    EXPECT_FALSE(TPB::hasIncomplete(done));
    EXPECT_FALSE(TPB::canRetryFailures(done, true));
    EXPECT_FALSE(TPB::canRetryIncomplete(done, true));

    EXPECT_TRUE(TPB::backendCanRun("苹果", "en"));
    EXPECT_TRUE(TPB::backendCanRun("Apple", "ja"));
    EXPECT_FALSE(TPB::backendCanRun("关闭", "ja"));
    EXPECT_FALSE(TPB::backendCanRun("DeepL", "ja"));
}

TEST(TranslationPresentationBuilderTests, RetryBlockedStatusNamesWhatIsMissing) {
    using Status = TPB::RetryBlockedStatus;
    const std::string unsupported = TranslationSupport::apertiumOfflineUnsupportedMessage();
    struct Case {
        const char* backend;
        std::optional<Status> expected;
    };
    // The last row holds characters that a formatting function would read as placeholders. They
    // must come out unchanged, so the backend name has to be inserted as plain text.
    const std::vector<Case> cases = {
        {"关闭", Status{"请先开启离线翻译后再补齐译文", "请先开启离线翻译后再补齐译文。"}},
        {"Off", Status{"请先开启离线翻译后再补齐译文", "请先开启离线翻译后再补齐译文。"}},
        {"苹果", Status{unsupported, unsupported + "。"}},
        {"Apple", Status{unsupported, unsupported + "。"}},
        {"DeepL", Status{"DeepL翻译尚未接入", "DeepL翻译尚未接入，请切换到离线翻译。"}},
        {"%@%lld", Status{"%@%lld翻译尚未接入", "%@%lld翻译尚未接入，请切换到离线翻译。"}},
    };
    for (const Case& c : cases) {
        // With true even a runnable backend gets a reason; with false no backend does.
        EXPECT_EQ(TPB::retryBlockedStatus(true, c.backend), c.expected) << c.backend;
        EXPECT_EQ(TPB::retryBlockedStatus(false, c.backend), std::nullopt) << c.backend;
    }
}

TEST(TranslationPresentationBuilderTests, VisibleTranslationsLeaveOutClearedAndBlankOnes) {
    const ChunkedList<CaptionSegment> segments{translated("  甲 \n"), translated("乙"), translated(" \n "),
                                               translated(""), pending(), translated("丙")};
    EXPECT_EQ(TPB::visibleTranslations(segments, {}).toVector(), (std::vector<std::string>{"甲", "乙", "丙"}));
    // Clearing is by segment identifier, not by text or position, so only 乙 disappears and the
    // order of the rest stays.
    EXPECT_EQ(TPB::visibleTranslations(segments, {segments[1].id}).toVector(),
              (std::vector<std::string>{"甲", "丙"}));
    EXPECT_EQ(TPB::flow({"甲", "乙", "丙"}), "甲 乙 丙");
    EXPECT_EQ(TPB::flow({}), "");
    EXPECT_EQ(TPB::visibleGhostText("  预览 \n", true), "预览");
    EXPECT_EQ(TPB::visibleGhostText("预览", false), "");
}

}  // namespace
}  // namespace lumenvale
