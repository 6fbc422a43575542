/*
 * Checks how the asset store turns prepare and preheat calls into per-locale statuses, and
 * separately which events the real installation coroutine writes. The first three tests drive the
 * store through a harness whose installer logs each call, sleeps in virtual time and then succeeds
 * or throws. Nothing moves on by itself: tasks run only when the manual executor is run, and a
 * sleeping install ends only once the timers are advanced. The last test leaves the store out and
 * runs the installation against a fake inventory.
 */
#include <gtest/gtest.h>

#include "App/Speech/SpeechAnalyzerAssetStore.hpp"
#include "App/Speech/SpeechAnalyzerTranscriber.hpp"
#include "Core/Runtime/Tasks/SleepFor.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Platform/Speech/SpeechAnalyzerError.hpp"
#include "Tests/App/Speech/SpeechAnalyzerTestHarness.hpp"

namespace lumenvale {
namespace {

using AssetStatusKind = SpeechAnalyzerAssetStatus::Kind;

// A store whose installer takes `installSeconds` of virtual time and then fails for the locales in `failing`.
struct StoreHarness {
    // The installer captures this harness by address, so the harness must stay where it was built.
    StoreHarness()
        : store(main, [this](std::string locale, std::string reason) { return install(this, locale, reason); }) {}

    // A static coroutine taking its strings by value keeps them in its own frame across the sleep,
    // independent of the lambda that started it.
    static Task<void> install(StoreHarness* self, std::string locale, std::string reason) {
        self->calls.push_back(locale + "/" + reason);
        co_await sleepFor(self->timers, self->installSeconds);
        if (self->failing.count(locale)) {
            throw SpeechAnalyzerError(SpeechAnalyzerError::Code::assetsNotInstalled, locale);
        }
    }
    // The first run brings a new install as far as its sleep, so that the advance has a timer to
    // fire; the second resumes it and lets the store record the outcome.
    void settle() {
        main.runUntilIdle();
        timers.advance(installSeconds);
        main.runUntilIdle();
    }
    std::optional<AssetStatusKind> kind(const std::string& locale) const {
        auto status = store.status(locale);
        return status ? std::optional<AssetStatusKind>(status->kind) : std::nullopt;
    }

    ManualExecutor main;
    VirtualClock clock;
    ManualTimerService timers{clock};
    double installSeconds = 1;
    std::set<std::string> failing;
    std::vector<std::string> calls;
    // Declared last, so it is destroyed before the executor, timers and call log its installs use.
    SpeechAnalyzerAssetStore store;
};

TEST(SpeechAnalyzerAssetStore, PreheatOfALocaleWithoutStatusPrepares) {
    StoreHarness h;
    std::vector<std::size_t> announced;
    const Subscription announcements =
        h.store.statuses().subscribe([&](const auto& statuses) { announced.push_back(statuses.size()); });
    h.store.preheat("en-US");
    // The status changes within the call itself, before the executor has run anything.
    EXPECT_EQ(h.kind("en-US"), AssetStatusKind::downloading);
    h.settle();
    EXPECT_EQ(h.kind("en-US"), AssetStatusKind::installed);
    EXPECT_EQ(h.calls, std::vector<std::string>{"en-US/settings"});
    // Two announcements, downloading and then installed, each with one entry: the locale's status
    // is replaced, not added.
    EXPECT_EQ(announced, (std::vector<std::size_t>{1, 1}));
}

TEST(SpeechAnalyzerAssetStore, PreheatActsOnlyOnStatusesThatCallForPreparation) {
    StoreHarness h;
    h.failing = {"en-GB"};
    h.store.prepare("en-GB");
    h.settle();
    const auto failed = h.store.status("en-GB");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, AssetStatusKind::failed);
    EXPECT_EQ(failed->message, SpeechAnalyzerError(SpeechAnalyzerError::Code::assetsNotInstalled, "en-GB").what());

    h.failing.clear();
    h.store.preheat("en-GB");  // failed: prepare again
    EXPECT_EQ(h.kind("en-GB"), AssetStatusKind::downloading);
    // Lets the second install log its call first, so a wrongly started third would show up in the
    // list below.
    h.main.runUntilIdle();
    h.store.preheat("en-GB");  // downloading: nothing
    h.settle();
    EXPECT_EQ(h.kind("en-GB"), AssetStatusKind::installed);
    h.store.preheat("en-GB");  // installed: nothing
    h.settle();
    EXPECT_EQ(h.calls, (std::vector<std::string>{"en-GB/settings", "en-GB/settings"}));
}

TEST(SpeechAnalyzerAssetStore, PrepareReplacesTheRunningPreparation) {
    StoreHarness h;
    h.store.prepare("en-US");
    // Takes the first install into its sleep, so the second prepare meets one already running and
    // both calls are counted.
    h.main.runUntilIdle();
    h.store.prepare("en-US");
    h.settle();
    EXPECT_EQ(h.calls.size(), 2u);
    EXPECT_EQ(h.kind("en-US"), AssetStatusKind::installed);
    EXPECT_EQ(h.timers.pendingCount(), 0u);
}

TEST(SpeechAnalyzerAssetStore, InstallerEventsOfTheRealInstallation) {
    ManualExecutor work;
    FakeSpeechAnalyzerBackend backend;
    testing::EventRecorder recorder;
    backend.fakeInventory().setState("en-AU", FakeSpeechAssetInventory::State::installable);
    auto handle = spawn(work, SpeechAnalyzerTranscriber::installAssetsIfNeeded(backend, recorder.sink(), work, "en-AU",
                                                                               "history-refine"));
    work.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    // Rethrows if the installation failed, which ends the test here.
    handle.result();
    EXPECT_EQ(recorder.names(),
              (std::vector<std::string>{"speechAnalyzer.assets.install.start", "speechAnalyzer.assets.install.done"}));
    EXPECT_EQ(recorder.events[1].fields, (nlohmann::json{{"locale", "en-AU"}, {"reason", "history-refine"}}));
    EXPECT_EQ(backend.fakeInventory().installs(), 1);

    backend.fakeInventory().setState("xx", FakeSpeechAssetInventory::State::unsupported);
    auto unsupported =
        spawn(work, SpeechAnalyzerTranscriber::installAssetsIfNeeded(backend, recorder.sink(), work, "xx", "start"));
    work.runUntilIdle();
    EXPECT_THROW(unsupported.result(), SpeechAnalyzerError);
    EXPECT_EQ(recorder.events.size(), 2u);  // a failing query writes no event
}

}  // namespace
}  // namespace lumenvale
