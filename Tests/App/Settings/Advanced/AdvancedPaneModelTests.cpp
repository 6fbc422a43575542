/*
 * Drives the advanced settings pane through its model, with real settings and a fake live session,
 * clipboard and recording deletion. Actions on the pane end in three places that the tests
 * compare: the settings store, the ordered list of calls on the live session, and the status text.
 * Whether a session is listening decides if profiles, the reset and the deletion may go ahead. The
 * helpers for self-segmentation, the queue pill and seconds are static and are tested without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Settings/Advanced/AdvancedPaneModel.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Settings/AdvancedPaneTestRig.hpp"

namespace lumenvale {
namespace {


// A final segment with neither translation nor error stands for one still waiting in the queue.
CaptionSegment committedSegment(std::optional<std::string> translation, std::optional<std::string> error = {}) {
    CaptionSegment segment;
    segment.sourceText = "Hello there.";
    segment.state = CaptionSegmentState::final;
    segment.translatedText = std::move(translation);
    segment.translationError = std::move(error);
    return segment;
}

// The references are shortcuts into `rig`, so they must be declared after it. The model comes last
// and is destroyed first, while the executor and rig it was built on still exist.
class AdvancedPaneModelTests : public AppSettingsFixture {
protected:
    // Replaces the model on each call, so a reference from an earlier call is dead afterwards. The
    // rig is not replaced: recorded calls and the listening flag carry over.
    AdvancedPaneModel& open(bool apertiumOfflineSupported = true) {
        load();
        // Makes the fake session store a backend it is given, as the pane leaves that write to the
        // session.
        live.storeBackend = [this](const std::string& backend) { settings->translationBackend = backend; };
        model = std::make_unique<AdvancedPaneModel>(rig.environment(*settings, executor, apertiumOfflineSupported));
        return *model;
    }

    ManualExecutor executor;
    testing::AdvancedPaneTestRig rig;
    testing::FakeSettingsLiveSession& live = rig.live;
    testing::FakeClipboard& clipboard = rig.clipboard;
    std::vector<RecognitionOption>& options = rig.options;
    int& deletions = rig.deletions;
    std::unique_ptr<AdvancedPaneModel> model;
};

TEST_F(AdvancedPaneModelTests, EachProfileWritesItsGroupThenBringsTheLiveTranslationInLine) {
    struct Expected {
        double freeze;
        double drain;
        double duplicate;
        double perf;
        bool soft;
        const char* message;
    };
    // Read by index in step with profileRows(), so a new profile needs its row here at the same
    // position.
    const Expected expected[] = {
        {0.6, 4.0, 4.0, 2.0, false, "已应用内测推荐配置。"},
        {0.35, 2.0, 3.0, 1.0, true, "已应用低延迟配置。"},
        {1.0, 6.0, 5.0, 2.0, false, "已应用稳翻译配置。"},
        {0.6, 4.0, 4.0, 1.0, false, "已应用压力测试配置。"},
    };
    const auto& rows = AdvancedPaneModel::profileRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        AdvancedPaneModel& pane = open();
        // Starts from a freeze time that no row expects, so a match below proves that the profile
        // wrote it.
        settings->freezeStableSeconds = 1.7;
        settings->translationBackend = "关闭";
        // The loop shares one fake session; without clearing, calls from the previous profile
        // would be compared too.
        live.calls.clear();
        pane.applyProfile(rows[i]);
        EXPECT_EQ(settings->freezeStableSeconds.get(), expected[i].freeze) << rows[i].label;
        EXPECT_EQ(settings->translationDrainTimeoutSeconds.get(), expected[i].drain) << rows[i].label;
        EXPECT_EQ(settings->duplicateCommitWindowSeconds.get(), expected[i].duplicate) << rows[i].label;
        EXPECT_EQ(settings->perfSampleIntervalSeconds.get(), expected[i].perf) << rows[i].label;
        EXPECT_EQ(pane.statusText(), expected[i].message);
        // Compared as a whole list, so the order backend, target, soft freeze matters, and an
        // extra or repeated call fails. The backend is read from the settings after the profile
        // ran.
        const std::vector<std::string> calls = {"backend=" + settings->translationBackend.get(), "target=zh-Hans",
                                                expected[i].soft ? "soft=1" : "soft=0"};
        EXPECT_EQ(live.calls, calls) << rows[i].label;
    }

    AdvancedPaneModel& pane = open();
    settings->freezeStableSeconds = 1.7;
    pane.resetToDefaults();
    EXPECT_EQ(settings->freezeStableSeconds.get(), 0.6);
    EXPECT_EQ(pane.statusText(), "已恢复高级默认值。");
}

TEST_F(AdvancedPaneModelTests, TheResetAndTheRecommendedPresetNameTheTargetTheyWillSet) {
    // `installed` without a value means that no search for language pairs has reported yet;
    // `named` is the name shown and `set` the code stored by the reset.
    struct Case {
        std::optional<std::vector<std::string>> installed;
        const char* current;
        const char* named;
        const char* set;
    };
    const Case cases[] = {
        // Only English to Spanish installed: the reset keeps Spanish, and says so.
        {std::vector<std::string>{"es"}, "es", "Español", "es"},
        {std::vector<std::string>{"zh-Hans", "es"}, "es", "中文（中国大陆）", "zh-Hans"},
        // Nothing known yet: the default.
        {std::nullopt, "es", "中文（中国大陆）", "zh-Hans"},
    };
    for (const Case& c : cases) {
        AdvancedPaneModel& pane = open();
        if (c.installed) settings->installedTranslationTargetsFound(*c.installed);
        settings->translationTargetLanguage = std::string(c.current);
        // Both texts are read before the reset, since they announce what it will do. The last
        // check then compares that promise with the stored target: in the first row "Español" is
        // announced and "es" stays.
        const std::string reset = pane.resetSub();
        const std::string recommended = pane.recommendedProfileSub();
        EXPECT_EQ(reset, std::string("恢复到当前内测推荐参数：稳断句、") + c.named + " 翻译、诊断采集、0.60s 真冻结。");
        EXPECT_NE(recommended.find(std::string(c.named) + " committed 翻译"), std::string::npos) << recommended;
        pane.resetToDefaults();
        EXPECT_EQ(settings->translationTargetLanguage.get(), c.set) << reset;
    }
}

TEST_F(AdvancedPaneModelTests, AProfileDuringASessionIsRefusedAndWritesNothing) {
    AdvancedPaneModel& pane = open();
    live.listening = true;
    // Counted after opening, so writes made while loading do not matter. Two refused actions must
    // leave the count unchanged.
    const std::size_t writesBefore = defaults->writes().size();
    pane.applyProfile(AdvancedPaneModel::profileRows()[1]);
    pane.resetToDefaults();
    EXPECT_EQ(defaults->writes().size(), writesBefore);
    EXPECT_TRUE(live.calls.empty());
    EXPECT_EQ(pane.statusText(), "当前会议正在进行；停止后再切换策略。");

    // The snapshot copy works during a session too.
    pane.copyCurrentTuning();
    // The clipboard list holds exactly one entry, so the refused actions copied nothing either.
    EXPECT_EQ(clipboard.writes, std::vector<std::string>{settings->currentTuningSummaryText()});
    EXPECT_EQ(pane.statusText(), "已复制当前参数快照。");
}

TEST_F(AdvancedPaneModelTests, SelfSegmentingOptionsChangeTheFreezeTextsButNotTheValues) {
    AdvancedPaneModel& pane = open();
    settings->trueFreeze = false;
    settings->freezeStableSeconds = 1.25;

    // The first catalogue entry is a self-segmenting engine; the text expected below names it.
    settings->selectedRecognitionOptionID = options.front().id;
    EXPECT_TRUE(pane.engineSelfSegments());
    EXPECT_EQ(pane.trueFreezeSub(), "当前为自分段引擎（pocketsphinx），钉死交给引擎 final 决定，此项不生效。");
    EXPECT_EQ(pane.freezeStableSub(), "自分段引擎下不生效：句子边界由引擎 final 决定。");

    // The model asks for the catalogue through a callback that returns this same vector, so
    // emptying it takes effect without reopening. With no options left, the engine counts as not
    // self-segmenting.
    options.clear();
    EXPECT_FALSE(pane.engineSelfSegments());
    EXPECT_EQ(pane.trueFreezeSub(), "稳定句子会被钉死进入历史，不再随 partial 重算。");
    EXPECT_EQ(pane.freezeStableSub(), "越小越跟手，越大越稳；内测推荐 0.60s。");
    // Only the explanations change: the stored values survive both kinds of engine and apply again
    // afterwards.
    EXPECT_FALSE(settings->trueFreeze.get());
    EXPECT_EQ(settings->freezeStableSeconds.get(), 1.25);
}

TEST(AdvancedPaneSelfSegments, AnUnknownOptionFollowsTheFirstOne) {
    auto first = ModelCatalog::recognitionOptions();
    // Needed before front(), which is undefined on an empty vector.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(AdvancedPaneModel::engineSelfSegments("no-such-option", first),
              first.front().capabilities().selfSegments);
    EXPECT_FALSE(AdvancedPaneModel::engineSelfSegments("no-such-option", {}));
}

TEST(AdvancedPaneQueuePill, FailureWinsOverPendingWhichWinsOverPass) {
    using Tone = AdvancedPaneModel::QueueTone;
    struct Case {
        std::vector<CaptionSegment> segments;
        Tone tone;
        bool enabled;
    };
    // The order of segments does not matter: in the last row a waiting segment comes before the
    // failed one, and failure still wins. An empty queue passes just like a fully translated one.
    const std::vector<Case> cases = {
        {{}, Tone::pass, true},
        {{committedSegment("你好。")}, Tone::pass, true},
        {{committedSegment("你好。"), committedSegment(std::nullopt)}, Tone::warning, false},
        {{committedSegment(std::nullopt), committedSegment(std::nullopt, "超时")}, Tone::failure, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto pill =
            AdvancedPaneModel::queuePill("summary", ChunkedList<CaptionSegment>(cases[i].segments));
        EXPECT_EQ(pill.tone, cases[i].tone) << i;
        EXPECT_EQ(pill.enabled, cases[i].enabled) << i;
        EXPECT_EQ(pill.text, "summary");
    }
}

TEST_F(AdvancedPaneModelTests, TheQueueSubtitleFollowsTheSessionsStatusText) {
    AdvancedPaneModel& pane = open();
    // The general explanation stands in until the session has a status text to show.
    EXPECT_EQ(pane.translationQueueSubtitle(), "稳定句子提交后会进入 committed 翻译队列，停止录音前会尽量补齐并落盘。");
    live.statusText = "翻译中 · 待 2";
    EXPECT_EQ(pane.translationQueueSubtitle(), "翻译中 · 待 2");
}

TEST_F(AdvancedPaneModelTests, TheApertiumSwitchGoesThroughTheLiveSessionOnly) {
    AdvancedPaneModel& pane = open();
    // The session now records the request without storing it, so a new write to the backend
    // setting could only come from the pane itself.
    live.storeBackend = nullptr;
    settings->translationBackend = "关闭";
    // Taken after the test's own assignment, which must not be counted.
    const std::size_t writes = writesTo("translationBackend").size();
    pane.setApertiumTranslation(true);
    pane.setApertiumTranslation(false);
    EXPECT_EQ(live.calls, (std::vector<std::string>{"backend=苹果", "backend=关闭"}));
    EXPECT_EQ(writesTo("translationBackend").size(), writes);
    EXPECT_FALSE(pane.apertiumSwitchIsOn());
    // The switch shows the stored setting, so changing that alone turns it on.
    settings->translationBackend = "苹果";
    EXPECT_TRUE(pane.apertiumSwitchIsOn());
}

TEST_F(AdvancedPaneModelTests, WithoutOnDeviceTranslationAnOnSwitchCanOnlyBeTurnedOff) {
    open(false);
    EXPECT_EQ(model->apertiumTranslationSubtitle(), "本机没有可用的离线翻译；需要已安装的语言对。");
    settings->translationBackend = "苹果";
    // An enabled switch is the only way to leave a backend that cannot work here. Once it is off,
    // it locks, because turning it on again would lead nowhere.
    EXPECT_TRUE(model->apertiumSwitchEnabled());
    settings->translationBackend = "关闭";
    EXPECT_FALSE(model->apertiumSwitchEnabled());
}

TEST_F(AdvancedPaneModelTests, DeleteAllRunsOnlyOnConfirmationOutsideASession) {
    AdvancedPaneModel& pane = open();
    pane.requestClearRecordings();
    EXPECT_TRUE(pane.confirmClearRecordings());
    pane.answerClearRecordings(false);
    // Lets any deletion queued on the executor run; without this a count of zero would prove
    // nothing.
    executor.runUntilIdle();
    EXPECT_FALSE(pane.confirmClearRecordings());
    EXPECT_EQ(deletions, 0);

    // A session started while the question was open (space key, tray click) keeps its recording.
    pane.requestClearRecordings();
    // Starts between question and answer, so the check must be made when the answer comes, not
    // just when the question is opened.
    live.listening = true;
    pane.answerClearRecordings(true);
    executor.runUntilIdle();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(pane.statusText(), "当前正在录音转录；停止后才能清理历史文件。");
    EXPECT_EQ(pane.clearRecordingsSubtitle(), "当前正在录音转录；停止后才能清理历史文件。");

    live.listening = false;
    EXPECT_EQ(pane.clearRecordingsSubtitle(), "删除所有保存在本地的音频、原文和译文，释放硬盘空间。");
    pane.requestClearRecordings();
    pane.answerClearRecordings(true);
    executor.runUntilIdle();
    EXPECT_EQ(deletions, 1);
}

TEST_F(AdvancedPaneModelTests, TheCaptureStatusFollowsLevelSessionAndRun) {
    AdvancedPaneModel& pane = open();
    settings->diagnosticsLevel = DiagnosticsLevel::standard;
    live.listening = true;
    live.diagnosticsRunning = true;
    EXPECT_EQ(pane.captureStatus(), DiagnosticsCaptureStatus::current(DiagnosticsLevel::standard, true, true));
    settings->diagnosticsLevel = DiagnosticsLevel::off;
    EXPECT_EQ(pane.captureStatus(), DiagnosticsCaptureStatus::current(DiagnosticsLevel::off, true, true));
    // Shows that the level matters: the two equalities alone would also hold if every level gave
    // the same status.
    EXPECT_NE(pane.captureStatus(), DiagnosticsCaptureStatus::current(DiagnosticsLevel::standard, true, true));
}

// The second argument is the number of decimals, padded with zeros: 0.6 with two gives "0.60s", 4
// with one gives "4.0s".
TEST(AdvancedPaneSecondsText, FixedDecimalsWithAPoint) {
    EXPECT_EQ(AdvancedPaneModel::secondsText(0.6, 2), "0.60s");
    EXPECT_EQ(AdvancedPaneModel::secondsText(0.2, 2), "0.20s");
    EXPECT_EQ(AdvancedPaneModel::secondsText(4, 1), "4.0s");
    EXPECT_EQ(AdvancedPaneModel::secondsText(0.5, 1), "0.5s");
}

}  // namespace
}  // namespace lumenvale
