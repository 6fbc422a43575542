#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

namespace lumenvale {

// Observers called in the order they connected, each for as long as its Subscription lives. Thread-safe.
// - connect(slot): called synchronously on the sending thread.
// - connect(executor, slot): each send posts the call, with copies of the arguments, to `executor`; it is
//   skipped when the subscription is gone by the time it runs.
// A slot may connect or disconnect (itself or others) while a send runs: one connected meanwhile is first called
// by the next send; one disconnected on the sending thread is not called again.
// (The sending member is send(), not emit(): Qt defines `emit` as a macro.)
template <class... Args>
class Signal {
public:
    using Slot = std::function<void(const Args&...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Subscription connect(Slot slot) { return add(nullptr, std::move(slot)); }
    // `executor` must outlive the subscription.
    Subscription connect(Executor& executor, Slot slot) { return add(&executor, std::move(slot)); }

    void send(const Args&... args) const {
        std::vector<std::shared_ptr<Entry>> entries;
        {
            std::lock_guard lock(list_->mutex);
            entries = list_->entries;
        }
        for (const std::shared_ptr<Entry>& entry : entries) {
            if (!entry->connected) continue;
            if (entry->executor == nullptr) {
                entry->slot(args...);
                continue;
            }
            entry->executor->post([entry, copies = std::tuple<std::decay_t<Args>...>(args...)] {
                if (entry->connected) std::apply(entry->slot, copies);
            });
        }
    }

    std::size_t connectionCount() const {
        std::lock_guard lock(list_->mutex);
        return list_->entries.size();
    }

private:
    struct List;

    // Shared by the list, the subscription and deliveries under way, so whichever lets go last frees the slot:
    // never the slot's own call.
    struct Entry final : Subscription::Link {
        Entry(Executor* on, Slot s, std::weak_ptr<List> from)
            : executor(on), slot(std::move(s)), list(std::move(from)) {}

        void disconnect() noexcept override {
            connected = false;
            const std::shared_ptr<List> owner = list.lock();
            if (!owner) return;
            std::shared_ptr<Entry> removed;
            std::lock_guard lock(owner->mutex);
            const auto it = std::find_if(owner->entries.begin(), owner->entries.end(),
                                         [this](const std::shared_ptr<Entry>& entry) { return entry.get() == this; });
            if (it == owner->entries.end()) return;
            removed = std::move(*it);
            owner->entries.erase(it);
        }

        Executor* const executor;
        const Slot slot;
        const std::weak_ptr<List> list;
        std::atomic<bool> connected{true};
    };

    struct List {
        std::mutex mutex;
        std::vector<std::shared_ptr<Entry>> entries;
    };

    Subscription add(Executor* executor, Slot slot) {
        auto entry = std::make_shared<Entry>(executor, std::move(slot), list_);
        {
            std::lock_guard lock(list_->mutex);
            list_->entries.push_back(entry);
        }
        return Subscription(std::move(entry));
    }

    // Subscriptions hold it weakly, so one that outlives the signal disconnects from nothing.
    std::shared_ptr<List> list_ = std::make_shared<List>();
};

}  // namespace lumenvale
