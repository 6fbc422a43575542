/*
 * Keeps one entry per recording under a single mutex and turns reports of seconds heard into a
 * percentage and an estimate of the time left. wait() or begin() puts a fresh entry in the map,
 * update() advances it, and shown() copies out a snapshot that the static text functions format
 * without the lock. update() ignores a recording that has no entry or is cancelled. A cancelled
 * entry stays until wait(), begin() or end() replaces or erases it, so end() after markCancelled()
 * loses the mark.
 */
#include "App/Refinement/FileTranscriptionProgress.hpp"

#include <algorithm>
#include <cmath>

#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"

namespace lumenvale {

namespace {

// The pace is judged from the first report of audio heard, once this much more is heard and this long has passed
// since: neither the recognisers' start (loading, the first pieces preparing together) nor what a resumed
// transcription had heard before counts as pace, so the first figure is neither wild nor late.
constexpr double paceAfterFraction = 0.005;
constexpr double paceAfterSeconds = 10;

}  // namespace

// The clock is held by reference and must outlive this object.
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

// Replaces the whole entry, so the percentage, the pace and a cancelled mark from an earlier run
// don't carry over.
void FileTranscriptionProgress::begin(const Uuid& recording) {
    std::lock_guard lock(mutex_);
    entries_[recording] = Entry{};
}

void FileTranscriptionProgress::update(const Uuid& recording, double heard, double total) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(recording);
    if (found == entries_.end() || found->second.cancelled) return;
    auto& entry = found->second;
    entry.total = std::max(total, 0.0);
    // Never goes back: a lower report, or a total below what was already heard, leaves the figure
    // as it was.
    entry.heard = std::clamp(heard, entry.heard, std::max(entry.total, entry.heard));
    if (!entry.paceFrom && entry.heard > 0) entry.paceFrom = std::pair(clock_.monotonicNow(), entry.heard);
    if (entry.total > 0) {
        // Rounded down, so 199 of 200 seconds shows 99.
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
    // Creates the entry when there is none, as for a recording found cancelled when the index is
    // read at start.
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
    if (entry.paceFrom && entry.total > 0) {
        const double elapsed = clock_.monotonicNow() - entry.paceFrom->first;
        const double gained = entry.heard - entry.paceFrom->second;
        // The total is above 0 here, so `gained` is too and the division holds. With 200 of 1000
        // seconds heard at the first report and 300 heard 50 seconds later, 700 * 50 / 100 gives
        // 350 seconds left.
        if (gained >= paceAfterFraction * entry.total && elapsed >= paceAfterSeconds) {
            shown.secondsLeft = (entry.total - entry.heard) * elapsed / gained;
        }
    }
    return shown;
}

bool FileTranscriptionProgress::any() const {
    std::lock_guard lock(mutex_);
    // Cancelled entries linger in the map and don't count; waiting ones do.
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& entry) { return !entry.second.cancelled; });
}

std::string FileTranscriptionProgress::percentText(const Shown& shown) {
    return localized("已转录 ") + std::to_string(shown.percent) + "%";
}

std::string FileTranscriptionProgress::timeLeftText(const Shown& shown) {
    if (!shown.secondsLeft) return localized("正在估算剩余时间…");
    const double left = *shown.secondsLeft;
    if (left < 60) return localized("剩余不到 1 分钟");
    // Rounded up: 350 seconds reads as 6 minutes, exactly 60 as 1.
    const auto minutes = static_cast<long>(std::ceil(left / 60));
    return localized("剩余约 ") + std::to_string(minutes) + localized(" 分钟");
}

std::string FileTranscriptionProgress::line(const Shown& shown, bool textKept) {
    // Tested before `waiting`, which stays set when a transcription is cancelled before it begins.
    if (shown.cancelled) return localized(textKept ? "已取消转录，保留已有文字" : "已取消转录，没有保存文字");
    if (shown.waiting) return localized("等待转录…");
    return percentText(shown) + " · " + timeLeftText(shown);
}

std::string FileTranscriptionProgress::shortLine(const Shown& shown, bool textKept) {
    if (shown.cancelled || shown.waiting) return line(shown, textKept);
    return std::to_string(shown.percent) + "% · " + timeLeftText(shown);
}

}  // namespace lumenvale
