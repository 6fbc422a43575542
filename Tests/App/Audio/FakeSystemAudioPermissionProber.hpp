/*
 * Answers permission probes from a script: run notes its time-out at the call itself, then hands
 * its completion to the scripted answers.
 */
#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "App/Preferences/SystemAudioPermissionProbing.hpp"
#include "Core/Runtime/Tasks/AwaitCompletion.hpp"
#include "Tests/App/Session/ScriptedAnswers.hpp"

namespace lumenvale {

// A probe that records its time-outs and gives scripted outcomes.
class FakeSystemAudioPermissionProber final : public SystemAudioPermissionProbing {
public:
    Task<PermissionStatus> run(double timeout) override {
        timeouts.push_back(timeout);
        // The callback holds this object's address, so the fake has to outlive a run that is still
        // waiting.
        return awaitCompletion<PermissionStatus>(
            [this](std::function<void(PermissionStatus)> deliver) { outcomes.ask(std::move(deliver)); });
    }

    ScriptedAnswers<PermissionStatus> outcomes;
    std::vector<double> timeouts;
};

}  // namespace lumenvale
