#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// What a screen reader hears of the recordings' transcriptions in flight, each said with the recording it is for:
// when one begins, each quarter it passes, and when it ends or is cancelled; never each percent the rows show.
class TranscriptionProgressNarrator {
public:
    struct Row {
        Uuid recording;
        std::string title;  // the row's date and time, as a reader names the row
        std::optional<FileTranscriptionProgress::Shown> shown;
        bool hasTranscript = false;  // a transcript is saved all the same
    };

    // The rows as they stand now (every row listed, not only those in sight); answers what to say, in order.
    std::vector<std::string> update(const std::vector<Row>& rows);

    static constexpr int stepPercent = 25;
    static constexpr const char* beginMessage = "开始转录";
    static constexpr const char* endMessage = "转录完成";

private:
    struct Followed {
        std::string title;
        bool begun = false;
        bool cancelled = false;
        int step = 0;
    };
    std::map<Uuid, Followed> followed_;
};

}  // namespace lumenvale
