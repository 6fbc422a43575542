/*
 * Compares the rows' transcription status with what the previous update remembered and returns the
 * sentences for what changed. Each call builds a new map from the rows it is given and stores it
 * at the end for the next comparison. A row missing from the list is forgotten silently, while one
 * listed without a status is announced as ended if it had begun.
 */
#include "App/History/TranscriptionProgressNarrator.hpp"

#include <algorithm>

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

std::vector<std::string> TranscriptionProgressNarrator::update(const std::vector<Row>& rows) {
    std::vector<std::string> said;
    const auto say = [&](const std::string& title, const std::string& what) { said.push_back(title + "：" + what); };
    std::map<Uuid, Followed> followed;
    for (const Row& row : rows) {
        const auto before = followed_.find(row.recording);
        if (!row.shown) {
            // Gone from the rows' status: it ended. One cancelled was said when it was.
            if (before != followed_.end() && before->second.begun && !before->second.cancelled)
                say(row.title, localized(endMessage));
            continue;
        }
        Followed now = before != followed_.end() ? before->second : Followed{.title = row.title};
        const FileTranscriptionProgress::Shown& shown = *row.shown;
        if (shown.cancelled) {
            if (!now.cancelled) say(row.title, FileTranscriptionProgress::line(shown, row.hasTranscript));
            now.cancelled = true;
        } else if (!shown.waiting) {
            now.cancelled = false;
            // The end is said when it ends, not at 100 %.
            const int step = std::min(shown.percent / stepPercent, 100 / stepPercent - 1);
            // At 60 % the step is 2, and at 100 % it is capped from 4 to 3. A row first seen at 60
            // % says only the begin message, so the next quarter spoken is 75 %.
            if (!now.begun) {
                say(row.title, localized(beginMessage));
                now.begun = true;
                now.step = step;
            } else if (step > now.step) {
                // A jump from 10 % to 80 % speaks only 75 %, and a percentage that falls back says
                // nothing.
                now.step = step;
                say(row.title, FileTranscriptionProgress::percentText({.percent = step * stepPercent}));
            }
        }
        followed.emplace(row.recording, std::move(now));
    }
    followed_ = std::move(followed);
    return said;
}

}  // namespace lumenvale
