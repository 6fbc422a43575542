#pragma once
// A toolbar model environment whose commands write what they were asked into `calls` ("toggle:<trigger>",
// "source:<source>", "target:<id>", "copyAll" …), for the toolbar's model and view tests.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "App/Session/Control/LiveSessionControlTrigger.hpp"
#include "App/Subtitle/SubtitleToolbarModel.hpp"

namespace lumenvale::testing {

// `alsoToggle`, when given, runs after a toggle is written down (e.g. to forward it to a real session store).
inline SubtitleToolbarModel::Environment recordingToolbarEnvironment(
    std::vector<std::string>& calls, AppSettings& settings,
    std::function<void(const LiveSessionControlTrigger&)> alsoToggle = {}) {
    return SubtitleToolbarModel::Environment{
        .toggleListening =
            [&calls, alsoToggle = std::move(alsoToggle)](const LiveSessionControlTrigger& trigger) {
                calls.push_back("toggle:" + trigger.token);
                if (alsoToggle) alsoToggle(trigger);
            },
        .selectSource = [&calls](const AudioSource& source) { calls.push_back("source:" + source.logName()); },
        .selectRecognitionOption = [&calls](const std::string& id) { calls.push_back("option:" + id); },
        .setTranslationBackend = [&calls](const std::string& backend) { calls.push_back("backend:" + backend); },
        .setTranslationTarget = [&calls](const std::string& target) { calls.push_back("target:" + target); },
        .settings = settings,
        .copyBilingualSubtitles = [&calls] { calls.push_back("copyBilingual"); },
        .copyAllSubtitles = [&calls] { calls.push_back("copyAll"); },
        .clearSubtitles = [&calls] { calls.push_back("clear"); },
        .toggleHistory = [&calls] { calls.push_back("history"); },
        .toggleSettings = [&calls] { calls.push_back("settings"); },
    };
}

}  // namespace lumenvale::testing
