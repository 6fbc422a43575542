#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace lumenvale {

// Observers called synchronously, on the sending thread, in the order they connected. Thread-safe. A slot may
// connect or disconnect (itself or others) while a send runs: a slot connected meanwhile is first called by the
// next send; one disconnected on the sending thread is not called again. Disconnecting from another thread can
// still race with a send already under way.
// (The sending member is send(), not emit(): Qt defines `emit` as a macro.)
template <class... Args>
class Signal {
public:
    using Slot = std::function<void(const Args&...)>;
    using Connection = std::uint64_t;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Connection connect(Slot slot) {
        auto entry = std::make_shared<Entry>(std::move(slot));
        std::lock_guard lock(mutex_);
        entry->id = nextId_++;
        entries_.push_back(entry);
        return entry->id;
    }

    // Unknown or already disconnected connections are fine.
    void disconnect(Connection connection) {
        std::shared_ptr<Entry> removed;
        std::lock_guard lock(mutex_);
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [connection](const auto& entry) { return entry->id == connection; });
        if (it == entries_.end()) return;
        removed = std::move(*it);
        removed->connected = false;
        entries_.erase(it);
    }

    void send(const Args&... args) const {
        std::vector<std::shared_ptr<Entry>> entries;
        {
            std::lock_guard lock(mutex_);
            entries = entries_;
        }
        for (const auto& entry : entries) {
            if (entry->connected) entry->slot(args...);
        }
    }

    std::size_t connectionCount() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

private:
    struct Entry {
        explicit Entry(Slot s) : slot(std::move(s)) {}
        Connection id = 0;
        Slot slot;
        std::atomic<bool> connected{true};
    };

    mutable std::mutex mutex_;
    Connection nextId_ = 1;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace lumenvale
