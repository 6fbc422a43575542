/*
 * Runs LiveSessionTranslation through language preparation, committed translation, the drain
 * before a save, and session start and stop. Tests call it directly, then run main or advance fake
 * timers so its tasks can move on. Results are read from the status line, the engine's committed
 * segments and the logged events. Closing a platform gate holds a request open, which lets a test
 * act while work is still in flight.
 */
#include "App/Session/Translation/LiveSessionTranslation.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Preferences/AppSettings.hpp"
#include "App/Session/Recognition/LiveCaptionCoreFactory.hpp"
#include "Core/Translation/TranslationSupport.hpp"
#include "Platform/System/FakeLoginItemService.hpp"
#include "Platform/System/FakeWindowSystem.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Session/Translation/LiveTranslationTestSupport.hpp"
#include "Tests/Support/RunToEnd.hpp"

namespace lumenvale {
namespace {

using Op = FakeTranslationPlatform::Operation;
using Status = LanguageAvailability::Status;

const std::string preparingLine = "正在准备离线翻译语言资源…";

// The part alone over a real caption engine and the fake platform; what it publishes lands in plain fields.
class LiveSessionTranslationTests : public ::testing::Test, protected testing::LiveTranslationTestBed {
protected:
    // The body runs after the members are built, so core and translation already exist when the
    // backend and target are set. A test may change the target again, and the next
    // prepareLanguages call uses the new value.
    LiveSessionTranslationTests() {
        settings.translationBackend = std::string(TranslationSupport::apertiumBackendName);
        settings.translationTargetLanguage = std::string("es");
        platform->setPair("en-US", "es-ES", {.status = Status::installed, .ready = true});
    }

    // Committed sentences as the engine holds them, none translated yet.
    void committed(const std::vector<std::string>& texts) {
        // Starts from the segments already held and appends to them, so a second call keeps
        // earlier sentences and their translations.
        CaptionCore::SegmentList segments = core->committedSegments.get();
        for (const auto& text : texts) {
            CaptionSegment segment;
            segment.sourceText = text;
            segment.state = CaptionSegmentState::final;
            segment.startedAt = clock.wallNow();
            segments.push_back(std::move(segment));
        }
        core->setCommittedSegments(std::move(segments));
    }
    std::vector<std::string> translations() const {
        std::vector<std::string> found;
        // A segment without a translation gives an empty string, so positions in the result match
        // the segments.
        for (const auto& segment : core->committedSegments.get()) found.push_back(segment.translatedText.value_or(""));
        return found;
    }

    // Declaration order matters from here down: settings is built from these fakes, core from
    // settings, and translation from both. Destruction runs the other way, so translation goes
    // before anything it refers to.
    InMemoryDefaultsStore defaults;
    FakeWindowSystem windowSystem;
    FakeLoginItemService loginItem;
    RecordingPreheater preheater;
    AppSettings settings{{defaults, windowSystem, loginItem, preheater,
                          [](std::string_view, const nlohmann::json&, bool, std::source_location) {}}};
    std::unique_ptr<CaptionCore> core = LiveCaptionCoreFactory::make(settings, timers, clock);

    std::string statusLine;
    std::string sessionStatus;
    std::string preview;
    std::vector<std::string> refreshes;
    LiveSessionTranslation translation{
        runtimeEnvironment(),
        {settings, *core, [this]() -> const std::string& { return statusLine; },
         [this](std::string text) { statusLine = std::move(text); },
         [this](std::string text) { sessionStatus = std::move(text); },
         [this]() -> const std::string& { return preview; }, [this](std::string text) { preview = std::move(text); },
         [this](std::string_view reason, const std::optional<LiveCaptionDisplayTranslationPatch>&) {
             refreshes.emplace_back(reason);
         },
         [] {}, [] { return nullptr; }}};
};

TEST_F(LiveSessionTranslationTests, APairIsPreparedOnceAndOnlyItsOwnCompletionCounts) {
    // The source is English as well, so there is no pair to prepare: no start event, and the
    // status line stays empty.
    settings.translationTargetLanguage = std::string("en");
    translation.prepareLanguages("test");
    EXPECT_TRUE(events("translation.languagePreparation.start").empty());
    EXPECT_EQ(statusLine, "");

    settings.translationTargetLanguage = std::string("es");
    auto& gate = platform->gate(Op::status);
    // With the status query held, the first preparation is still running when prepareLanguages is
    // called again for the same pair, and that second call must not log another start.
    gate.close();
    translation.prepareLanguages("test");
    EXPECT_EQ(statusLine, preparingLine);
    EXPECT_EQ(translation.preparationDisplayState(), TranslationPreparationDisplayState::preparing("en", "es"));
    translation.prepareLanguages("test");
    EXPECT_EQ(events("translation.languagePreparation.start").size(), 1u);

    // The target moved to the source language without a new preparation: the old pair's result is ignored.
    settings.translationTargetLanguage = std::string("en");
    gate.open();
    main.runUntilIdle();
    // The runtime still logs the end of the old pair's preparation; what is withheld is the status
    // line update, so the preparing text remains.
    EXPECT_EQ(events("translation.languagePreparation.done").size(), 1u);
    EXPECT_EQ(statusLine, preparingLine);
}

TEST_F(LiveSessionTranslationTests, TheUnsupportedDefaultTargetIsShownAtOnce) {
    // The fixture registers only en-US to es-ES. No timer is advanced, so the error, "unsupported
    // translation direction", has to appear without any retry wait.
    settings.translationTargetLanguage = std::string("zh-Hans");
    translation.prepareLanguages("listen.start");
    main.runUntilIdle();
    EXPECT_EQ(statusLine, "翻译失败：不支持的翻译方向: en → zh-Hans");
}

// Another message on the status line ends the preparation's claim on it: its completion leaves that message alone.
TEST_F(LiveSessionTranslationTests, AMessageShownDuringAPreparationOutlivesItsCompletion) {
    auto& gate = platform->gate(Op::status);
    gate.close();
    translation.prepareLanguages("listen.start");
    ASSERT_EQ(statusLine, preparingLine);

    translation.savedWithUnfinished();
    // The display state stops saying "preparing" as soon as the other message is shown, although
    // the platform's answer is still held behind the gate.
    EXPECT_FALSE(translation.preparationDisplayState().isPreparing);
    gate.open();
    main.runUntilIdle();
    ASSERT_EQ(events("translation.languagePreparation.done").size(), 1u);
    EXPECT_EQ(statusLine, "部分译文未完成，已保存当前可用结果");

    translation.sessionStarts();
    EXPECT_EQ(statusLine, "");
}

// A stop releases what translation holds: the next session makes its translator and prepares its pair again.
TEST_F(LiveSessionTranslationTests, AStoppedSessionLeavesNoTranslatorOrPreparedPairBehind) {
    translation.prepareLanguages("listen.start");
    main.runUntilIdle();
    ASSERT_EQ(translatorsMade, 1);
    // The pair is already prepared, so this adds no start event. After sessionStopped the same
    // call makes a second translator and logs a second start.
    translation.prepareLanguages("listen.start");
    EXPECT_EQ(events("translation.languagePreparation.start").size(), 1u);

    translation.sessionStopped();
    EXPECT_FALSE(translation.runtime().cachedTranslator);
    translation.prepareLanguages("listen.start");
    main.runUntilIdle();
    EXPECT_EQ(translatorsMade, 2);
    EXPECT_EQ(events("translation.languagePreparation.start").size(), 2u);
}

TEST_F(LiveSessionTranslationTests, ADrainWithNothingPendingOrNoTimeStartsNothing) {
    committed({"Hello there."});
    translation.kick();
    main.runUntilIdle();
    ASSERT_EQ(translations(), std::vector<std::string>{"[es-ES] Hello there."});
    const int calls = platform->totalCalls(Op::translate);
    auto drained = spawn(main, translation.drainBeforeSave(4.0));
    main.runUntilIdle();
    ASSERT_TRUE(drained.isDone());
    // With every segment translated the drain reports true and asks the platform for nothing more.
    EXPECT_TRUE(drained.result());
    EXPECT_EQ(platform->totalCalls(Op::translate), calls);

    committed({"An unfinished tail"});
    // The new tail has no translation, so the result is false. Zero and negative limits behave
    // alike: the drain returns at once and sends no request.
    for (const double timeout : {0.0, -1.0}) {
        auto noTime = spawn(main, translation.drainBeforeSave(timeout));
        main.runUntilIdle();
        ASSERT_TRUE(noTime.isDone());
        EXPECT_FALSE(noTime.result()) << timeout;
        EXPECT_EQ(platform->totalCalls(Op::translate), calls) << timeout;
    }
}

TEST_F(LiveSessionTranslationTests, ADrainEndsAboutOnePollAfterTheLastResult) {
    auto& gate = platform->gate(Op::translate);
    gate.close();
    committed({"Hello there."});
    translation.kick();
    const double start = clock.monotonicNow();
    auto drained = spawn(main, translation.drainBeforeSave(2.0));
    // Moves to 1.0 second, half the drain's limit of 2.0, with the answer still held, so the drain
    // must be waiting.
    ASSERT_TRUE(testing::advanceUntil(main, timers, [&] { return clock.monotonicNow() - start >= 1.0; }, 2.0));
    EXPECT_FALSE(drained.isDone());
    gate.open();
    const double answeredAt = clock.monotonicNow();
    ASSERT_TRUE(testing::advanceUntil(main, timers, [&] { return drained.isDone(); }, 1.0));
    EXPECT_TRUE(drained.result());
    // The drain may notice the result up to 0.05 seconds late, well before its limit runs out. The
    // 1e-9 absorbs floating-point rounding in the clock sums.
    EXPECT_LE(clock.monotonicNow() - answeredAt, 0.05 + 1e-9);
    EXPECT_EQ(translations(), std::vector<std::string>{"[es-ES] Hello there."});
}

}  // namespace
}  // namespace lumenvale
