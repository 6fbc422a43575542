/*
 * Checks how a trial recording becomes a microphone authorization status: success grants, an
 * access error denies, and other failures leave the question open. Most tests script a fake audio
 * server, make one step fail, and then look at the status and at what was left open. Requests are
 * coroutine-like tasks driven by a manual executor in the test thread, while the check itself runs
 * elsewhere. The last test repeats the request against a real daemon.
 */
#include "Platform/Audio/PulseAudioMicrophoneAuthorization.hpp"

#include <gtest/gtest.h>
#include <pulse/def.h>

#include <chrono>
#include <thread>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Platform/Audio/FakeAudioServer.hpp"
#include "Tests/Platform/Audio/PulseAudioTestServer.hpp"

namespace lumenvale {
namespace {

using Step = FakeAudioServer::Step;

// In these helpers the final flag sets a monitor apart from an input.
AudioSourceInfo input(std::string name) { return {std::move(name), "Input", {48000, 1}, false}; }
AudioSourceInfo monitor(std::string name) { return {std::move(name), "Monitor", {48000, 2}, true}; }

class PulseAudioMicrophoneAuthorizationTests : public ::testing::Test {
protected:
    PulseAudioMicrophoneAuthorizationTests() {
        server->setServerInfo({"speakers", "mic"});
        // The monitor comes first and a second input last, so taking simply the first or the last
        // source would not give the default, "mic".
        server->setSources({monitor("speakers.monitor"), input("mic"), input("headset")});
    }

    AuthorizationStatus check() {
        // The first call returns the factory, the second makes a backend. It is destroyed when
        // this method returns, before the tests read the counts of open connections and streams.
        auto backend = server->factory()();
        return PulseAudioMicrophoneAuthorization::check(*backend);
    }

    // Runs a request to its end; the check itself runs on a worker thread.
    AuthorizationStatus request(PulseAudioMicrophoneAuthorization& authorization) {
        auto handle = spawn(executor, authorization.requestAccess());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!handle.isDone() && std::chrono::steady_clock::now() < deadline) {
            // Zero means nothing was ready to run, so the loop yields for a millisecond while the
            // worker finishes; the deadline keeps a stuck check from hanging the test.
            if (executor.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(handle.isDone());
        // EXPECT_TRUE does not stop the method, so an unfinished handle must not be asked for its
        // result.
        return handle.isDone() ? handle.result() : AuthorizationStatus::notDetermined;
    }

    std::shared_ptr<FakeAudioServer> server = FakeAudioServer::make();
    ManualExecutor executor;
};

TEST_F(PulseAudioMicrophoneAuthorizationTests, AnAcceptedRecordStreamIsAGrantAndNothingStaysOpen) {
    EXPECT_EQ(check(), AuthorizationStatus::authorized);
    ASSERT_TRUE(server->lastStream());
    EXPECT_EQ(server->lastStream()->sourceName, "mic");
    EXPECT_EQ(server->openConnections(), 0);
    EXPECT_EQ(server->openStreams(), 0);
}

TEST_F(PulseAudioMicrophoneAuthorizationTests, NeverRecordsAMonitor) {
    // With a monitor as the default source, the check has to fall back to a real input, here the
    // first one listed.
    server->setServerInfo({"speakers", "speakers.monitor"});
    EXPECT_EQ(check(), AuthorizationStatus::authorized);
    EXPECT_EQ(server->lastStream()->sourceName, "mic");

    server->clearCalls();
    // With no input left there is nothing to record, but nobody refused either, so the answer
    // stays open instead of becoming a denial.
    server->setSources({monitor("speakers.monitor")});
    EXPECT_EQ(check(), AuthorizationStatus::notDetermined);
    EXPECT_EQ(server->openConnections(), 0);
}

TEST_F(PulseAudioMicrophoneAuthorizationTests, OnlyTheServersRefusalIsADenial) {
    struct Case {
        Step step;
        int status;
        AuthorizationStatus expected;
    };
    // The error code decides, not the step: connectStream gives denied with PA_ERR_ACCESS but
    // notDetermined with PA_ERR_NOENTITY.
    const std::vector<Case> cases = {
        {Step::connect, PA_ERR_ACCESS, AuthorizationStatus::denied},
        {Step::connect, PA_ERR_CONNECTIONREFUSED, AuthorizationStatus::notDetermined},
        {Step::connect, PA_ERR_TIMEOUT, AuthorizationStatus::notDetermined},
        {Step::sources, PA_ERR_ACCESS, AuthorizationStatus::denied},
        {Step::createStream, PA_ERR_INVALID, AuthorizationStatus::notDetermined},
        {Step::connectStream, PA_ERR_ACCESS, AuthorizationStatus::denied},
        {Step::connectStream, PA_ERR_NOENTITY, AuthorizationStatus::notDetermined},
        {Step::startStream, PA_ERR_ACCESS, AuthorizationStatus::denied},
    };
    for (const auto& c : cases) {
        // A fresh server per case keeps the failure set for one step from affecting the next case.
        server = FakeAudioServer::make();
        server->setServerInfo({"speakers", "mic"});
        server->setSources({input("mic")});
        server->failStep(c.step, c.status);
        EXPECT_EQ(check(), c.expected) << FakeAudioServer::toString(c.step) << " " << c.status;
        // Failures at late steps matter most here: by startStream both a connection and a stream
        // exist, and both must be closed again.
        EXPECT_EQ(server->openConnections(), 0) << FakeAudioServer::toString(c.step);
        EXPECT_EQ(server->openStreams(), 0) << FakeAudioServer::toString(c.step);
    }
}

TEST_F(PulseAudioMicrophoneAuthorizationTests, TheStatusIsTheLastSettledAnswer) {
    PulseAudioMicrophoneAuthorization authorization(server->factory());
    EXPECT_EQ(authorization.authorizationStatus(), AuthorizationStatus::notDetermined);
    // Asking for the status opens nothing.
    EXPECT_TRUE(server->calls().empty());

    EXPECT_EQ(request(authorization), AuthorizationStatus::authorized);
    EXPECT_EQ(authorization.authorizationStatus(), AuthorizationStatus::authorized);

    // An unreachable server settles nothing: this request returns notDetermined, yet the
    // remembered status stays authorized from the request before.
    server->failStep(Step::connect, PA_ERR_CONNECTIONREFUSED);
    EXPECT_EQ(request(authorization), AuthorizationStatus::notDetermined);
    EXPECT_EQ(authorization.authorizationStatus(), AuthorizationStatus::authorized);

    // A denial is a settled answer, so unlike the refused connection it replaces the remembered
    // grant.
    server->failStep(Step::connect, PA_ERR_ACCESS);
    EXPECT_EQ(request(authorization), AuthorizationStatus::denied);
    EXPECT_EQ(authorization.authorizationStatus(), AuthorizationStatus::denied);
}

TEST_F(PulseAudioMicrophoneAuthorizationTests, ARealServerAcceptsTheDefaultInput) {
    // Must come before the authorization: the daemon's constructor points this process's libpulse
    // clients at its socket, and its default source is a generated sine tone, so no real
    // microphone is needed.
    testing::PulseAudioTestServer pulse;
    ASSERT_TRUE(pulse.ready()) << pulse.error();
    PulseAudioMicrophoneAuthorization authorization;
    EXPECT_EQ(request(authorization), AuthorizationStatus::authorized);
    EXPECT_EQ(authorization.authorizationStatus(), AuthorizationStatus::authorized);
}

}  // namespace
}  // namespace lumenvale
