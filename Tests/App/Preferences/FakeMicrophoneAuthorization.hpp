/*
 * Lets a test hold a microphone request open: the completion is handed to answers, and the task
 * can finish once the test supplies a status.
 */
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Runtime/Tasks/AwaitCompletion.hpp"
#include "Platform/System/MicrophoneAuthorization.hpp"
#include "Tests/App/Session/ScriptedAnswers.hpp"

namespace lumenvale {

// Microphone access driven by the test: a scripted status, and scripted answers to requests.
class FakeMicrophoneAuthorization final : public MicrophoneAuthorization {
public:
    AuthorizationStatus authorizationStatus() const override { return status; }
    // This is not a coroutine, so the count and the journal entry are made at the call itself,
    // before the returned task is awaited.
    Task<AuthorizationStatus> requestAccess() override {
        ++requestCount;
        if (journal) journal->push_back("microphone.request");
        return awaitCompletion<AuthorizationStatus>(
            [this](std::function<void(AuthorizationStatus)> deliver) { answers.ask(std::move(deliver)); });
    }

    AuthorizationStatus status = AuthorizationStatus::notDetermined;
    ScriptedAnswers<AuthorizationStatus> answers;
    int requestCount = 0;
    std::vector<std::string>* journal = nullptr;
};

}  // namespace lumenvale
