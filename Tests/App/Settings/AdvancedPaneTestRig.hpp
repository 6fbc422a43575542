#pragma once
#include <vector>

#include "App/Settings/Advanced/AdvancedPaneModel.hpp"
#include "Core/Caption/ModelCatalog.hpp"
#include "Tests/App/Desktop/FakeClipboard.hpp"
#include "Tests/App/Settings/FakeSettingsLiveSession.hpp"

namespace lumenvale::testing {

// The advanced pane's collaborators apart from the settings store: a scripted session, a clipboard, a catalogue the
// test may change, and a count of the history deletions asked for.
struct AdvancedPaneTestRig {
    FakeSettingsLiveSession live;
    FakeClipboard clipboard;
    std::vector<RecognitionOption> options = ModelCatalog::recognitionOptions();
    int deletions = 0;

    AdvancedPaneModel::Environment environment(AppSettings& settings, Executor& mainExecutor,
                                               bool apertiumOfflineSupported = true) {
        return {
            .settings = settings,
            .live = live,
            .clipboard = clipboard,
            .mainExecutor = mainExecutor,
            .deleteAllRecordings = [this]() -> Task<void> {
                ++deletions;
                co_return;
            },
            .recognitionOptions = [this]() -> const std::vector<RecognitionOption>& { return options; },
            .apertiumOfflineSupported = apertiumOfflineSupported,
            .apertiumOfflineRequirementText = "已安装的语言对",
        };
    }
};

}  // namespace lumenvale::testing
