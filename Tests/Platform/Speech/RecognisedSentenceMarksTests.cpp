#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Speech/RecognisedSentenceMarks.hpp"

namespace lumenvale {
namespace {

using Marks = RecognisedSentenceMarks::Context;

// Words a tenth of a second long, back to back; "|" stands for a gap of `gap` seconds before the next word.
std::vector<RecognisedSentenceMarks::Word> timed(const std::vector<std::string>& tokens, double gap) {
    std::vector<RecognisedSentenceMarks::Word> words;
    double at = 0;
    for (const auto& token : tokens) {
        if (token == "|") {
            at += gap;
            continue;
        }
        words.push_back({token, at, at + 0.1});
        at += 0.1;
    }
    return words;
}

std::string joined(const std::vector<RecognisedSentenceMarks::Word>& words) {
    std::string text;
    for (const auto& word : words) text += (text.empty() ? "" : " ") + word.text;
    return text;
}

TEST(RecognisedSentenceMarks, WritesSentencesAtPausesWithCapitalsAndThePronounI) {
    struct Case {
        std::vector<std::string> tokens;
        double gap;
        Marks context;
        std::string written;
        bool endsSentence;
    };
    const std::vector<Case> cases = {
        // A final at the decoder's end of utterance.
        {{"i", "think", "so"}, 0, {.endsAtPause = true}, "I think so.", true},
        // A forced cut in running speech: no mark, and the next final goes on with the sentence.
        {{"and", "then", "i'm", "here"}, 0, {.endsAtPause = false}, "And then I'm here", false},
        {{"we", "left"}, 0, {.startsSentence = false, .endsAtPause = true}, "we left.", true},
        // A pause inside the utterance at the threshold ends a sentence; a shorter one does not.
        {{"thank", "you", "|", "thank", "you"}, 0.4, {.endsAtPause = true}, "Thank you. Thank you.", true},
        {{"thank", "you", "|", "so", "much"}, 0.3, {.endsAtPause = true}, "Thank you so much.", true},
        // A running hypothesis: the sentence a pause ended inside it is marked, its open end is not.
        {{"i'll", "go", "|", "i'd", "stay"}, 1.0, {}, "I'll go. I'd stay", false},
        // Only the listed forms of the pronoun; other words keep their letters.
        {{"is", "it", "ipad", "i've", "john"}, 0, {.startsSentence = false}, "is it ipad I've john", false},
        {{}, 0, {.endsAtPause = true}, "", false},
    };
    for (const auto& c : cases) {
        auto words = timed(c.tokens, c.gap);
        const auto before = words;
        EXPECT_EQ(RecognisedSentenceMarks::write(words, c.context), c.endsSentence) << c.written;
        EXPECT_EQ(joined(words), c.written);
        // Timings stay on their words.
        ASSERT_EQ(words.size(), before.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].start, before[i].start);
            EXPECT_EQ(words[i].end, before[i].end);
        }
    }
}

}  // namespace
}  // namespace lumenvale
