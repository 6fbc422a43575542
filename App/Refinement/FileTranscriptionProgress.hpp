#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <string>

#include "Core/Runtime/Executors/Clock.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// How far each recording's transcription in flight has got: written by refinements and imports on their own threads,
// read by the history's rows, detail and inspector on the main thread, which ask about once a second.
class FileTranscriptionProgress {
public:
    struct Shown {
        int percent = 0;                    // never less than shown before for the same transcription
        std::optional<double> secondsLeft;  // once enough is heard to judge the pace
        bool cancelled = false;             // the person cancelled it: what it had not saved was dropped
        bool waiting = false;               // scheduled, not begun: it waits for its turn
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    // How often a window showing a transcription asks again: the figures move by the second, and each ask wakes the
    // GUI thread through a whole transcription.
    static constexpr int readIntervalMilliseconds = 1000;

    explicit FileTranscriptionProgress(const Clock& clock);
    FileTranscriptionProgress(const FileTranscriptionProgress&) = delete;
    FileTranscriptionProgress& operator=(const FileTranscriptionProgress&) = delete;

    // The process's, for the refinements and the history window.
    static FileTranscriptionProgress& shared();

    // Scheduled: it waits for a worker or for an earlier one to end. begin() follows.
    void wait(const Uuid& recording);
    void begin(const Uuid& recording);
    // Seconds of the recording heard so far, of `total`.
    void update(const Uuid& recording, double heard, double total);
    void end(const Uuid& recording);
    // The person cancelled it: the recording says so, and what was heard was dropped, until it is transcribed again.
    void markCancelled(const Uuid& recording);

    std::optional<Shown> shown(const Uuid& recording) const;
    // Whether any transcription is in flight.
    bool any() const;

    // "已转录 37%"
    static std::string percentText(const Shown& shown);
    // "剩余约 3 分钟", "剩余不到 1 分钟", "正在估算剩余时间…"
    static std::string timeLeftText(const Shown& shown);
    // Both, as one line: "已转录 37% · 剩余约 3 分钟"; "等待转录…" before it begins; for a cancelled one what became of
    // it: `textKept` when the recording has a transcript saved all the same (a session's live one, an earlier run's).
    static std::string line(const Shown& shown, bool textKept = false);
    // line() for a narrow place: the figures without the label, "37% · 剩余约 3 分钟".
    static std::string shortLine(const Shown& shown, bool textKept = false);

private:
    struct Entry {
        double heard = 0;
        double total = 0;
        int percent = 0;
        bool cancelled = false;
        bool waiting = false;
        // When audio was first reported heard, and how much: where the pace is measured from.
        std::optional<std::pair<double, double>> paceFrom;
    };

    const Clock& clock_;
    mutable std::mutex mutex_;
    std::map<Uuid, Entry> entries_;
};

}  // namespace lumenvale
