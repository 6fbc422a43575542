#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Core/Runtime/Executors/Clock.hpp"

namespace lumenvale {

// The audio export the history window shows while it runs: how far the transcode has got, the time left judged
// from its pace, and the person's cancel. Exports started later replace the one shown; what an older one reports
// is ignored. Main executor only; the transcode reads the cancel flag on its own thread.
class HistoryAudioExportProgress {
public:
    struct Started {
        std::uint64_t generation = 0;
        // Set when the person cancels: the transcode stops at its next chunk and leaves no file.
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    // `changed`, when given, is sent after each change of what the window shows of the export.
    explicit HistoryAudioExportProgress(const Clock& clock, std::function<void()> changed = {});

    Started begin();
    // `fraction` of the recording transcoded, 0…1; never shown going back.
    void advance(std::uint64_t generation, double fraction);
    void end(std::uint64_t generation);
    void cancel();

    bool running() const { return running_; }
    bool cancelRequested() const { return running_ && cancelled_ != nullptr && cancelled_->load(); }
    int percent() const { return percent_; }
    // Seconds left once the pace can be judged: after a few seconds and a few percent.
    std::optional<double> secondsLeft() const;
    // "37% · 剩余约 3 分钟", "2% · 正在估算剩余时间…", "正在取消…"
    std::string line() const;

private:
    void tell() const {
        if (changed_) changed_();
    }

    const Clock& clock_;
    std::function<void()> changed_;
    std::uint64_t generation_ = 0;
    bool running_ = false;
    double startedAt_ = 0;
    double fraction_ = 0;
    int percent_ = 0;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace lumenvale
