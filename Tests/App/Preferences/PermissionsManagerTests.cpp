/*
 * Pins down how a remembered permission changes: it is read from stored text at the start, then
 * altered by a platform status, an answered request, a probe or a direct latch. A changed state is
 * written under the permission's own key, and an unchanged one writes nothing. Each make() builds
 * a manager over freshly seeded defaults, while the fakes hold requests and probes open until a
 * test answers them. Asynchronous answers take effect through the executor, so a test answers
 * first, then drains it, then checks the state and the writes.
 */
#include "App/Preferences/PermissionsManager.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "Core/Runtime/Events/Subscription.hpp"
#include "Tests/App/Preferences/PermissionsTestSupport.hpp"

namespace lumenvale {
namespace {

using PermissionsManagerTests = PermissionsFixture;

TEST_F(PermissionsManagerTests, LoadsOnlyTheExactTextsAndWritesNothing) {
    struct Case {
        // Empty means that the key is absent from the defaults altogether.
        std::optional<DefaultsValue> stored;
        PermissionsManager::Status expected;
    };
    // The text must match exactly: a capital letter, a leading space, or a boolean or number in
    // place of text all load as unknown. Such a value is left in the defaults as it is, not
    // rewritten.
    const std::vector<Case> cases = {
        {DefaultsValue("granted"), Status::granted}, {DefaultsValue("denied"), Status::denied},
        {DefaultsValue("unknown"), Status::unknown}, {DefaultsValue("Granted"), Status::unknown},
        {DefaultsValue(" denied"), Status::unknown}, {DefaultsValue(""), Status::unknown},
        {DefaultsValue(true), Status::unknown},      {DefaultsValue(1), Status::unknown},
        {std::nullopt, Status::unknown},
    };
    for (const auto& c : cases) {
        for (const auto key : {PermissionsManager::systemAudioKey, PermissionsManager::speechKey,
                               PermissionsManager::microphoneKey}) {
            // One key is seeded at a time, so a state loaded from the wrong key would show up as a
            // mismatch.
            Seeded seeded;
            if (c.stored) seeded.emplace(std::string(key), *c.stored);
            auto& permissions = make(seeded);
            const auto& loaded = key == PermissionsManager::systemAudioKey ? permissions.systemAudio
                                 : key == PermissionsManager::speechKey    ? permissions.speech
                                                                           : permissions.microphone;
            EXPECT_EQ(loaded.get(), c.expected) << key << " stored as " << ::testing::PrintToString(c.stored);
            EXPECT_TRUE(defaults->writes().empty());
        }
    }
}

TEST_F(PermissionsManagerTests, RefreshMergesDefiniteAnswersAndIgnoresUndecidedOnes) {
    struct Case {
        const char* stored;
        AuthorizationStatus platform;
        PermissionsManager::Status expected;
        bool writes;
    };
    // An undecided platform status keeps what is stored, and restricted counts as denied. A write
    // is expected only where the merged state differs from the stored one, so granted with
    // authorized writes nothing.
    const std::vector<Case> cases = {
        {"granted", AuthorizationStatus::notDetermined, Status::granted, false},
        {"denied", AuthorizationStatus::notDetermined, Status::denied, false},
        {"granted", AuthorizationStatus::denied, Status::denied, true},
        {"granted", AuthorizationStatus::restricted, Status::denied, true},
        {"denied", AuthorizationStatus::authorized, Status::granted, true},
        {"unknown", AuthorizationStatus::authorized, Status::granted, true},
        {"granted", AuthorizationStatus::authorized, Status::granted, false},
        {"denied", AuthorizationStatus::restricted, Status::denied, false},
    };
    for (const auto& c : cases) {
        // Speech and microphone follow the same rule; each is checked with the other one undecided.
        for (const bool isSpeech : {true, false}) {
            const auto key = isSpeech ? PermissionsManager::speechKey : PermissionsManager::microphoneKey;
            auto& permissions = make({{std::string(key), DefaultsValue(c.stored)}});
            // The fakes keep their status from one pass to the next, so both are set every time.
            // Leaving the other permission undecided means that it adds no write of its own.
            speechAuthorization.status = isSpeech ? c.platform : AuthorizationStatus::notDetermined;
            microphoneAuthorization.status = isSpeech ? AuthorizationStatus::notDetermined : c.platform;

            permissions.refresh();

            const auto& state = isSpeech ? permissions.speech : permissions.microphone;
            EXPECT_EQ(state.get(), c.expected) << key << ": " << c.stored;
            const auto expectedWrites = c.writes ? std::vector<DefaultsValue>{std::string(toString(c.expected))}
                                                 : std::vector<DefaultsValue>{};
            // The total is compared as well, because writesTo(key) alone would miss a write that
            // went to some other key.
            EXPECT_EQ(defaults->writes().size(), expectedWrites.size()) << key << ": " << c.stored;
            EXPECT_EQ(writesTo(key), expectedWrites) << key << ": " << c.stored;
        }
    }
}

TEST_F(PermissionsManagerTests, RefreshNeverTouchesSystemAudio) {
    auto& permissions = make({{"systemAudioStatus", DefaultsValue("denied")}});
    speechAuthorization.status = AuthorizationStatus::authorized;
    microphoneAuthorization.status = AuthorizationStatus::authorized;
    permissions.refresh();
    EXPECT_EQ(permissions.systemAudio.get(), Status::denied);
    EXPECT_TRUE(writesTo(PermissionsManager::systemAudioKey).empty());
    // The refresh must not start a probe either: no timeout recorded means that the prober was
    // never asked.
    EXPECT_TRUE(prober.timeouts.empty());
}

TEST_F(PermissionsManagerTests, LatchAnnouncesBeforeStoringAndWritesOnlyChanges) {
    auto& permissions = make();
    std::vector<std::string> seen;
    const Subscription willChange = permissions.objectWillChange().connect([&] {
        seen.push_back("will change, stored " + std::string(toString(permissions.microphone.get())) + ", writes " +
                       std::to_string(defaults->writes().size()));
    });
    const Subscription microphone = permissions.microphone.subscribe([&](const PermissionsManager::Status& next) {
        seen.push_back("microphone " + std::string(toString(next)) + ", stored " +
                       std::string(toString(permissions.microphone.get())) + ", writes " +
                       std::to_string(defaults->writes().size()));
    });

    // The field and its key are passed separately, so a caller must name the same permission in
    // both, or the state would be stored under another one's key.
    permissions.latch(&PermissionsManager::microphone, PermissionsManager::microphoneKey, Status::denied);
    // Both listeners run before the change lands: they still read unknown and count no writes,
    // though the second is already handed denied. Code that needs the new state must use the value
    // passed to it rather than read the field.
    EXPECT_EQ(seen, (std::vector<std::string>{"will change, stored unknown, writes 0",
                                              "microphone denied, stored unknown, writes 0"}));
    EXPECT_EQ(permissions.microphone.get(), Status::denied);
    EXPECT_EQ(writesTo(PermissionsManager::microphoneKey), std::vector<DefaultsValue>{"denied"});

    // The same value again: nothing announced, nothing written.
    seen.clear();
    permissions.latch(&PermissionsManager::microphone, PermissionsManager::microphoneKey, Status::denied);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(defaults->writes().size(), 1u);

    // Unlike a merge, a latch may go back to unknown.
    permissions.latch(&PermissionsManager::microphone, PermissionsManager::microphoneKey, Status::unknown);
    EXPECT_EQ(permissions.microphone.get(), Status::unknown);
    EXPECT_EQ(writesTo(PermissionsManager::microphoneKey), (std::vector<DefaultsValue>{"denied", "unknown"}));
}

TEST_F(PermissionsManagerTests, LatchedStatesSurviveARestart) {
    auto& first = make();
    first.latch(&PermissionsManager::systemAudio, PermissionsManager::systemAudioKey, Status::granted);
    first.latch(&PermissionsManager::speech, PermissionsManager::speechKey, Status::denied);
    Seeded kept;
    // Replaying the writes in order leaves the last value for each key, as a real store would.
    // They are gathered before the second make(), which starts with a write journal of its own.
    for (const auto& [key, value] : defaults->writes()) kept.insert_or_assign(key, value);

    auto& second = make(kept);
    EXPECT_EQ(second.systemAudio.get(), Status::granted);
    EXPECT_EQ(second.speech.get(), Status::denied);
    // The microphone was never latched, so no key was written for it and it loads as unknown.
    EXPECT_EQ(second.microphone.get(), Status::unknown);
}

TEST_F(PermissionsManagerTests, BootstrapWithSpeechAuthorisedAsksNothing) {
    auto& permissions = make();
    speechAuthorization.status = AuthorizationStatus::authorized;
    // The platform already has a definite answer, so the bootstrap takes it over and writes it
    // without going through a request.
    permissions.bootstrap();
    EXPECT_EQ(speechAuthorization.requestCount, 0);
    EXPECT_EQ(permissions.speech.get(), Status::granted);
    EXPECT_EQ(writesTo(PermissionsManager::speechKey), std::vector<DefaultsValue>{"granted"});
}

TEST_F(PermissionsManagerTests, BootstrapKeepsAStoredDenialAndAsksNothing) {
    // The fake's platform status starts out undecided, so it is the stored denial that holds the
    // request back.
    auto& permissions = make({{"speechStatus", DefaultsValue("denied")}});
    permissions.bootstrap();
    EXPECT_EQ(speechAuthorization.requestCount, 0);
    EXPECT_EQ(permissions.speech.get(), Status::denied);
}

TEST_F(PermissionsManagerTests, BootstrapAsksOnceAndLatchesTheAnswerOnTheMainExecutor) {
    auto& permissions = make();
    permissions.bootstrap();
    EXPECT_EQ(speechAuthorization.requestCount, 1);
    ASSERT_TRUE(speechAuthorization.answers.hasPending());

    // The answer comes from another thread, as a platform callback may. Joining first ensures that
    // it has been delivered before the state is checked, so the unknown below is not a matter of
    // timing.
    std::thread platform([&] { speechAuthorization.answers.answer(AuthorizationStatus::denied); });
    platform.join();
    // Nothing changes off the main executor.
    EXPECT_EQ(permissions.speech.get(), Status::unknown);
    // Exactly one job is waiting, the one that carries the answer over to the main executor. The
    // state changes and is written when that job runs.
    EXPECT_EQ(executor.runUntilIdle(), 1u);
    EXPECT_EQ(permissions.speech.get(), Status::denied);
    EXPECT_EQ(writesTo(PermissionsManager::speechKey), std::vector<DefaultsValue>{"denied"});
    EXPECT_EQ(speechAuthorization.requestCount, 1);
}

TEST_F(PermissionsManagerTests, BootstrapAnswerAfterTheManagerIsGoneIsDropped) {
    make().bootstrap();
    // The manager is destroyed while its request is still open, so the completion must not rely on
    // it being alive.
    manager.reset();
    speechAuthorization.answers.answer(AuthorizationStatus::authorized);
    // The job is still queued and still runs, but with no manager left to latch the answer,
    // nothing is written.
    EXPECT_EQ(executor.runUntilIdle(), 1u);
    EXPECT_TRUE(writesTo(PermissionsManager::speechKey).empty());
}

TEST_F(PermissionsManagerTests, MicrophoneRequestLatchesAndReturnsTheAnswer) {
    struct Case {
        const char* stored;
        AuthorizationStatus answer;
        bool expectedResult;
        PermissionsManager::Status expected;
        std::vector<DefaultsValue> writes;
    };
    // The result follows the answer and not the stored state: only denied gives false. Writes
    // follow the state, so granted answered with authorized returns true and writes nothing.
    const std::vector<Case> cases = {
        {"unknown", AuthorizationStatus::denied, false, Status::denied, {"denied"}},
        {"granted", AuthorizationStatus::denied, false, Status::denied, {"denied"}},
        {"unknown", AuthorizationStatus::authorized, true, Status::granted, {"granted"}},
        {"granted", AuthorizationStatus::authorized, true, Status::granted, {}},
        {"denied", AuthorizationStatus::authorized, true, Status::granted, {"granted"}},
        // The sound server could not settle it: no state is invented and the session may go on to the capture.
        {"denied", AuthorizationStatus::notDetermined, true, Status::denied, {}},
        {"unknown", AuthorizationStatus::notDetermined, true, Status::unknown, {}},
    };
    for (const auto& c : cases) {
        auto& permissions = make({{"microphoneStatus", DefaultsValue(c.stored)}});
        auto handle = start(permissions.requestMicrophone());
        EXPECT_FALSE(handle.isDone());
        microphoneAuthorization.answers.answer(c.answer);
        // Drains whatever the answer queued, so that the task has been resumed before its result
        // is read.
        executor.runUntilIdle();
        ASSERT_TRUE(handle.isDone());
        EXPECT_EQ(handle.result(), c.expectedResult) << c.stored;
        EXPECT_EQ(permissions.microphone.get(), c.expected) << c.stored;
        EXPECT_EQ(writesTo(PermissionsManager::microphoneKey), c.writes) << c.stored;
    }
}

TEST_F(PermissionsManagerTests, MicrophoneAnswerAfterTheManagerIsGoneLatchesNothing) {
    // The handle keeps the request going after the manager is gone, so the waiting caller still
    // gets a result instead of hanging.
    auto handle = start(make().requestMicrophone());
    manager.reset();
    microphoneAuthorization.answers.answer(AuthorizationStatus::denied);
    executor.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    // The caller sees false after the denial, while the defaults stay untouched.
    EXPECT_FALSE(handle.result());
    EXPECT_TRUE(defaults->writes().empty());
}

TEST_F(PermissionsManagerTests, DeepProbeNeverLetsADenialOverrideAGrant) {
    struct Case {
        const char* stored;
        PermissionsManager::Status outcome;
        PermissionsManager::Status expected;
        std::vector<DefaultsValue> writes;
    };
    // A probe that reports denied is weaker evidence than a stored grant and is dropped, yet it
    // does replace unknown. A granted outcome replaces any other state, and an unknown one changes
    // nothing.
    const std::vector<Case> cases = {
        {"granted", Status::denied, Status::granted, {}},
        {"unknown", Status::denied, Status::denied, {"denied"}},
        {"denied", Status::granted, Status::granted, {"granted"}},
        {"unknown", Status::granted, Status::granted, {"granted"}},
        {"granted", Status::unknown, Status::granted, {}},
        {"denied", Status::unknown, Status::denied, {}},
        {"denied", Status::denied, Status::denied, {}},
    };
    for (const auto& c : cases) {
        auto& permissions = make({{"systemAudioStatus", DefaultsValue(c.stored)}});
        // The prober is shared by all the cases, so earlier timeouts are dropped to let the next
        // check expect exactly one.
        prober.timeouts.clear();
        auto handle = start(permissions.deepProbeSystemAudio(1.5));
        // The probe has already been started with the caller's timeout passed on unchanged, before
        // any outcome is supplied.
        EXPECT_EQ(prober.timeouts, std::vector<double>{1.5});
        EXPECT_FALSE(handle.isDone());
        prober.outcomes.answer(c.outcome);
        executor.runUntilIdle();
        ASSERT_TRUE(handle.isDone());
        EXPECT_EQ(permissions.systemAudio.get(), c.expected) << c.stored << " probed " << toString(c.outcome);
        EXPECT_EQ(writesTo(PermissionsManager::systemAudioKey), c.writes) << c.stored << " probed " << toString(c.outcome);
    }
}

TEST_F(PermissionsManagerTests, OpensThePrivacyPageOfEachKind) {
    auto& permissions = make();
    EXPECT_TRUE(permissions.openSettings(PermissionsManager::Kind::microphone));
    EXPECT_TRUE(permissions.openSettings(PermissionsManager::Kind::screenCapture));
    // The manager passes on the opener's result. The third address is still recorded, because the
    // fake notes it before returning false.
    opener.opens = false;
    EXPECT_FALSE(permissions.openSettings(PermissionsManager::Kind::speechRecognition));
    EXPECT_EQ(opener.opened, (std::vector<std::string>{
                                 "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone",
                                 "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture",
                                 "x-apple.systempreferences:com.apple.preference.security?Privacy_SpeechRecognition",
                             }));
    // Opening a settings page says nothing about what the user will choose there, so no state is
    // written.
    EXPECT_TRUE(defaults->writes().empty());
}

TEST(PermissionsManagerMapping, MapsThePlatformStatuses) {
    using Status = PermissionsManager::Status;
    // Four platform statuses fold into three states. Restricted becomes denied, so both are
    // handled alike, and notDetermined becomes unknown, which a refresh does not let replace a
    // definite state.
    EXPECT_EQ(PermissionsManager::status(AuthorizationStatus::authorized), Status::granted);
    EXPECT_EQ(PermissionsManager::status(AuthorizationStatus::denied), Status::denied);
    EXPECT_EQ(PermissionsManager::status(AuthorizationStatus::restricted), Status::denied);
    EXPECT_EQ(PermissionsManager::status(AuthorizationStatus::notDetermined), Status::unknown);
}

}  // namespace
}  // namespace lumenvale
