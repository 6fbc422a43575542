#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One row of the history list and the subject of the detail pane.
struct HistoryItem {
    Uuid id;
    std::optional<Uuid> recordingID;
    bool live = false;  // the recording has not been closed
    bool hasBilingualTranscript = false;
    bool hasTranscript = false;  // a transcript is saved (a cancelled transcription leaves it)
    std::string date;  // e.g. "2025年3月7日"
    std::string time;  // "HH:mm:ss"
    std::string dur;   // compact duration text
    double durationSeconds = 0;
    std::string note;
    std::optional<std::string> filePath;
    std::int64_t byteCount = 0;
    double startedAt = 0;  // seconds since 1970
    double lostAudioSeconds = 0;  // audio the capture lost while recording, silence in the file
    // Why the recording can never be transcribed, shown in the note's place; empty when it can. Such a row has no
    // audio (no `filePath`).
    std::string unavailableReason;

    friend bool operator==(const HistoryItem&, const HistoryItem&) = default;
};

}  // namespace lumenvale
