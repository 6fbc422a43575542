/*
 * Sets what the toolbar's snapshot follows and owns the process's one store, held in a
 * function-local static that createShared() fills and shared() reads.
 */
#include "App/Subtitle/SubtitleToolbarSettingsStore.hpp"

#include <memory>
#include <stdexcept>

namespace lumenvale {

namespace {
std::unique_ptr<SubtitleToolbarSettingsStore>& sharedToolbarSettingsStoreInstance() {
    static std::unique_ptr<SubtitleToolbarSettingsStore> instance;
    return instance;
}
}  // namespace

SubtitleToolbarSettingsStore::SubtitleToolbarSettingsStore(const AppSettings& settings, Executor& mainExecutor)
    : SubtitleSettingsSnapshotStore(settings, mainExecutor) {
    observeOptionsReadBy(OptionReader::subtitleToolbar);
    // Installed targets are not an option, so the line above does not cover them; a change can
    // alter which targets may be picked.
    observe(settings.installedTranslationTargets);
}

SubtitleToolbarSettingsStore& SubtitleToolbarSettingsStore::shared() {
    auto& instance = sharedToolbarSettingsStoreInstance();
    if (!instance) throw std::logic_error("SubtitleToolbarSettingsStore::createShared has not run");
    return *instance;
}

SubtitleToolbarSettingsStore& SubtitleToolbarSettingsStore::createShared(const AppSettings& settings,
                                                                         Executor& mainExecutor) {
    auto& instance = sharedToolbarSettingsStoreInstance();
    // Another call replaces the store and destroys the former one, leaving references obtained
    // earlier dangling.
    instance = std::make_unique<SubtitleToolbarSettingsStore>(settings, mainExecutor);
    return *instance;
}

}  // namespace lumenvale
