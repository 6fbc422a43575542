/*
 * Tests the gate a start must pass before audio is captured: microphone permission first, when the
 * source is a microphone, then speech recognition. An empty result lets the start go on; an error
 * carries a code and the message for the user. The fake authorizations stand for the platform and
 * write to one shared journal, which shows the order of the questions. The permissions manager
 * keeps the resulting statuses, and the tests also check which of them are written to the
 * defaults.
 */
#include "App/Session/Control/RecognitionPermissionGate.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "Tests/App/Preferences/PermissionsTestSupport.hpp"

namespace lumenvale {
namespace {

// Both messages are compared word for word, so a change of the user-visible text has to be made
// here too.
constexpr const char* microphoneMessage = "未授权「麦克风」。请在系统设置 → 隐私与安全 → 麦克风 中开启 Lumenvale。";
constexpr const char* speechMessage = "未授权「语音识别」。请在系统设置 → 隐私与安全 → 语音识别 中开启 Lumenvale。";

class RecognitionPermissionGateTests : public PermissionsFixture {
protected:
    void SetUp() override {
        make();
        // One journal for both fakes, because two separate ones could not show which was asked
        // first.
        speechAuthorization.journal = &journal;
        microphoneAuthorization.journal = &journal;
    }

    // Runs the gate to its end with the platform answers set up front.
    std::optional<RecognitionPermissionError> pass(const AudioSource& source) {
        auto handle = start(RecognitionPermissionGate::requestRequiredPermissions(*manager, source, "apple-analyzer-en"));
        // An expectation, not an assertion: GoogleTest's `ASSERT_` macros return without a value
        // and do not compile in a function that returns one. The next line therefore checks again
        // before it reads the result.
        EXPECT_TRUE(handle.isDone());
        return handle.isDone() ? handle.result() : std::nullopt;
    }

    std::vector<std::string> journal;
};

TEST_F(RecognitionPermissionGateTests, RefusedMicrophoneFailsWithCode2AndLeavesSpeechAlone) {
    microphoneAuthorization.answers.answerOnRequest = AuthorizationStatus::denied;
    // The refusal must be the same with and without a given microphone number.
    for (const auto& source : {AudioSource::microphone(), AudioSource::microphone(7)}) {
        journal.clear();
        const auto error = pass(source);
        ASSERT_TRUE(error);
        EXPECT_EQ(RecognitionPermissionError::domain, "Lumenvale");
        EXPECT_EQ(error->codeValue(), 2);
        EXPECT_EQ(error->localizedDescription(), microphoneMessage);
        // Compares the characters; `EXPECT_EQ` on two C strings would compare the pointers.
        EXPECT_STREQ(error->what(), microphoneMessage);
        EXPECT_EQ(journal, std::vector<std::string>{"microphone.request"});
        EXPECT_EQ(manager->microphone.get(), PermissionsManager::Status::denied);
        EXPECT_EQ(manager->speech.get(), PermissionsManager::Status::unknown);
        EXPECT_TRUE(writesTo(PermissionsManager::speechKey).empty());
    }
}

TEST_F(RecognitionPermissionGateTests, AsksForTheMicrophoneFirstAndOnlyForAMicrophone) {
    microphoneAuthorization.answers.answerOnRequest = AuthorizationStatus::authorized;
    speechAuthorization.status = AuthorizationStatus::authorized;

    EXPECT_FALSE(pass(AudioSource::microphone(42)));
    EXPECT_EQ(journal, (std::vector<std::string>{"microphone.request", "speech.status"}));
    EXPECT_EQ(manager->microphone.get(), PermissionsManager::Status::granted);

    journal.clear();
    EXPECT_FALSE(pass(AudioSource::systemAudio()));
    EXPECT_EQ(journal, std::vector<std::string>{"speech.status"});
    // Still 1 from the first pass, so the system audio pass did not ask for the microphone.
    EXPECT_EQ(microphoneAuthorization.requestCount, 1);
}

TEST_F(RecognitionPermissionGateTests, SystemAudioWithUndecidedSpeechAskedAndGrantedStarts) {
    speechAuthorization.status = AuthorizationStatus::notDetermined;
    // Started directly instead of through `pass()`, which expects the gate to be finished at once;
    // here it must stay suspended until the answer comes.
    auto handle =
        start(RecognitionPermissionGate::requestRequiredPermissions(*manager, AudioSource::systemAudio(), "any"));
    EXPECT_FALSE(handle.isDone());
    EXPECT_EQ(speechAuthorization.requestCount, 1);

    // The platform answers on a thread of its own; the latch waits for the main executor.
    std::thread platform([&] { speechAuthorization.answers.answer(AuthorizationStatus::authorized); });
    // After the join the answer has certainly been given, so the status still being unknown is due
    // to the executor not having run, not to thread timing.
    platform.join();
    EXPECT_EQ(manager->speech.get(), PermissionsManager::Status::unknown);
    executor.runUntilIdle();

    ASSERT_TRUE(handle.isDone());
    EXPECT_FALSE(handle.result());
    EXPECT_EQ(manager->speech.get(), PermissionsManager::Status::granted);
    EXPECT_EQ(writesTo(PermissionsManager::speechKey), std::vector<DefaultsValue>{"granted"});
    EXPECT_EQ(microphoneAuthorization.requestCount, 0);
    EXPECT_EQ(manager->systemAudio.get(), PermissionsManager::Status::unknown);
}

TEST_F(RecognitionPermissionGateTests, RefusedSpeechLatchesDeniedAndFailsWithCode3) {
    struct Case {
        AuthorizationStatus status;
        std::optional<AuthorizationStatus> answer;
    };
    // Restricted and denied are refused with no answer prepared. An undecided status is asked
    // about, and if it is still undecided after the answer, that counts as a refusal too.
    const std::vector<Case> cases = {
        {AuthorizationStatus::restricted, std::nullopt},
        {AuthorizationStatus::denied, std::nullopt},
        {AuthorizationStatus::notDetermined, AuthorizationStatus::denied},
        {AuthorizationStatus::notDetermined, AuthorizationStatus::notDetermined},
    };
    for (const auto& c : cases) {
        // Starting each case from a stored "granted" makes the later "denied" a real change, seen
        // as exactly one write.
        make({{"speechStatus", DefaultsValue("granted")}});
        speechAuthorization.status = c.status;
        speechAuthorization.answers.answerOnRequest = c.answer;
        const auto error = pass(AudioSource::systemAudio());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), RecognitionPermissionError::Code::speechRecognitionDenied);
        EXPECT_EQ(error->codeValue(), 3);
        EXPECT_EQ(error->localizedDescription(), speechMessage);
        EXPECT_EQ(manager->speech.get(), PermissionsManager::Status::denied);
        EXPECT_EQ(writesTo(PermissionsManager::speechKey), std::vector<DefaultsValue>{"denied"});
    }
}

// With the platform's status already authorized, the gate neither asks nor touches the manager, so
// the old "denied" stays stored and the start still goes on.
TEST_F(RecognitionPermissionGateTests, AuthorisedSpeechStartsWithoutCorrectingAStoredDenial) {
    make({{"speechStatus", DefaultsValue("denied")}});
    speechAuthorization.status = AuthorizationStatus::authorized;
    EXPECT_FALSE(pass(AudioSource::systemAudio()));
    EXPECT_EQ(manager->speech.get(), PermissionsManager::Status::denied);
    EXPECT_TRUE(defaults->writes().empty());
    EXPECT_EQ(speechAuthorization.requestCount, 0);
}

// The microphone is treated more leniently than speech: an answer that leaves it undecided does
// not stop the start, and the gate goes on to the speech check.
TEST_F(RecognitionPermissionGateTests, UnsettledMicrophoneLetsTheCaptureReportWhatIsMissing) {
    microphoneAuthorization.answers.answerOnRequest = AuthorizationStatus::notDetermined;
    speechAuthorization.status = AuthorizationStatus::authorized;
    EXPECT_FALSE(pass(AudioSource::microphone()));
    EXPECT_EQ(journal, (std::vector<std::string>{"microphone.request", "speech.status"}));
    EXPECT_EQ(manager->microphone.get(), PermissionsManager::Status::unknown);
}

}  // namespace
}  // namespace lumenvale
