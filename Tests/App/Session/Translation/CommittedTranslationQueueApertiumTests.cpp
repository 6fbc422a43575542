/*
 * Runs committed segments through the planner, the unit processor and the machine's own apertium,
 * and writes the results back. The runner asks the planner for the next pending unit, awaits the
 * processor, and the processor's callbacks change the segments that the planner reads in the next
 * round. The tests therefore need apertium with English to Spanish data installed, and they wait
 * in real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "App/Session/Translation/CommittedTranslationRunPreparer.hpp"
#include "App/Session/Translation/CommittedTranslationTaskCoordinator.hpp"
#include "App/Session/Translation/CommittedTranslationUnitProcessor.hpp"
#include "App/Translation/ApertiumTranslator.hpp"
#include "Core/Translation/CommittedTranslationUnitPlanner.hpp"
#include "Core/Translation/TranslationSegmentMutator.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"
#include "Tests/App/Session/Translation/LiveTranslationTestSupport.hpp"

namespace lumenvale {
namespace {

// Committed segments through the queue runner and the device's apertium, results written back with the mutator,
// as the session store wires them at stop time.
class CommittedTranslationQueueApertiumTests : public ::testing::Test, protected testing::LiveTranslationTestBed {
protected:
    CommittedTranslationQueueApertiumTests()
        : testing::LiveTranslationTestBed(std::make_shared<ApertiumTranslationPlatform>()) {
        // Four segments that make three sentences: "How are" and "you today?" must be joined
        // before translation, and "See you" has no closing mark.
        for (const char* text : {"Hello world.", "How are", "you today?", "See you"}) {
            CaptionSegment segment;
            segment.sourceText = text;
            segments.push_back(segment);
        }
    }

    // A failed ASSERT leaves only this function, so the calling test still goes on to its own
    // checks.
    void runQueue() {
        const auto prepared = CommittedTranslationRunPreparer::prepare(*runtime, settings);
        ASSERT_EQ(prepared.kind, CommittedTranslationRunPreparer::Result::Kind::ready);
        CommittedTranslationUnitProcessor::Callbacks callbacks;
        callbacks.applySuccess = [this](const CommittedTranslationUnit& unit, const std::string&,
                                        const std::string& text, double, const TranslationAttemptDiagnostics&) {
            units.push_back(unit);
            // This write moves the queue on: the planner looks at the segments alone, so without
            // it the same unit would come up again.
            TranslationSegmentMutator::applySuccess(unit.translationUnitID, unit.segmentIDs, unit.resultSegmentID,
                                                    text, segments);
        };
        callbacks.applyFailure = [this](const CommittedTranslationUnit& unit, const std::string&,
                                        const std::string& error, double, CommittedTranslationFailureAction action,
                                        const TranslationAttemptDiagnostics&) {
            // Failed units are recorded too, so the list shows how far the run got whatever the
            // result.
            units.push_back(unit);
            actions.push_back(action);
            TranslationSegmentMutator::applyFailure(unit.translationUnitID, unit.segmentIDs, unit.resultSegmentID,
                                                    error, segments);
        };
        CommittedTranslationUnitProcessor::Options options;
        options.settings = [this] { return settings; };
        CommittedTranslationTaskCoordinator::start(
            *runtime, [] { return true; },
            [this] { return CommittedTranslationUnitPlanner::nextPendingUnit(segments, true); },
            [this, context = prepared.context, callbacks, options](CommittedTranslationUnit unit) {
                return CommittedTranslationUnitProcessor::process(std::move(unit), context, *runtime, callbacks,
                                                                  options);
            });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The translator finishes in real time, so the loop drains the main queue and sleeps a
        // millisecond whenever there was nothing to run. After 60 seconds it gives up, which turns
        // a hang into a failed check.
        while (runtime->hasCommittedTask() && std::chrono::steady_clock::now() < giveUp) {
            if (main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(runtime->hasCommittedTask());
    }

    LiveTranslationSettingsSnapshot settings{std::string(TranslationSupport::apertiumBackendName), "es", false};
    ChunkedList<CaptionSegment> segments;
    std::vector<CommittedTranslationUnit> units;
    std::vector<CommittedTranslationFailureAction> actions;
};

TEST_F(CommittedTranslationQueueApertiumTests, TranslatesEverySentenceIntoSpanish) {
    runQueue();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].sourceText, "Hello world.");
    EXPECT_EQ(units[1].sourceText, "How are you today?");
    EXPECT_EQ(units[2].sourceText, "See you");
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(segments[0].translatedText, "Hola mundo.");
    // Segments 1 and 2 formed one unit. Its translation goes to segment 2, and segment 1 gets an
    // empty text, which marks it as handled: an unset one would still be pending.
    EXPECT_EQ(segments[1].translatedText, "");
    // For these segments a translation must exist, hold some text and differ from its source; only
    // the first sentence is pinned word for word.
    for (std::size_t index : {0u, 2u, 3u}) {
        ASSERT_TRUE(segments[index].translatedText) << index;
        EXPECT_FALSE(segments[index].translatedText->empty()) << index;
        EXPECT_NE(*segments[index].translatedText, segments[index].sourceText) << index;
    }
    EXPECT_EQ(TranslationSegmentMutator::nextPendingIndex(segments), std::nullopt);
}

TEST_F(CommittedTranslationQueueApertiumTests, AnUnsupportedTargetStopsTheRunAtTheFirstUnit) {
    // Set before runQueue(), since both the preparer and the processor read the target from these
    // settings. The preparer still answers ready, so the failure comes from the unit.
    settings.target = "zh-Hans";
    runQueue();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(actions, std::vector<CommittedTranslationFailureAction>{CommittedTranslationFailureAction::surfaceImmediately});
    EXPECT_TRUE(segments[0].translationError);
    // Segment 0 carries the error and no longer counts as pending, while segment 1 was never tried
    // and is next in line.
    EXPECT_EQ(TranslationSegmentMutator::nextPendingIndex(segments), 1u);
}

}  // namespace
}  // namespace lumenvale
