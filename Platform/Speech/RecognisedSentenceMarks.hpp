#pragma once
#include <string>
#include <vector>

namespace lumenvale {

// Writes a decoder's lowercase words as sentences, as a recogniser that punctuates does: a sentence ends with a
// full stop at a pause (a silence between two words of at least sentencePauseSeconds, or the pause an utterance
// ends at), the first word of each sentence starts with a capital, and the pronoun "i" is written "I". The mark
// joins the word before it; nothing else of the words changes. A running hypothesis is written the same way with
// its end left open: the sentences a pause has ended inside it are complete, so the caption engine can settle them
// before the utterance ends.
namespace RecognisedSentenceMarks {

// Sentence pauses of read speech and of synthetic speech last 0.44 s and more; pauses inside a sentence (commas,
// breaths) stay at or under 0.38 s in both.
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
};

// Rewrites the words in place; true when the last word now ends a sentence.
bool write(std::vector<Word>& words, const Context& context);

}  // namespace RecognisedSentenceMarks

}  // namespace lumenvale
