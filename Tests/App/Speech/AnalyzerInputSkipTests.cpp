#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "App/Speech/AnalyzerInputSkip.hpp"

namespace lumenvale {
namespace {

constexpr double skipTestRate = 16000;

// Speech-like audio: "words" of loud noise 0.25 s long with 0.15 s gaps between them (pauses a decoder could cut at,
// not a sentence's), and a quiet pause of 0.6 s where `pauses` (seconds) start.
std::vector<std::int16_t> utterances(double seconds, const std::vector<double>& pauses) {
    std::vector<std::int16_t> samples;
    std::uint32_t noise = 99;
    const auto total = static_cast<std::size_t>(seconds * skipTestRate);
    for (std::size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / skipTestRate;
        bool quiet = std::fmod(t, 0.4) >= 0.25;
        for (double pause : pauses) quiet = quiet || (t >= pause && t < pause + 0.6);
        noise = noise * 1664525u + 1013904223u;
        const int loud = static_cast<int>(noise >> 17) - 16384;  // about -6 dB of full scale
        samples.push_back(static_cast<std::int16_t>(quiet ? loud / 300 : loud));
    }
    return samples;
}

// The samples from `from` to `to` seconds in batches of 0.5 s, as the feeder holds them.
std::deque<AnalyzerInput> batches(const std::vector<std::int16_t>& samples, double from, double to,
                                  SpeechAnalyzerAudioFormat format = {skipTestRate, 1}) {
    std::deque<AnalyzerInput> waiting;
    const auto step = static_cast<std::size_t>(format.sampleRate / 2);
    const auto end = std::min(samples.size(), static_cast<std::size_t>(to * format.sampleRate));
    for (auto offset = static_cast<std::size_t>(from * format.sampleRate); offset < end; offset += step) {
        AnalyzerInput input;
        input.format = format;
        input.samples.assign(samples.begin() + static_cast<std::ptrdiff_t>(offset),
                             samples.begin() + static_cast<std::ptrdiff_t>(std::min(end, offset + step)));
        waiting.push_back(std::move(input));
    }
    return waiting;
}

// What a recogniser is given over a skip: the audio heard in order, where the utterance ended and the gaps.
struct Heard {
    void take(const AnalyzerInputSkip::Step& step) {
        for (const auto& value : step.feed) {
            if (value.endsUtteranceBefore || value.skippedBefore > 0) utteranceEnds.push_back(clock);
            clock += value.skippedBefore;
            if (value.skippedBefore > 0) resumedAt.push_back(clock);
            if (value.skippedBefore > 0) leadIns.push_back(value.skippedLeadIn);
            clock += value.duration();
        }
        skipped += step.skippedSeconds;
    }
    double clock = 0;  // on the session's audio
    double skipped = 0;
    std::vector<double> utteranceEnds;
    std::vector<double> resumedAt;
    std::vector<std::vector<std::int16_t>> leadIns;  // the left-out audio handed on with each resume
};

TEST(AnalyzerInputSkip, TheUtteranceUnderWayEndsAtItsPauseAndTheRecogniserGoesOnFromALaterOne) {
    // 3.5 s waiting: the end of the utterance under way, a sentence's pause at 0.8 s, a whole sentence, and the one
    // after it has begun. Sentence pauses at 0.8, 4.4 and 8.0 s; short gaps between all other words.
    const auto samples = utterances(10, {0.8, 4.4, 8.0});
    AnalyzerInputSkip skip(1.0, 10);
    Heard heard;
    heard.take(skip.begin(batches(samples, 0, 3.5)));
    EXPECT_TRUE(skip.underWay());
    // The utterance under way is heard to the middle of its pause, not cut at a gap between words.
    ASSERT_EQ(heard.utteranceEnds.size(), 1u);
    EXPECT_NEAR(heard.utteranceEnds[0], 1.1, 0.1);
    // While the recogniser is still busy nothing goes in, even across a pause.
    for (const auto& batch : batches(samples, 3.5, 5.5)) heard.take(skip.next(batch, 1.5));
    EXPECT_TRUE(skip.underWay());
    EXPECT_EQ(heard.resumedAt.size(), 0u);
    // Caught up, it goes on from the next sentence pause: the sentence from 5 s on is left out whole.
    for (const auto& batch : batches(samples, 5.5, 8.5)) {
        if (skip.underWay()) heard.take(skip.next(batch, 0.2));
    }
    EXPECT_FALSE(skip.underWay());
    ASSERT_EQ(heard.resumedAt.size(), 1u);
    EXPECT_NEAR(heard.resumedAt[0], 8.2, 0.1);
    EXPECT_NEAR(heard.skipped, heard.resumedAt[0] - heard.utteranceEnds[0], 1e-9);
    EXPECT_NEAR(heard.clock, 8.5, 1e-9);  // the recogniser's clock is the session's
    // The last 5 s left out go with the resume, for the analyser to judge the sound it goes on in.
    const auto resumeAt = samples.begin() + std::llround(heard.resumedAt[0] * skipTestRate);
    EXPECT_EQ(heard.leadIns[0], std::vector<std::int16_t>(resumeAt - 5 * 16000, resumeAt));
}

TEST(AnalyzerInputSkip, AnUtteranceGoingOnPastWhatWaitsIsHeardToItsEnd) {
    // No sentence pause in the 3.5 s waiting: it all goes in, and so does the next audio, up to the pause at 4.4 s.
    const auto samples = utterances(12, {4.4, 9.0});
    AnalyzerInputSkip skip(1.0, 10);
    Heard heard;
    heard.take(skip.begin(batches(samples, 0, 3.5)));
    EXPECT_TRUE(heard.utteranceEnds.empty());
    EXPECT_NEAR(heard.clock, 3.5, 1e-9);
    for (const auto& batch : batches(samples, 3.5, 6)) heard.take(skip.next(batch, 2));
    ASSERT_EQ(heard.utteranceEnds.size(), 1u);
    EXPECT_NEAR(heard.utteranceEnds[0], 4.7, 0.1);
    for (const auto& batch : batches(samples, 6, 10)) {
        if (skip.underWay()) heard.take(skip.next(batch, 0));
    }
    ASSERT_EQ(heard.resumedAt.size(), 1u);
    EXPECT_NEAR(heard.resumedAt[0], 9.2, 0.15);
}

TEST(AnalyzerInputSkip, AnEarlierSkipsEndAndGapStillWaitingAreKept) {
    // A slow recogniser has not yet reached the end of the last skip when the next one begins: what waits is the
    // utterance under way (0-1 s), then the earlier skip's resume, 4 s left out, from 5 s on with a sentence pause
    // at 6 s. Taken as one stretch, the words after the resume would join the utterance before it, and the 4 s would
    // be lost from the recogniser's clock.
    const auto samples = utterances(12, {6.0, 9.0});
    auto waiting = batches(samples, 0, 1.0);
    auto resumed = batches(samples, 5.0, 7.0);
    resumed.front().skippedBefore = 4.0;
    resumed.front().endsUtteranceBefore = true;
    waiting.insert(waiting.end(), resumed.begin(), resumed.end());

    AnalyzerInputSkip skip(1.0, 10);
    Heard heard;
    heard.take(skip.begin(waiting));
    // The utterance under way ends where the earlier skip ended it, with nothing of the resumed audio.
    ASSERT_EQ(heard.utteranceEnds.size(), 1u);
    EXPECT_NEAR(heard.utteranceEnds[0], 1.0, 1e-9);
    for (const auto& batch : batches(samples, 7.0, 10.0)) {
        if (skip.underWay()) heard.take(skip.next(batch, 0));
    }
    EXPECT_FALSE(skip.underWay());
    // It goes on inside the pause at 6-6.6 s, on the session's clock: the earlier 4 s are told with this gap.
    ASSERT_EQ(heard.resumedAt.size(), 1u);
    EXPECT_GE(heard.resumedAt[0], 6.0);
    EXPECT_LE(heard.resumedAt[0], 6.6);
    EXPECT_NEAR(heard.clock, 7.5, 1e-9);
    // The earlier 4 s were counted by the earlier skip; this one counts its own.
    EXPECT_NEAR(heard.skipped, heard.resumedAt[0] - 5.0, 1e-9);
}

TEST(AnalyzerInputSkip, ARecogniserSlowerThanTheLongestWaitStillGoesOnAtAPause) {
    // A sentence's pause at 3 s begins the gap; the recogniser then needs until 16 s of the talk to take what it was
    // given, longer than the longest wait, and the next pause comes at 20 s.
    const auto samples = utterances(40, {3.0, 20.0});
    AnalyzerInputSkip skip(1.0, 10);
    Heard heard;
    auto all = batches(samples, 0, 40);
    std::deque<AnalyzerInput> waiting(all.begin(), all.begin() + 8);
    all.erase(all.begin(), all.begin() + 8);
    heard.take(skip.begin(waiting));
    double fed = 4.0;
    while (skip.underWay() && !all.empty()) {
        const double waitingSeconds = fed < 16 ? 5.0 : 0.0;
        fed += all.front().duration();
        heard.take(skip.next(all.front(), waitingSeconds));
        all.pop_front();
    }
    ASSERT_EQ(heard.resumedAt.size(), 1u);
    // From the pause's middle, not from wherever the talk stood when the recogniser caught up.
    EXPECT_NEAR(heard.resumedAt.front(), 20.3, 0.15);
    EXPECT_NEAR(heard.clock, fed, 1e-9);
}

TEST(AnalyzerInputSkip, WithoutAPauseTheSkipEndsWhereItStands) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> samples;
        SpeechAnalyzerAudioFormat format;
        double resumedBy;  // seconds of audio at the latest
    };
    const std::vector<Case> cases = {
        // Music or talk that never pauses: heard for the longest wait, then left out from there to the next wait's end.
        {"talk that never pauses", utterances(30, {}), {skipTestRate, 1}, 23.5},
        // Audio the pause meter cannot read goes whole, and the recogniser goes on with the next batch.
        {"a format the meter cannot read", utterances(30, {0.4, 3.7}), {48000, 1}, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalyzerInputSkip skip(1.0, 10);
        Heard heard;
        auto all = batches(c.samples, 0, 30, c.format);
        std::deque<AnalyzerInput> waiting(all.begin(), all.begin() + 7);
        all.erase(all.begin(), all.begin() + 7);
        heard.take(skip.begin(waiting));
        double fed = 3.5;
        while (skip.underWay() && !all.empty()) {
            fed += all.front().duration();
            heard.take(skip.next(all.front(), 0));
            all.pop_front();
        }
        EXPECT_FALSE(skip.underWay());
        EXPECT_LE(fed, c.resumedBy + 1e-9);
        ASSERT_FALSE(heard.utteranceEnds.empty());
        EXPECT_GT(heard.skipped, 0);
        EXPECT_NEAR(heard.clock, fed, 1e-9);
    }
}

}  // namespace
}  // namespace lumenvale
