/*
 * Keeps one published map from locale to model status and runs at most one tracked preparation per
 * locale. A call to prepare cancels the locale's earlier task, records it as downloading and
 * spawns a coroutine that awaits the installer; the coroutine later records installed or failed.
 * The shared store must be created before it is asked for. Status and task maps have no lock, so
 * the public calls check that they run on the store's executor.
 */
#include "App/Speech/SpeechAnalyzerAssetStore.hpp"

#include <memory>
#include <stdexcept>

#include "App/Speech/SpeechAnalyzerErrorText.hpp"
#include "Core/Runtime/Tasks/CancellationError.hpp"

namespace lumenvale {

namespace {
std::unique_ptr<SpeechAnalyzerAssetStore>& sharedStore() {
    static std::unique_ptr<SpeechAnalyzerAssetStore> store;
    return store;
}
}  // namespace

// Throws std::logic_error when createShared has not run, so a wrong start-up order shows at the
// first use.
SpeechAnalyzerAssetStore& SpeechAnalyzerAssetStore::shared() {
    if (!sharedStore()) throw std::logic_error("SpeechAnalyzerAssetStore::createShared has not run");
    return *sharedStore();
}

SpeechAnalyzerAssetStore& SpeechAnalyzerAssetStore::createShared(Executor& mainExecutor, Installer installer) {
    // A second call destroys the earlier store, which cancels its tasks and ends references handed
    // out before.
    sharedStore() = std::make_unique<SpeechAnalyzerAssetStore>(mainExecutor, std::move(installer));
    return *sharedStore();
}

SpeechAnalyzerAssetStore::SpeechAnalyzerAssetStore(Executor& mainExecutor, Installer installer)
    : mainExecutor_(mainExecutor), installer_(std::move(installer)) {}

SpeechAnalyzerAssetStore::~SpeechAnalyzerAssetStore() {
    for (auto& [locale, task] : tasks_) task.cancel();
}

std::optional<SpeechAnalyzerAssetStatus> SpeechAnalyzerAssetStore::status(const std::string& localeIdentifier) const {
    sequence_.check();
    const auto& map = statuses_.get();
    auto it = map.find(localeIdentifier);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

void SpeechAnalyzerAssetStore::record(const std::string& localeIdentifier, SpeechAnalyzerAssetStatus status) {
    // The map is copied, changed and set as a whole, so the change goes through Published::set
    // instead of an edit behind its back.
    auto map = statuses_.get();
    map[localeIdentifier] = std::move(status);
    statuses_.set(std::move(map));
}

void SpeechAnalyzerAssetStore::preheat(const std::string& localeIdentifier) {
    sequence_.check();
    using Kind = SpeechAnalyzerAssetStatus::Kind;
    const auto current = status(localeIdentifier);
    // A locale with no status yet has never been prepared: prepare it, or preheating would never start.
    if (current &&
        (current->kind == Kind::checking || current->kind == Kind::installed || current->kind == Kind::downloading)) {
        return;
    }
    prepare(localeIdentifier);
}

void SpeechAnalyzerAssetStore::prepare(const std::string& localeIdentifier) {
    sequence_.check();
    if (auto it = tasks_.find(localeIdentifier); it != tasks_.end()) it->second.cancel();
    // Recorded before the task is spawned, so that downloading can't overwrite an outcome the task
    // reaches.
    record(localeIdentifier, SpeechAnalyzerAssetStatus::downloading());
    // The coroutine gets its own copies of the installer and the locale, and so needs nothing from
    // the store while it waits.
    tasks_[localeIdentifier] = spawn(mainExecutor_, preparation(this, liveness_.token(), installer_, localeIdentifier));
}

// A preparation that was replaced still records the outcome it reaches, as long as the store lives.
Task<void> SpeechAnalyzerAssetStore::preparation(SpeechAnalyzerAssetStore* store, WeakToken alive,
                                                 Installer installer, std::string localeIdentifier) {
    SpeechAnalyzerAssetStatus outcome = SpeechAnalyzerAssetStatus::installed();
    try {
        co_await installer(localeIdentifier, "settings");
    } catch (const CancellationError&) {
        throw;  // cancelled while waiting: nothing was reached
    } catch (...) {
        outcome = SpeechAnalyzerAssetStatus::failed(SpeechAnalyzerErrorText::describe(std::current_exception()));
    }
    // The store may have been destroyed during the await; the pointer is used only after the token
    // says it lives.
    if (alive.isAlive()) store->record(localeIdentifier, std::move(outcome));
}

}  // namespace lumenvale
