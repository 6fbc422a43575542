#pragma once
#include "App/Subtitle/SubtitleCaptionSettingsViewState.hpp"
#include "App/Subtitle/SubtitleSettingsSnapshotStore.hpp"

namespace lumenvale {

// The settings snapshot the caption stage and its renderers read. Main executor only.
class SubtitleCaptionSettingsStore final : public SubtitleSettingsSnapshotStore<SubtitleCaptionSettingsViewState> {
public:
    SubtitleCaptionSettingsStore(const AppSettings& settings, Executor& mainExecutor);

    // The process's store; createShared must have run first (start-up makes it before the subtitle window).
    static SubtitleCaptionSettingsStore& shared();
    static SubtitleCaptionSettingsStore& createShared(const AppSettings& settings, Executor& mainExecutor);
};

}  // namespace lumenvale
