#include "App/Subtitle/SubtitleCaptionSettingsStore.hpp"

#include <memory>
#include <stdexcept>

namespace lumenvale {

namespace {
std::unique_ptr<SubtitleCaptionSettingsStore>& sharedCaptionSettingsStoreInstance() {
    static std::unique_ptr<SubtitleCaptionSettingsStore> instance;
    return instance;
}
}  // namespace

SubtitleCaptionSettingsStore::SubtitleCaptionSettingsStore(const AppSettings& settings, Executor& mainExecutor)
    : SubtitleSettingsSnapshotStore(settings, mainExecutor) {
    observe(settings.translationBackend);
    observe(settings.subtitleLayoutMode);
    observe(settings.swapCaptionOrder);
    observe(settings.mergeBilingualRows);
    observe(settings.subtitleBottomPadding);
    observe(settings.subtitleReviewAutoReturnSeconds);
    observe(settings.smoothStreaming);
    observe(settings.smoothPaceMS);
    observe(settings.highlightChanges);
    observe(settings.highlightColorHex);
    observe(settings.sourceFontSize);
    observe(settings.translationFontSize);
    observe(settings.sourceFontColorHex);
    observe(settings.translationFontColorHex);
}

SubtitleCaptionSettingsStore& SubtitleCaptionSettingsStore::shared() {
    auto& instance = sharedCaptionSettingsStoreInstance();
    if (!instance) throw std::logic_error("SubtitleCaptionSettingsStore::createShared has not run");
    return *instance;
}

SubtitleCaptionSettingsStore& SubtitleCaptionSettingsStore::createShared(const AppSettings& settings,
                                                                         Executor& mainExecutor) {
    auto& instance = sharedCaptionSettingsStoreInstance();
    instance = std::make_unique<SubtitleCaptionSettingsStore>(settings, mainExecutor);
    return *instance;
}

}  // namespace lumenvale
