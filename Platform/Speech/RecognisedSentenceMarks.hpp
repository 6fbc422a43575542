#pragma once
#include <functional>
#include <string>
#include <vector>

namespace lumenvale {

// Writes a decoder's lowercase words as sentences, as a recogniser that punctuates does: a sentence ends with a
// full stop at a pause (one the audio holds between two words, or the pause an utterance ends at; a word that already
// ends in a dot gets no second one), the first word of each sentence starts with a capital, and the pronoun "i" is
// written "I". The mark joins the word before it; nothing else of the words changes. A running hypothesis is written
// the same way with its end left open: the sentences a pause has ended inside it are complete, so the caption engine
// can settle them before the utterance ends.
namespace RecognisedSentenceMarks {

// Without the audio, the gap between two words that ends a sentence: sentence pauses of read speech and of
// synthetic speech last 0.44 s and more; pauses inside a sentence (commas, breaths) stay at or under 0.38 s in both.
inline constexpr double sentencePauseSeconds = 0.4;

struct Word {
    std::string text;
    double start = 0;
    double end = 0;
};

struct Context {
    bool startsSentence = true;  // the first word opens a sentence
    bool endsAtPause = false;    // the words are followed by a pause; false for a running hypothesis
    double pauseSeconds = sentencePauseSeconds;
    // Word times fall on frames of this rate; gaps are compared in whole frames.
    double framesPerSecond = 100;
    // Whether the audio holds a pause that ends a sentence centred between two times: the middles of two
    // neighbouring words. When given it alone decides: a decoder leaves gaps between words over speech (filler and
    // silence aligned to sounds), and stretches words over the quiet after them.
    std::function<bool(double from, double to)> sentencePauseBetween;
};

// Rewrites the words in place; true when the last word now ends a sentence.
bool write(std::vector<Word>& words, const Context& context);

}  // namespace RecognisedSentenceMarks

}  // namespace lumenvale
