#pragma once
#include "App/Subtitle/SubtitleSettingsSnapshotStore.hpp"
#include "App/Subtitle/SubtitleWindowSettingsViewState.hpp"

namespace lumenvale {

// The settings snapshot the subtitle window's root view read. Main executor only.
class SubtitleWindowSettingsStore final : public SubtitleSettingsSnapshotStore<SubtitleWindowSettingsViewState> {
public:
    SubtitleWindowSettingsStore(const AppSettings& settings, Executor& mainExecutor);

    // The process's store; createShared must have run first (start-up makes it before the subtitle window).
    static SubtitleWindowSettingsStore& shared();
    static SubtitleWindowSettingsStore& createShared(const AppSettings& settings, Executor& mainExecutor);
};

}  // namespace lumenvale
