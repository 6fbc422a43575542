#pragma once
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Subtitle/CaptionUtterance.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// Keeps what a screen reader is handed of the live captions within seconds of the talk. A reader speaks what it is
// handed in turn, and speech is slower than talk: handed everything at once, it falls minutes behind. So each
// utterance is held until the reader has about finished the last one (its speaking time estimated from its
// letters), and when a held sentence has waited too long, the sentences held before the newest give way to a short
// "跳过 N 句" and the newest. Notices are never dropped. Times are seconds on a monotonic clock.
class CaptionReadAloudPacer {
public:
    // Takes what a frame has the reader say, in order, at `now`.
    void offer(std::vector<CaptionUtterance> utterances, double now);
    // What to hand the reader now, in order; the rest stays held.
    std::vector<std::string> take(double now);
    // When take() next hands something; null while nothing is held.
    std::optional<double> nextTakeAt() const;
    // A new session: nothing held, the reader free.
    void reset();

    // How long a reader takes to say `text`, on the slow side: a Chinese character as a syllable, a Latin word at
    // the usual synthesiser rate, and a pause between utterances.
    static double speakingSeconds(std::string_view text);

    // The next utterance is handed once the reader has at most this much left to say of the earlier ones.
    static constexpr double handAhead = 0.8;
    // A held sentence that waited this long gives way to the newest one.
    static constexpr double longestWait = 3.0;
    static constexpr const char* skippedMessage = "跳过 %lld 句";

private:
    struct Held {
        CaptionUtterance utterance;
        double since = 0;
    };
    // Drops the captions held before the newest sentence; answers how many sentences gave way.
    long long skipToNewest();

    std::deque<Held> held_;
    // Sentences given way: a translation that comes for one later is dropped with it.
    std::deque<Uuid> skipped_;
    std::optional<Uuid> lastSaid_;
    double readerFreeAt_ = 0;
};

}  // namespace lumenvale
