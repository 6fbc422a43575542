/*
 * Ties the settings snapshot base to the options the subtitle window reads and keeps a single
 * instance in a function-local static. That pointer starts null and is filled by createShared;
 * until then shared throws std::logic_error.
 */
#include "App/Subtitle/SubtitleWindowSettingsStore.hpp"

#include <memory>
#include <stdexcept>

namespace lumenvale {

namespace {
std::unique_ptr<SubtitleWindowSettingsStore>& sharedWindowSettingsStoreInstance() {
    static std::unique_ptr<SubtitleWindowSettingsStore> instance;
    return instance;
}
}  // namespace

SubtitleWindowSettingsStore::SubtitleWindowSettingsStore(const AppSettings& settings, Executor& mainExecutor)
    : SubtitleSettingsSnapshotStore(settings, mainExecutor) {
    observeOptionsReadBy(OptionReader::subtitleWindow);
}

SubtitleWindowSettingsStore& SubtitleWindowSettingsStore::shared() {
    auto& instance = sharedWindowSettingsStoreInstance();
    if (!instance) throw std::logic_error("SubtitleWindowSettingsStore::createShared has not run");
    return *instance;
}

SubtitleWindowSettingsStore& SubtitleWindowSettingsStore::createShared(const AppSettings& settings,
                                                                       Executor& mainExecutor) {
    auto& instance = sharedWindowSettingsStoreInstance();
    // The new store is fully built before the old one is destroyed; references handed out earlier
    // end with the old one.
    instance = std::make_unique<SubtitleWindowSettingsStore>(settings, mainExecutor);
    return *instance;
}

}  // namespace lumenvale
