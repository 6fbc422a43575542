#pragma once
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace lumenvale {

// The live pipeline's latest counters, replaced by the session on the main thread and read by the performance
// sampler on its own queue; both sides go through the probe's lock.
class PerfPipelineSnapshotProbe {
public:
    using Metrics = std::map<std::string, double>;

    void replace(Metrics metrics) {
        std::lock_guard lock(mutex_);
        metrics_ = std::move(metrics);
    }
    Metrics snapshot() const {
        std::lock_guard lock(mutex_);
        return metrics_;
    }

private:
    mutable std::mutex mutex_;
    Metrics metrics_;
};

}  // namespace lumenvale
