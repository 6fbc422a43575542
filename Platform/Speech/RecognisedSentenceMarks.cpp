/*
 * Turns a run of timed words into sentences in one forward pass. A single flag carries the state:
 * a pause after one word sets it, and the next word is then capitalised and clears it. The
 * caller's context gives the flag's first value and says whether a pause follows the last word.
 */
#include "Platform/Speech/RecognisedSentenceMarks.hpp"

#include <array>
#include <cmath>
#include <string_view>

namespace lumenvale::RecognisedSentenceMarks {

namespace {

bool isFirstPersonPronoun(std::string_view word) {
    static constexpr std::array<std::string_view, 5> forms = {"i", "i'm", "i'll", "i've", "i'd"};
    for (const auto form : forms) {
        if (word == form) return true;
    }
    return false;
}

void capitalise(std::string& word) {
    if (!word.empty() && word.front() >= 'a' && word.front() <= 'z') {
        word.front() = static_cast<char>(word.front() - 'a' + 'A');
    }
}

// Times are whole frames apart; compared as seconds, a gap of exactly the pause often falls a hair short of it.
long long frames(double seconds, double framesPerSecond) { return std::llround(seconds * framesPerSecond); }

}  // namespace

bool write(std::vector<Word>& words, const Context& context) {
    const auto pauseFrames = frames(context.pauseSeconds, context.framesPerSecond);
    bool opensSentence = context.startsSentence;
    for (std::size_t i = 0; i < words.size(); ++i) {
        auto& word = words[i];
        if (opensSentence || isFirstPersonPronoun(word.text)) capitalise(word.text);
        opensSentence = false;
        const bool last = i + 1 == words.size();
        // For the last word this refers to the word itself, which keeps the index in range.
        const auto& next = words[last ? i : i + 1];
        // At 100 frames a second a 0.4 s pause is 40 frames: a word ending at 1.00 and the next
        // starting at 1.40 are 40 apart, so the sentence ends.
        const bool pauseFollows =
            last ? context.endsAtPause
            : context.sentencePauseBetween
                ? context.sentencePauseBetween((word.start + word.end) / 2, (next.start + next.end) / 2)
                : frames(next.start - word.end, context.framesPerSecond) >= pauseFrames;
        if (pauseFollows) {
            // Spelled letters and abbreviations ("b.", "a.m.") already end in one.
            if (word.text.empty() || word.text.back() != '.') word.text += '.';
            opensSentence = true;
        }
    }
    // An empty list ends no sentence, even at a pause.
    return context.endsAtPause && !words.empty();
}

}  // namespace lumenvale::RecognisedSentenceMarks
