/*
 * Holds the process's caption settings snapshot behind a function-local static pointer:
 * createShared fills it, and shared hands out a reference or throws std::logic_error while it is
 * still empty. The snapshot work is left to the base class; the constructor only names the reader
 * whose options are to be observed.
 */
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
    observeOptionsReadBy(OptionReader::subtitleCaption);
}

SubtitleCaptionSettingsStore& SubtitleCaptionSettingsStore::shared() {
    auto& instance = sharedCaptionSettingsStoreInstance();
    if (!instance) throw std::logic_error("SubtitleCaptionSettingsStore::createShared has not run");
    return *instance;
}

SubtitleCaptionSettingsStore& SubtitleCaptionSettingsStore::createShared(const AppSettings& settings,
                                                                         Executor& mainExecutor) {
    auto& instance = sharedCaptionSettingsStoreInstance();
    // A second call destroys the previous store, so references handed out earlier dangle.
    instance = std::make_unique<SubtitleCaptionSettingsStore>(settings, mainExecutor);
    return *instance;
}

}  // namespace lumenvale
