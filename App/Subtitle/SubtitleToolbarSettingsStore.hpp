#pragma once
#include "App/Subtitle/SubtitleSettingsSnapshotStore.hpp"
#include "App/Subtitle/SubtitleToolbarSettingsViewState.hpp"

namespace lumenvale {

// The settings snapshot the subtitle toolbar and its menus read. Main executor only.
class SubtitleToolbarSettingsStore final : public SubtitleSettingsSnapshotStore<SubtitleToolbarSettingsViewState> {
public:
    SubtitleToolbarSettingsStore(const AppSettings& settings, Executor& mainExecutor);

    // The process's store; createShared must have run first (start-up makes it before the subtitle window).
    static SubtitleToolbarSettingsStore& shared();
    static SubtitleToolbarSettingsStore& createShared(const AppSettings& settings, Executor& mainExecutor);
};

}  // namespace lumenvale
