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

// A gap the decoder left between words ends a sentence only where the audio under it is quiet.
TEST(RecognisedSentenceMarks, AGapOverSpeechEndsNoSentence) {
    // 16 kHz audio in 10 ms frames: a tone for each word; in the gaps, the listed pattern of tone and quiet.
    const auto frame = [](bool loud, double noise) {
        std::vector<std::int16_t> samples(AudioPauseMeter::frameSamples);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double wave = std::sin(static_cast<double>(i) * 0.3);
            samples[i] = static_cast<std::int16_t>(wave * (loud ? 8000 : noise));
        }
        return samples;
    };
    struct Case {
        const char* gapAudio;  // one letter a frame over the 0.5 s gap: 'x' loud, '.' quiet
        double noise;          // the quiet frames' amplitude: room noise on a recording
        std::string written;
    };
    const std::string loudGap(50, 'x');
    const std::string pause = std::string(5, 'x') + std::string(40, '.') + std::string(5, 'x');
    const std::string closures = "xxxxx..........xxxxx..........xxxxx...........xxxx";  // 10 and 11 quiet frames
    const std::string barePause = std::string(38, 'x') + std::string(12, '.');  // the shortest pause
    const Case cases[] = {
        {loudGap.c_str(), 0, "The article is here."},
        {closures.c_str(), 0, "The article is here."},
        {pause.c_str(), 0, "The. Article is here."},
        {pause.c_str(), 300, "The. Article is here."},  // 28 dB below the words
        {barePause.c_str(), 0, "The. Article is here."},
    };
    for (const auto& c : cases) {
        AudioPauseMeter meter;
        std::vector<RecognisedSentenceMarks::Word> words;
        double at = 0;
        const auto say = [&](const std::string& word) {
            for (int i = 0; i < 20; ++i) meter.add(frame(true, 0));
            words.push_back({word, at, at + 0.2});
            at += 0.2;
        };
        say("the");
        for (const char* f = c.gapAudio; *f; ++f) meter.add(frame(*f == 'x', c.noise));
        at += 0.5;
        for (const auto* word : {"article", "is", "here"}) say(word);
        RecognisedSentenceMarks::write(words, {.endsAtPause = true, .quietBetween = [&](double from, double to) {
                                                   return meter.holdsPause(from, to);
                                               }});
        EXPECT_EQ(joined(words), c.written) << c.gapAudio;
    }
}

}  // namespace
}  // namespace lumenvale
