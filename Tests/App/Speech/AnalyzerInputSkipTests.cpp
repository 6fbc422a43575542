#include "App/Speech/AnalyzerInputSkip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

namespace lumenvale {
namespace {

constexpr double skipTestRate = 16000;

// Speech-like audio: "words" of loud noise 0.25 s long with 0.05 s gaps inside utterances (no pause), and a quiet
// pause of 0.4 s where `pauses` (seconds) start.
std::vector<std::int16_t> utterances(double seconds, const std::vector<double>& pauses) {
    std::vector<std::int16_t> samples;
    std::uint32_t noise = 99;
    const auto total = static_cast<std::size_t>(seconds * skipTestRate);
    for (std::size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / skipTestRate;
        bool quiet = std::fmod(t, 0.3) >= 0.25;
        for (double pause : pauses) quiet = quiet || (t >= pause && t < pause + 0.4);
        noise = noise * 1664525u + 1013904223u;
        const int loud = static_cast<int>(noise >> 17) - 16384;  // about -6 dB of full scale
        samples.push_back(static_cast<std::int16_t>(quiet ? loud / 300 : loud));
    }
    return samples;
}

// The samples in batches of 0.5 s, as the feeder holds them.
std::deque<AnalyzerInput> batches(const std::vector<std::int16_t>& samples, SpeechAnalyzerAudioFormat format = {
                                                                                skipTestRate, 1}) {
    std::deque<AnalyzerInput> waiting;
    const auto step = static_cast<std::size_t>(format.sampleRate / 2) * static_cast<std::size_t>(format.channelCount);
    for (std::size_t offset = 0; offset < samples.size(); offset += step) {
        AnalyzerInput input;
        input.format = format;
        input.samples.assign(samples.begin() + static_cast<std::ptrdiff_t>(offset),
                             samples.begin() + static_cast<std::ptrdiff_t>(std::min(samples.size(), offset + step)));
        waiting.push_back(std::move(input));
    }
    return waiting;
}

double seconds(const std::vector<AnalyzerInput>& pieces) {
    double total = 0;
    for (const auto& piece : pieces) total += piece.duration();
    return total;
}

TEST(AnalyzerInputSkip, SkipsWholeUtterancesFromAPauseNearTheStartToOneNearTheEnd) {
    // 4.5 s waiting: the end of an utterance, a pause at 0.4 s, speech, a pause at 3.7 s and the next utterance.
    const auto samples = utterances(4.5, {0.4, 3.7});
    const auto skip = AnalyzerInputSkip::between(batches(samples), 1.0);
    // Both cuts lie inside the pauses, so no word is cut: the head ends in the first, the tail starts in the last.
    const double headEnd = seconds(skip.head);
    const double tailStart = 4.5 - seconds(skip.tail);
    EXPECT_GT(headEnd, 0.45);
    EXPECT_LT(headEnd, 0.75);
    EXPECT_GT(tailStart, 3.75);
    EXPECT_LT(tailStart, 4.05);
    EXPECT_NEAR(skip.skippedSeconds, tailStart - headEnd, 1e-9);
    // The pieces are the waiting audio itself.
    ASSERT_EQ(skip.tail.size(), 1u);
    const auto firstTail = static_cast<std::size_t>(std::lround(tailStart * skipTestRate));
    EXPECT_EQ(skip.tail[0].samples.front(), samples[firstTail]);
    EXPECT_EQ(skip.tail[0].samples.back(), samples.back());
}

TEST(AnalyzerInputSkip, WithoutAPauseToGoOnFromEverythingGoes) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> samples;
        SpeechAnalyzerAudioFormat format;
    };
    const std::vector<Case> cases = {
        {"no pause near the end", utterances(4.5, {0.4}), {skipTestRate, 1}},
        {"steady sound", std::vector<std::int16_t>(72000, 3000), {skipTestRate, 1}},
        {"a format the meter cannot read", utterances(4.5, {0.4, 3.7}), {48000, 1}},
    };
    for (const Case& c : cases) {
        const auto waiting = batches(c.samples, c.format);
        double total = 0;
        for (const auto& value : waiting) total += value.duration();
        const auto skip = AnalyzerInputSkip::between(waiting, 1.0);
        EXPECT_TRUE(skip.head.empty()) << c.name;
        EXPECT_TRUE(skip.tail.empty()) << c.name;
        EXPECT_DOUBLE_EQ(skip.skippedSeconds, total) << c.name;
    }
}

}  // namespace
}  // namespace lumenvale
