#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Speech/AudioPauseMeter.hpp"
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
        // Spelled letters and abbreviations keep their one dot at a sentence's end.
        {{"plan", "b."}, 0, {.endsAtPause = true}, "Plan b.", true},
        {{"at", "nine", "a.m.", "|", "u.s.", "news"}, 0.5, {.endsAtPause = true}, "At nine a.m. U.s. news.", true},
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

// Word times as a decoder gives them: frame numbers over the frame rate, counted from an utterance's start.
TEST(RecognisedSentenceMarks, AGapOfExactlyThePauseEndsASentenceWhereverItLies) {
    for (const double origin : {0.0, 1.23, 3.21, 12.34}) {
        for (int endFrame = 0; endFrame < 300; ++endFrame) {
            const int startFrame = endFrame + 40;
            std::vector<RecognisedSentenceMarks::Word> words = {
                {"thank", origin + (endFrame - 10) / 100.0, origin + endFrame / 100.0},
                {"you", origin + startFrame / 100.0, origin + (startFrame + 10) / 100.0},
            };
            RecognisedSentenceMarks::write(words, {.endsAtPause = true});
            ASSERT_EQ(joined(words), "Thank. You.") << origin << " " << endFrame;

            words = {{"thank", origin + (endFrame - 10) / 100.0, origin + endFrame / 100.0},
                     {"you", origin + (startFrame - 1) / 100.0, origin + (startFrame + 10) / 100.0}};
            RecognisedSentenceMarks::write(words, {.endsAtPause = true});
            ASSERT_EQ(joined(words), "Thank you.") << origin << " " << endFrame;
        }
    }
}

// With the audio at hand, its pauses alone decide: a gap the decoder left over speech ends no sentence, and a
// pause ends one however the decoder stretched the words beside it.
TEST(RecognisedSentenceMarks, TheAudiosPausesDecideWhereSentencesEnd) {
    struct Case {
        const char* name;
        const char* audio;      // one letter a 10 ms frame between two words: 'x' speech, '.' quiet
        double firstWordEnd;    // where the decoder ends "the", from the end of its speech
        double secondWordStart; // where it starts "article", from the end of the audio between the words
        double noiseBelow;      // decibels of noise under the speech, in the pauses and over the words
        std::string written;
    };
    const std::string pause(45, '.');
    const std::string closures = "xxxxx..............xxxxx...............xxxxx..................xxxxx";
    const Case cases[] = {
        {"stop closures under a long decoder gap", closures.c_str(), 0, 0, 60, "The article is here."},
        {"a pause the decoder's gap covers", pause.c_str(), 0, 0, 60, "The. Article is here."},
        {"a pause the first word was stretched over", pause.c_str(), 0.4, 0, 60, "The. Article is here."},
        {"a pause the second word was stretched over", pause.c_str(), 0, -0.4, 60, "The. Article is here."},
        {"a pause under noise 25 dB below", pause.c_str(), 0.15, -0.15, 25, "The. Article is here."},
        {"a pause under noise 15 dB below", pause.c_str(), 0.15, -0.15, 15, "The. Article is here."},
        {"closures under noise 15 dB below", closures.c_str(), 0, 0, 15, "The article is here."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Speech is a tone; the noise white, from a fixed generator.
        const double speech = 8000, noise = speech * std::sqrt(0.5) * std::pow(10.0, -c.noiseBelow / 20);
        std::uint32_t state = 7;
        const auto noiseSample = [&] {
            state = state * 1664525u + 1013904223u;
            return (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * std::sqrt(12.0) * noise;
        };
        AudioPauseMeter meter;
        std::vector<std::int16_t> samples;
        const auto frame = [&](bool loud) {
            for (int i = 0; i < AudioPauseMeter::frameSamples; ++i) {
                const double wave = loud ? std::sin(static_cast<double>(samples.size()) * 0.3) * speech : 0;
                samples.push_back(static_cast<std::int16_t>(wave + noiseSample()));
            }
        };
        std::vector<RecognisedSentenceMarks::Word> words;
        const auto say = [&](const std::string& word) {
            const double at = static_cast<double>(samples.size()) / 16000;
            for (int i = 0; i < 25; ++i) frame(true);
            words.push_back({word, at, at + 0.25});
        };
        say("the");
        words.back().end += c.firstWordEnd;
        for (const char* f = c.audio; *f; ++f) frame(*f == 'x');
        const double gapEnd = static_cast<double>(samples.size()) / 16000;
        for (const auto* word : {"article", "is", "here"}) say(word);
        words[1].start = gapEnd + c.secondWordStart;
        meter.add(samples);
        const auto pauseBetween = [&](double from, double to) {
            return meter.holdsSentencePauseCentredIn(from, to);
        };
        RecognisedSentenceMarks::write(words, {.endsAtPause = true, .sentencePauseBetween = pauseBetween});
        EXPECT_EQ(joined(words), c.written);
    }
}

}  // namespace
}  // namespace lumenvale
