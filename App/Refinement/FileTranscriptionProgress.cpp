#include "App/Refinement/FileTranscriptionProgress.hpp"

#include <algorithm>
#include <cmath>

#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/SystemClock.hpp"

namespace lumenvale {

namespace {

// The pace is judged once this much of the recording is heard and this long has passed: the first pieces start
// together and report little for a while.
constexpr double paceAfterFraction = 0.02;
constexpr double paceAfterSeconds = 3;

}  // namespace

FileTranscriptionProgress::FileTranscriptionProgress(const Clock& clock) : clock_(clock) {}

FileTranscriptionProgress& FileTranscriptionProgress::shared() {
    static FileTranscriptionProgress progress(SystemClock::shared());
    return progress;
}

void FileTranscriptionProgress::wait(const Uuid& recording) {
    std::lock_guard lock(mutex_);
    Entry entry;
    entry.waiting = true;
    entries_[recording] = entry;
}

void FileTranscriptionProgress::begin(const Uuid& recording) {
    std::lock_guard lock(mutex_);
    entries_[recording] = Entry{clock_.monotonicNow(), 0, 0, 0};
}

void FileTranscriptionProgress::update(const Uuid& recording, double heard, double total) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(recording);
    if (found == entries_.end() || found->second.cancelled) return;
    auto& entry = found->second;
    entry.total = std::max(total, 0.0);
    entry.heard = std::clamp(heard, entry.heard, std::max(entry.total, entry.heard));
    if (entry.total > 0) {
        const int percent = static_cast<int>(std::floor(100 * entry.heard / entry.total));
        entry.percent = std::clamp(percent, entry.percent, 100);
    }
}

void FileTranscriptionProgress::end(const Uuid& recording) {
    std::lock_guard lock(mutex_);
    entries_.erase(recording);
}

void FileTranscriptionProgress::markCancelled(const Uuid& recording) {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[recording];
    entry.cancelled = true;
}

std::optional<FileTranscriptionProgress::Shown> FileTranscriptionProgress::shown(const Uuid& recording) const {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(recording);
    if (found == entries_.end()) return std::nullopt;
    const auto& entry = found->second;
    Shown shown{entry.percent, std::nullopt, entry.cancelled, entry.waiting};
    if (entry.cancelled || entry.waiting) return shown;
    const double elapsed = clock_.monotonicNow() - entry.startedAt;
    if (entry.total > 0 && entry.heard >= paceAfterFraction * entry.total && elapsed >= paceAfterSeconds) {
        shown.secondsLeft = (entry.total - entry.heard) * elapsed / entry.heard;
    }
    return shown;
}

bool FileTranscriptionProgress::any() const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& entry) { return !entry.second.cancelled; });
}

std::string FileTranscriptionProgress::percentText(const Shown& shown) {
    return localized("已转录 ") + std::to_string(shown.percent) + "%";
}

std::string FileTranscriptionProgress::timeLeftText(const Shown& shown) {
    if (!shown.secondsLeft) return localized("正在估算剩余时间…");
    const double left = *shown.secondsLeft;
    if (left < 60) return localized("剩余不到 1 分钟");
    const auto minutes = static_cast<long>(std::ceil(left / 60));
    return localized("剩余约 ") + std::to_string(minutes) + localized(" 分钟");
}

std::string FileTranscriptionProgress::line(const Shown& shown, bool textKept) {
    if (shown.cancelled) return localized(textKept ? "已取消转录，保留已有文字" : "已取消转录，没有保存文字");
    if (shown.waiting) return localized("等待转录…");
    return percentText(shown) + " · " + timeLeftText(shown);
}

}  // namespace lumenvale
