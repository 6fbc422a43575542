/*
 * Compares two ways of encoding a stop snapshot: the direct encoder, and a JSON document built by
 * toJSON and then pretty printed. The document path serves as the reference, so the tests hold no
 * literal output. Filled, empty and partly filled snapshots go through both paths, and numbers
 * that JSON cannot hold must make both give no result.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Core/Diagnostics/LiveCaptionStopSnapshot.hpp"
#include "Core/Runtime/Json/Json.hpp"

namespace lumenvale {
namespace {

// Builds a unit with its fields filled, so that a key the direct encoder misses or misplaces shows
// up as a difference. A field added to the unit should be set here too, or the comparison sees
// just its default.
LiveCaptionStopSnapshot::Unit fullStopSnapshotUnit(int index) {
    LiveCaptionStopSnapshot::Unit unit;
    unit.index = index;
    unit.state = "final";
    unit.freezeKind = "engine";
    unit.revision = 3;
    unit.revisionCount = 7;
    unit.translationUnitID = Uuid::random();
    unit.translationResultSegmentID = unit.id;
    unit.translationUnitIndex = 1;
    unit.translationUnitCount = 2;
    unit.translationRole = "result";
    unit.startedAt = 12.5;
    unit.endedAt = 14.25;
    unit.committedAt = 1'772'917'440.125;
    unit.firstSeenAt = 0.1;
    // Quotes, a slash, a backslash, a non-ASCII letter, a tab and a control character each take
    // their own path through string escaping.
    unit.sourceText = "Say \"a/b\"\\ \u00e9\t\u0001 end";
    unit.sourceCharacters = 17;
    unit.sourceWords = 4;
    unit.sourceHash = "0123456789abcdef";
    unit.translationText = "说\u201c你好\u201d";
    unit.translationCharacters = 4;
    unit.translationHash = "fedcba9876543210";
    unit.translationError = "time-out / retry";
    return unit;
}

// The direct writer must give byte for byte what the document writer gives, in both slash spellings.
TEST(LiveCaptionStopSnapshotTests, TheDirectEncodingIsTheDocumentsPrettySortedText) {
    LiveCaptionStopSnapshot empty;

    LiveCaptionStopSnapshot full;
    full.capturedAt = 1'772'917'440.25;
    full.reason = "listen.stop.afterTranslationDrain";
    full.completedTranslations = true;
    full.isCommittedTranslating = true;
    full.sessionPhase = "stopping";
    full.configuredLayoutMode = "bilingual";
    full.effectiveLayoutMode = "sourceOnly";
    full.translationEnabled = true;
    full.translationBackend = "apertium";
    full.translationTargetLanguage = "zh-Hans";
    full.swapCaptionOrder = true;
    full.sourceTailCount = 2;
    full.translationTailCount = 1;
    full.committedCount = 5;
    full.liveLeadingCount = 1;
    full.softCaptionCount = 3;
    full.hasCurrentPartial = true;
    full.currentPartialID = Uuid::random().uuidString();
    full.currentPartialRevision = 9;
    full.captionFrameUpdateRequests = 120;
    full.captionFramePublishes = 0.5;
    full.statusMessage = "已停止 / 保存";
    full.translationStatusText = "1 条未完成";
    full.translationStatusIncomplete = true;
    full.translationRetryAvailable = true;
    full.sourceText = "a\nb";
    full.translationText = "甲";
    full.bilingualText = "a\n甲\n\nb";
    full.units.push_back(fullStopSnapshotUnit(0));
    LiveCaptionStopSnapshot::Unit bare;  // every optional absent
    bare.index = 1;
    bare.state = "partial";
    bare.freezeKind = "none";
    bare.translationRole = "none";
    full.units.push_back(bare);

    // Two slash spellings times two snapshots make four comparisons.
    for (const bool escapeSlashes : {false, true}) {
        const JsonOptions options{.escapeSlashes = escapeSlashes};
        for (const LiveCaptionStopSnapshot* snapshot : {&empty, &full}) {
            const auto expected = Json::encodePrettySorted(snapshot->toJSON(), options);
            // Stops here if the reference itself failed; otherwise two empty results would compare
            // equal and the test would pass without comparing text.
            ASSERT_TRUE(expected);
            EXPECT_EQ(snapshot->encodedPrettySorted(options), expected);
        }
    }
}

TEST(LiveCaptionStopSnapshotTests, ANumberThatIsNotFiniteRefusesTheDocument) {
    LiveCaptionStopSnapshot head;
    head.capturedAt = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(head.encodedPrettySorted({}));

    // The second bad number sits inside a unit, so the refusal must also reach the caller from the
    // nested list and not just from the top-level fields.
    LiveCaptionStopSnapshot unit;
    unit.units.push_back(fullStopSnapshotUnit(0));
    unit.units.back().endedAt = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(unit.encodedPrettySorted({}));
    EXPECT_FALSE(Json::encodePrettySorted(unit.toJSON()));
}

}  // namespace
}  // namespace lumenvale
