#pragma once
#include <utility>
#include <vector>

#include "App/Preferences/AppSettings.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/PostIfAlive.hpp"
#include "Core/Runtime/Events/Published.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"
#include "Core/Runtime/Events/Subscription.hpp"
#include "Core/Runtime/Events/WeakTokenOwner.hpp"
#include "Platform/System/DefaultsValue.hpp"

namespace lumenvale {

// A snapshot of a few settings that publishes only when it really changed, at most once per turn of the main
// executor however many options changed in that turn. An option announces its value before storing it, so the
// snapshot is never taken inside the announcement: one refresh is queued on the main executor and captures then.
// Main executor only.
template <class State>
class SubtitleSettingsSnapshotStore {
public:
    SubtitleSettingsSnapshotStore(const SubtitleSettingsSnapshotStore&) = delete;
    SubtitleSettingsSnapshotStore& operator=(const SubtitleSettingsSnapshotStore&) = delete;

    // Assigned only with a snapshot that differs from the current one.
    Published<State, SubtitleSettingsSnapshotStore> state;

    bool isRefreshScheduled() const { return refreshScheduled_; }

protected:
    SubtitleSettingsSnapshotStore(const AppSettings& settings, Executor& mainExecutor)
        : state(State::capture(settings)), settings_(settings), mainExecutor_(mainExecutor), sequence_(mainExecutor) {}

    // Follows every option whose declaration names `reader`: a value equal to the last one it announced queues
    // nothing.
    void observeOptionsReadBy(OptionReader reader) {
        for (const AppSettings::OptionSlot* option : settings_.options()) {
            if (!option->readBy(reader)) continue;
            subscriptions_.push_back(option->subscribeChanges([this](const DefaultsValue&) { scheduleRefresh(); }));
        }
    }

    // Follows a published value of the store that is not an option.
    template <class T>
    void observe(const Published<T, AppSettings>& published) {
        subscriptions_.push_back(published.subscribe([this](const T&) { scheduleRefresh(); }));
    }

private:
    void scheduleRefresh() {
        sequence_.check();
        if (refreshScheduled_) return;
        refreshScheduled_ = true;
        postIfAlive(mainExecutor_, alive_.token(), [this] {
            refreshScheduled_ = false;
            State next = State::capture(settings_);
            if (!(next == state.get())) state.set(std::move(next));
        });
    }

    const AppSettings& settings_;
    Executor& mainExecutor_;
    SequenceChecker sequence_;
    std::vector<Subscription> subscriptions_;
    bool refreshScheduled_ = false;
    WeakTokenOwner alive_;
};

}  // namespace lumenvale
