#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace lumenvale {

// Why the last save of one kind could not be made, for a person; none after a save. Set on the catalog's queue,
// read on any thread.
class RecordingRefusal {
public:
    std::optional<std::string> get() const {
        std::lock_guard lock(lock_);
        return refusal_;
    }
    void set(std::optional<std::string> refusal) {
        std::lock_guard lock(lock_);
        refusal_ = std::move(refusal);
    }

private:
    mutable std::mutex lock_;
    std::optional<std::string> refusal_;
};

}  // namespace lumenvale
