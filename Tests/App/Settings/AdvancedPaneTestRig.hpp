#pragma once
#include <vector>

#include "App/Settings/Advanced/AdvancedPaneModel.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Tests/App/Desktop/FakePasteboard.hpp"
#include "Tests/App/Settings/FakeSettingsLiveSession.hpp"

namespace lumenvale::testing {

// The advanced pane's collaborators apart from the settings store: a scripted session, a pasteboard, a catalogue the
// test may change, and a count of the history deletions asked for.
struct AdvancedPaneTestRig {
    FakeSettingsLiveSession live;
    FakePasteboard pasteboard;
    std::vector<RecognitionOption> options = ModelCatalog::recognitionOptions();
    int deletions = 0;

    AdvancedPaneModel::Environment environment(AppSettings& settings, Executor& mainExecutor,
                                               bool appleOfflineSupported = true) {
        return {
            .settings = settings,
            .live = live,
            .pasteboard = pasteboard,
            .mainExecutor = mainExecutor,
            .deleteAllRecordings = [this]() -> Task<void> {
                ++deletions;
                co_return;
            },
            .recognitionOptions = [this]() -> const std::vector<RecognitionOption>& { return options; },
            .appleOfflineSupported = appleOfflineSupported,
            .appleOfflineRequirementText = "已安装的语言对",
        };
    }
};

}  // namespace lumenvale::testing
