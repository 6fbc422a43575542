/*
 * Follows the translation test of the translate pane from the button press to the shown result.
 * The pane first checks whether the language pair is available, then hands a request to its
 * bridge, which prepares a session and translates; a success may ask the live session to retry its
 * unfinished translations. The fixture's fake platform holds calls at gates, one per operation, so
 * that a test can stop between two steps. Work moves on when the manual executor is drained, and
 * the tests compare status, result and running flag together as one Shown value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/Settings/Translate/TranslatePaneModel.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Platform/Translation/FakeTranslationPlatform.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Settings/FakeSettingsLiveSession.hpp"

namespace lumenvale {
namespace translate_pane_model_tests {

using testing::FakeSettingsLiveSession;
using Op = FakeTranslationPlatform::Operation;
using Status = LanguageAvailability::Status;

constexpr const char* sample = "Every small step forward makes the next one easier.";
constexpr const char* description = "验证离线翻译和当前目标语言的语言对是否可用。";

// What the pane shows, gathered for one comparison.
struct Shown {
    std::string status;
    std::string result;
    bool testing = false;

    friend bool operator==(const Shown&, const Shown&) = default;
    // Lets a failed comparison print the three values in the form in which the tests write them.
    friend std::ostream& operator<<(std::ostream& out, const Shown& shown) {
        return out << "{\"" << shown.status << "\", \"" << shown.result << "\", " << shown.testing << "}";
    }
};

class TranslatePaneModelTests : public AppSettingsFixture {
protected:
    TranslatePaneModelTests() {
        load();
        // Gives the fake session the real effect of setting a target. Without it selectTarget()
        // would be recorded in live.calls but would not reach the settings, and the pane would see
        // no change.
        live.storeTarget = [this](const std::string& target) { settings->translationTargetLanguage = target; };
        // The default pair for the tests: installed and ready, so a test to "es" succeeds unless
        // the test rewrites the script or closes a gate.
        platform->setPair("en-US", "es-ES", {.status = Status::installed, .ready = true});
    }

    TranslatePaneModel& open(const std::string& target) {
        // Set before the new pane exists, so the pane starts with this target and does not take it
        // for a change.
        settings->translationTargetLanguage = target;
        model = std::make_unique<TranslatePaneModel>(TranslatePaneModel::Environment{
            .settings = *settings, .live = live, .mainExecutor = main, .platform = platform});
        return *model;
    }

    Shown shown() const {
        const auto& state = model->state();
        return {state.testStatus, state.testResult, state.isTestingTranslation};
    }

    int retries() const { return static_cast<int>(std::count(live.calls.begin(), live.calls.end(), "retry")); }

    FakeTranslationGate& gate(Op operation) { return platform->gate(operation); }

    ManualExecutor main;
    FakeSettingsLiveSession live;
    std::shared_ptr<FakeTranslationPlatform> platform = std::make_shared<FakeTranslationPlatform>();
    // Declared last, so the pane is destroyed before the executor, live session and platform that
    // it was given.
    std::unique_ptr<TranslatePaneModel> model;
};

TEST_F(TranslatePaneModelTests, FirstShowHasNothingTestedAndAnEnabledButton) {
    auto& pane = open("zh-Hans");
    EXPECT_EQ(shown(), (Shown{"尚未测试", "", false}));
    EXPECT_EQ(pane.translationResultText(), "未测试");
    EXPECT_TRUE(pane.translationResultIsPlaceholder());
    EXPECT_EQ(pane.translationTestSubtitle(), description);
    EXPECT_EQ(pane.testButtonTitle(), "开始测试");
    EXPECT_EQ(pane.testButtonSymbol(), "play.fill");
    EXPECT_TRUE(pane.canRunTranslationTest());
    EXPECT_EQ(pane.sourceLanguage(), "英语");
    EXPECT_FALSE(pane.bridge().configuration().has_value());
}

// Every row of the test's state table, in order, for an installed pair held at each platform call.
TEST_F(TranslatePaneModelTests, AnInstalledPairWalksThroughEveryStateAndAQuickSecondPressIsIgnored) {
    platform->editPair("en-US", "es-ES", [](auto& script) { script.translations = {"Cada paso pequeño."}; });
    auto& pane = open("es");
    // With all three gates closed, each drain of the executor runs as far as the next platform
    // call and stops there.
    gate(Op::status).close();
    gate(Op::prepare).close();
    gate(Op::translate).close();

    pane.runTranslationTest();
    // Checked before the executor is drained: the press itself sets the running state, and this is
    // what lets the pane ignore a second press.
    EXPECT_EQ(shown(), (Shown{"检查翻译可用性…", "", true}));
    EXPECT_EQ(pane.translationResultText(), "检查翻译可用性…");
    EXPECT_FALSE(pane.translationResultIsPlaceholder());
    EXPECT_EQ(pane.translationTestSubtitle(), "检查翻译可用性…");
    EXPECT_EQ(pane.testButtonTitle(), "测试中");
    EXPECT_EQ(pane.testButtonSymbol(), "hourglass");
    EXPECT_FALSE(pane.canRunTranslationTest());
    main.runUntilIdle();
    pane.runTranslationTest();  // while the check runs
    main.runUntilIdle();
    EXPECT_EQ(platform->totalCalls(Op::status), 1);

    gate(Op::status).open();
    main.runUntilIdle();
    // The running flag covers the availability check alone. It falls at the hand-over, while
    // preparation and translation are still to come, and the button is enabled again from here on.
    EXPECT_EQ(shown(), (Shown{"正在翻译…", "", false}));
    ASSERT_TRUE(pane.state().pendingTranslationTest.has_value());
    const TranslationTestRequest request = *pane.state().pendingTranslationTest;
    EXPECT_EQ(request.source, "en");
    EXPECT_EQ(request.target, "es");
    EXPECT_EQ(request.text, sample);
    EXPECT_EQ(request.id.size(), 36u);
    EXPECT_TRUE(pane.canRunTranslationTest()) << "the pane is idle once it has handed over";
    EXPECT_EQ(pane.translationTestSubtitle(), "正在翻译…");
    // The request above keeps the short codes "en" and "es", while the bridge's configuration
    // carries the full ones that the platform is asked for.
    EXPECT_EQ(pane.bridge().configuration()->source, "en-US");
    EXPECT_EQ(pane.bridge().configuration()->target, "es-ES");
    EXPECT_EQ(platform->calls(Op::prepare, "en-US", "es-ES"), 1);

    ASSERT_TRUE(gate(Op::prepare).releaseOne());
    main.runUntilIdle();
    EXPECT_EQ(shown(), (Shown{"正在翻译…", "", false}));
    // The text has reached the platform and waits at the translate gate; the display does not
    // change between preparing and translating an installed pair.
    EXPECT_EQ(platform->receivedTexts("en-US", "es-ES"), std::vector<std::string>{sample});

    ASSERT_TRUE(gate(Op::translate).releaseOne());
    main.runUntilIdle();
    EXPECT_EQ(shown(), (Shown{"测试成功", "Cada paso pequeño.", false}));
    EXPECT_EQ(pane.translationResultText(), "Cada paso pequeño.");
    EXPECT_FALSE(pane.translationResultIsPlaceholder());
    EXPECT_EQ(pane.translationTestSubtitle(), "测试成功");
    EXPECT_EQ(pane.state().pendingTranslationTest, request) << "never cleared";
    EXPECT_EQ(retries(), 1);
}

TEST_F(TranslatePaneModelTests, TargetsOfTheSourceLanguagePassThroughWithoutTheTranslator) {
    // "EN_gb" shows that neither letter case nor the underscore keeps a target from counting as
    // English.
    for (const char* target : {"en", "en-US", "EN_gb"}) {
        SCOPED_TRACE(target);
        auto& pane = open(target);
        pane.runTranslationTest();
        EXPECT_EQ(shown(), (Shown{"检查翻译可用性…", "", true}));
        main.runUntilIdle();
        EXPECT_EQ(shown(), (Shown{"同语种直通", sample, false}));
        EXPECT_FALSE(pane.state().pendingTranslationTest.has_value());
    }
    // The pass-through is decided before a translator is made, so not even the availability
    // service is created.
    EXPECT_EQ(platform->availabilityServicesCreated(), 0);
    EXPECT_EQ(platform->totalCalls(Op::status), 0);
}

TEST_F(TranslatePaneModelTests, AnUnsupportedPairNamesTheRawCodesAndHandsNothingOver) {
    auto& pane = open("uk");
    pane.runTranslationTest();
    main.runUntilIdle();
    EXPECT_EQ(shown(), (Shown{"不支持的翻译方向: en → uk", "", false}));
    // The platform is asked about the full codes, but the message names the short codes of the
    // settings.
    EXPECT_EQ(platform->calls(Op::status, "en-US", "uk-UA"), 1);
    EXPECT_FALSE(pane.state().pendingTranslationTest.has_value());
    EXPECT_FALSE(pane.bridge().configuration().has_value());
    EXPECT_EQ(pane.translationTestSubtitle(), "不支持的翻译方向: en → uk");
    // An error stays in the subtitle, and the result field goes back to its placeholder. During a
    // check or a translation that field repeats the status instead.
    EXPECT_EQ(pane.translationResultText(), "未测试");
}

// A pair that needs its resources first: the download step is announced, and a preparation that fails ends the
// test with the platform's reason and no result.
TEST_F(TranslatePaneModelTests, ASupportedPairAnnouncesTheDownloadAndReportsAFailedPreparation) {
    platform->setPair("en-US", "fr-FR",
                      {.status = Status::supported, .prepareError = TranslationError::Kind::notInstalled});
    auto& pane = open("fr");
    // Holds the preparation, because the download message would otherwise be replaced before the
    // test could see it.
    gate(Op::prepare).close();
    pane.runTranslationTest();
    main.runUntilIdle();
    EXPECT_EQ(shown(), (Shown{"正在准备离线翻译语言资源…", "", false}));
    EXPECT_EQ(pane.translationTestSubtitle(), "正在准备离线翻译语言资源…");
    gate(Op::prepare).open();
    main.runUntilIdle();
    // The failure comes from the bridge after the hand-over, yet it ends up in the same status
    // field, and the text is not sent for translation.
    EXPECT_EQ(shown(), (Shown{"测试失败：翻译语言资源未安装", "", false}));
    EXPECT_EQ(platform->totalCalls(Op::translate), 0);
    EXPECT_EQ(retries(), 0);
}

TEST_F(TranslatePaneModelTests, AFailedTranslationShowsTheResourcesMessageForUnableToTranslate) {
    struct Case {
        std::string description;
        std::string status;
    };
    // The match is exact, including case: "Unable to Translate" becomes the advice about language
    // resources with the full codes, while the lower-case spelling is shown as it came, after the
    // common prefix.
    const std::vector<Case> cases = {
        {"Unable to Translate", "测试失败：apertium 翻译语言资源暂未准备好。请确认 en-US → ja-JP 的 apertium 语言包已安装，然后重试。"},
        {"unable to translate", "测试失败：unable to translate"},
        {"apertium 在 15 秒内没有响应", "测试失败：apertium 在 15 秒内没有响应"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        platform->setPair("en-US", "ja-JP",
                          {.status = Status::installed,
                           .ready = true,
                           .translations = {std::make_exception_ptr(std::runtime_error(c.description))}});
        auto& pane = open("ja");
        pane.runTranslationTest();
        main.runUntilIdle();
        EXPECT_EQ(shown(), (Shown{c.status, "", false}));
    }
    // Counted over all three rounds: a failed test does not ask the live session to retry.
    EXPECT_EQ(retries(), 0);
}

TEST_F(TranslatePaneModelTests, ASimplifiedChineseResultLosesItsTraditionalCharacters) {
    platform->setPair("en-US", "zh-Hans",
                      {.status = Status::installed, .ready = true, .translations = {"每一小步都讓下一步更容易。"}});
    auto& pane = open("zh-Hans");
    pane.runTranslationTest();
    main.runUntilIdle();
    // The platform answers with 讓 and the pane shows 让, so the conversion is applied to the result
    // and not left to the translator.
    EXPECT_EQ(shown(), (Shown{"测试成功", "每一小步都让下一步更容易。", false}));
}

TEST_F(TranslatePaneModelTests, TheLiveSessionRetriesOnlyForTheOnDeviceBackEndAndTheStillSelectedTarget) {
    struct Case {
        std::string backend;
        bool changeTargetDuringTest;
        int retries;
    };
    // "苹果" and "Apple" both count as the on-device back end. In the last case the back end is
    // right, but the target is no longer the one tested, so a retry would not concern the language
    // just proven.
    const std::vector<Case> cases = {
        {"苹果", false, 1},
        {"Apple", false, 1},
        {"关闭", false, 0},
        {"苹果", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backend + (c.changeTargetDuringTest ? " changed" : ""));
        // The session outlives the panes of this loop, and retries() counts its whole list.
        live.calls.clear();
        settings->translationBackend = c.backend;
        auto& pane = open("es");
        gate(Op::translate).close();
        pane.runTranslationTest();
        main.runUntilIdle();
        // Changed while the run is held at the translate gate: the display is reset at once, and
        // then the run still writes its success.
        if (c.changeTargetDuringTest) settings->translationTargetLanguage = "ja";
        gate(Op::translate).open();
        main.runUntilIdle();
        // A run still in the bridge reports after a reset: its request stays handed over.
        EXPECT_EQ(shown(), (Shown{"测试成功", "[es-ES] " + std::string(sample), false}));
        EXPECT_EQ(retries(), c.retries);
    }
}

TEST_F(TranslatePaneModelTests, OnlyARealChangeOfTheTargetResetsTheTestWhereverItComesFrom) {
    auto& pane = open("es");
    pane.runTranslationTest();
    main.runUntilIdle();
    // With no translations scripted, the fake answers with the target code in brackets followed by
    // the text it received.
    const Shown success{"测试成功", "[es-ES] " + std::string(sample), false};
    ASSERT_EQ(shown(), success);

    // Picking the selected target again, or assigning it again elsewhere: the options announce it all the same.
    pane.selectTarget("es");
    settings->translationTargetLanguage = "es";
    main.runUntilIdle();
    EXPECT_EQ(shown(), success);
    // "retry" comes from the successful test and "target=es" from the pick; the direct assignment
    // bypasses the session and leaves no entry.
    EXPECT_EQ(live.calls, (std::vector<std::string>{"retry", "target=es"}));

    // The subtitle toolbar sets the target directly on the settings.
    settings->translationTargetLanguage = "de";
    // No drain comes before this check: the pane resets within the assignment itself.
    EXPECT_EQ(shown(), (Shown{"尚未测试", "", false}));
    EXPECT_EQ(pane.translationTestSubtitle(), description);

    // A change during the check ends the running display; the check then hands over as usual.
    gate(Op::status).close();
    // The target is "de" here, so picking "es" below is a real change and reaches the settings
    // through storeTarget. It clears the running flag although the check is still held, which
    // enables the button again.
    pane.runTranslationTest();
    main.runUntilIdle();
    pane.selectTarget("es");
    EXPECT_EQ(settings->translationTargetLanguage.get(), "es");
    EXPECT_EQ(shown(), (Shown{"尚未测试", "", false}));
    EXPECT_TRUE(pane.canRunTranslationTest());
}

TEST_F(TranslatePaneModelTests, ALaterHandOverSupersedesAnEarlierRunButACompletionBeforeItStillWrites) {
    auto& pane = open("es");
    gate(Op::translate).close();
    pane.runTranslationTest();
    main.runUntilIdle();
    ASSERT_EQ(gate(Op::translate).heldCount(), 1u);

    // The second test is still in its check: the first run is current and its completion writes, flag included.
    gate(Op::status).close();
    pane.runTranslationTest();
    main.runUntilIdle();
    EXPECT_EQ(shown(), (Shown{"检查翻译可用性…", "", true}));
    ASSERT_TRUE(gate(Op::translate).releaseOne());
    main.runUntilIdle();
    // The flag turns false even though the second test is still in its check: the first run writes
    // the complete state, not just its result.
    EXPECT_EQ(shown(), (Shown{"测试成功", "[es-ES] " + std::string(sample), false}));

    // A third test is handed over while the second run is held: from then on only the third reports.
    gate(Op::status).open();
    main.runUntilIdle();
    // The second test has now been handed over and waits as the current run, which the third will
    // replace.
    ASSERT_EQ(gate(Op::translate).heldCount(), 1u);
    // Answers are used in order, so "segunda" goes to the second run and "tercera" to the third.
    // Different texts show which run wrote the display.
    platform->editPair("en-US", "es-ES", [](auto& script) { script.translations = {"segunda", "tercera"}; });
    pane.runTranslationTest();
    main.runUntilIdle();
    const auto third = pane.state().pendingTranslationTest;
    ASSERT_EQ(gate(Op::translate).heldCount(), 2u);
    ASSERT_TRUE(gate(Op::translate).releaseOne());  // the second run's
    main.runUntilIdle();
    EXPECT_EQ(shown(), (Shown{"正在翻译…", "", false})) << "the superseded run wrote";
    ASSERT_TRUE(gate(Op::translate).releaseOne());
    main.runUntilIdle();
    EXPECT_EQ(shown(), (Shown{"测试成功", "tercera", false}));
    EXPECT_EQ(pane.state().pendingTranslationTest, third);
    // One for the first run and one for the third; the superseded run translated successfully but
    // asked for no retry.
    EXPECT_EQ(retries(), 2);
}

TEST_F(TranslatePaneModelTests, TheSamePairTestedTwiceGetsAFreshSessionAndCheck) {
    auto& pane = open("es");
    for (int run = 0; run < 2; ++run) {
        pane.runTranslationTest();
        main.runUntilIdle();
        EXPECT_EQ(shown().status, "测试成功");
    }
    EXPECT_EQ(platform->sessionsCreated("en-US", "es-ES"), 2);
    EXPECT_EQ(platform->calls(Op::prepare, "en-US", "es-ES"), 2);
    EXPECT_EQ(platform->availabilityServicesCreated(), 2) << "a new translator per test";
    // Both tests configure the same pair, so the generation is what sets the second configuration
    // apart from the first.
    EXPECT_EQ(pane.bridge().configuration()->generation, 2u);

    pane.bridge().configure(std::nullopt);
    EXPECT_FALSE(pane.bridge().configuration().has_value());
}

TEST_F(TranslatePaneModelTests, APaneGoneMidTestIsNeverWritten) {
    for (Op heldAt : {Op::status, Op::prepare, Op::translate}) {
        SCOPED_TRACE(static_cast<int>(heldAt));
        live.calls.clear();
        // The press alone does not reach the platform, so closing the gate afterwards is early
        // enough: the call comes when the executor is drained.
        open("es").runTranslationTest();
        gate(heldAt).close();
        main.runUntilIdle();
        ASSERT_EQ(gate(heldAt).heldCount(), 1u);
        // The platform's counts add up over the three rounds, so they are noted here and compared
        // instead of being expected at zero.
        const int translations = platform->totalCalls(Op::translate);
        const int sessions = platform->sessionsCreated("en-US", "es-ES");
        // Destroys the pane while a platform call is held. Opening the gate then lets that call
        // return with no pane left to receive it.
        model.reset();
        gate(heldAt).open();
        main.runUntilIdle();
        // The test stopped where it was: no hand-over, no further platform call, no live retry.
        EXPECT_EQ(platform->sessionsCreated("en-US", "es-ES"), sessions);
        EXPECT_EQ(platform->totalCalls(Op::translate), translations);
        EXPECT_TRUE(live.calls.empty());
    }
}

}  // namespace translate_pane_model_tests
}  // namespace lumenvale
