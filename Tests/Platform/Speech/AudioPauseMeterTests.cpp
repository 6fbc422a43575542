#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Speech/AudioPauseMeter.hpp"
#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/MusicBed.hpp"

namespace lumenvale {
namespace {

// A second of tone, `pauseSamples` of silence starting `phase` samples into a frame, a second of tone; fed in
// batches of an odd size, so frames straddle batches.
bool findsPause(std::size_t pauseSamples, std::size_t phase) {
    std::vector<std::int16_t> samples;
    const auto tone = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            samples.push_back(static_cast<std::int16_t>(std::sin(static_cast<double>(samples.size()) * 0.3) * 8000));
        }
    };
    tone(16000 + phase);
    samples.insert(samples.end(), pauseSamples, 0);
    tone(16000);
    AudioPauseMeter meter;
    for (std::size_t offset = 0; offset < samples.size(); offset += 97) {
        meter.add(std::span(samples).subspan(offset, std::min<std::size_t>(97, samples.size() - offset)));
    }
    // Between the middles of the words on either side.
    return meter.holdsSentencePauseCentredIn(0.5, 1.5 + static_cast<double>(pauseSamples) / 16000);
}

TEST(AudioPauseMeter, ASentencePauseIsFoundWhereverItFallsOnTheFrames) {
    for (std::size_t phase = 0; phase < 160; phase += 16) {
        EXPECT_TRUE(findsPause(4800, phase)) << "0.3 s at " << phase;
        EXPECT_FALSE(findsPause(4000, phase)) << "0.25 s at " << phase;
    }
}

// Where a long recording may be cut: the longest quiet centred in the span asked about, not a nearer short one, and
// nothing centred outside it.
TEST(AudioPauseMeter, TheLongestQuietCentredInASpanIsFound) {
    std::vector<std::int16_t> samples;
    const auto tone = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 16000); ++i) {
            samples.push_back(static_cast<std::int16_t>(std::sin(static_cast<double>(samples.size()) * 0.3) * 8000));
        }
    };
    const auto quiet = [&](double seconds) { samples.insert(samples.end(), static_cast<std::size_t>(seconds * 16000), 0); };
    tone(2);
    quiet(0.2);  // 2.0–2.2
    tone(2);
    quiet(0.6);  // 4.2–4.8
    tone(2);
    quiet(1.0);  // 6.8–7.8
    tone(2);
    AudioPauseMeter meter;
    meter.add(samples);
    const auto found = meter.longestQuietCentredIn(1, 6);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->start, 4.2, 0.011);
    EXPECT_NEAR(found->end, 4.8, 0.011);
    EXPECT_NEAR(meter.longestQuietCentredIn(1, 9)->middle(), 7.3, 0.011);
    EXPECT_NEAR(meter.longestQuietCentredIn(1.5, 3)->seconds(), 0.2, 0.011);
    EXPECT_FALSE(meter.longestQuietCentredIn(8.5, 9.5));
}

TEST(AudioPauseMeter, SteadySoundAloneIsToldFromAVoiceOverIt) {
    // A read sentence over a bed of tones and chords 10 dB under it, with 4 s of the music alone on either side.
    const auto clip = testing::readWavSamples(std::string(testing::librivoxDir()) +
                                              "sense_and_sensibility_01_austen_64kb-0880.wav");
    ASSERT_GT(clip.size(), 16000u);
    std::vector<float> speech;
    for (auto sample : clip) speech.push_back(static_cast<float>(sample) / 32768.0f);
    const auto mixed = testing::speechOverMusic(speech, 16000, 4, 4, 10);
    std::vector<std::int16_t> samples;
    for (float sample : mixed) samples.push_back(static_cast<std::int16_t>(std::lround(sample * 32767)));
    AudioPauseMeter meter;
    meter.add(samples);
    const double speechEnd = 4 + static_cast<double>(clip.size()) / 16000;
    // Times of a word: in the music before, right after the music starts, in the speech, in the music after.
    EXPECT_TRUE(meter.holdsOnlySteadySound(1.0, 1.3));
    EXPECT_TRUE(meter.holdsOnlySteadySound(0.0, 0.2));
    EXPECT_TRUE(meter.holdsOnlySteadySound(speechEnd + 1.0, speechEnd + 1.4));
    for (double at = 4.6; at < speechEnd - 0.6; at += 0.25) {
        EXPECT_FALSE(meter.holdsOnlySteadySound(at, at + 0.2)) << at;
    }
    // Digital silence is steady too; audio not heard yet is not judged.
    AudioPauseMeter silent;
    silent.add(std::vector<std::int16_t>(32000, 0));
    EXPECT_TRUE(silent.holdsOnlySteadySound(0.5, 0.8));
    EXPECT_FALSE(silent.holdsOnlySteadySound(3, 3.5));
}

// Music that starts after a quiet output is as steady from its first notes as later on, whether the floor's reach
// still holds the silence or not; a voice after the same silence is still a voice, as is a lone word between two.
TEST(AudioPauseMeter, SoundAfterSilenceIsJudgedByItsOwnFloor) {
    const auto music = testing::musicBed(8);
    const auto clip = testing::withoutQuietEnds(testing::readWavSamples(
        std::string(testing::librivoxDir()) + "sense_and_sensibility_01_austen_64kb-0880.wav"));
    ASSERT_GT(clip.size(), 32000u);
    constexpr double quiet = 6;
    const auto afterQuiet = [&](const std::vector<std::int16_t>& sound) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(quiet * 16000), 0);
        samples.insert(samples.end(), sound.begin(), sound.end());
        return samples;
    };
    std::vector<std::int16_t> musicSamples;
    for (float sample : music) musicSamples.push_back(static_cast<std::int16_t>(std::lround(sample * 0.3 * 32767)));
    AudioPauseMeter afterSilence;
    afterSilence.add(afterQuiet(musicSamples));
    for (double at = quiet; at < quiet + 4; at += 0.25) {
        EXPECT_TRUE(afterSilence.holdsOnlySteadySound(at, at + 0.3)) << at;
    }
    // Heard as it comes: the first notes with nothing after them yet.
    AudioPauseMeter asItComes;
    const auto firstNotes = afterQuiet(std::vector<std::int16_t>(musicSamples.begin(), musicSamples.begin() + 8000));
    asItComes.add(firstNotes);
    EXPECT_TRUE(asItComes.holdsOnlySteadySound(quiet + 0.1, quiet + 0.4));

    AudioPauseMeter speech;
    speech.add(afterQuiet(clip));
    const double end = quiet + static_cast<double>(clip.size()) / 16000;
    for (double at = quiet + 0.2; at < end - 0.6; at += 0.25) {
        EXPECT_FALSE(speech.holdsOnlySteadySound(at, at + 0.2)) << at;
    }
    // A lone word: half a second of the clip between two silences.
    AudioPauseMeter lone;
    auto word = afterQuiet(std::vector<std::int16_t>(clip.begin(), clip.begin() + 8000));
    word.insert(word.end(), 48000, 0);
    lone.add(word);
    EXPECT_FALSE(lone.holdsOnlySteadySound(quiet + 0.1, quiet + 0.4));
}

TEST(AudioPauseMeter, SteadyNoiseWithoutSpeechHoldsNoPause) {
    AudioPauseMeter meter;
    std::vector<std::int16_t> samples;
    std::uint32_t state = 3;
    for (int i = 0; i < 3 * 16000; ++i) {
        state = state * 1664525u + 1013904223u;
        samples.push_back(static_cast<std::int16_t>(static_cast<int>(state >> 22) - 512));
    }
    meter.add(samples);
    EXPECT_FALSE(meter.holdsSentencePauseCentredIn(0.5, 2.5));
    // Nor does audio not heard yet.
    EXPECT_FALSE(meter.holdsSentencePauseCentredIn(3.5, 5));
}

TEST(AudioPauseMeter, QuietAtTheEndCountsFromTheLastLoudFrame) {
    // A second of tone, then quiet (or noise 20 dB below the tone) frame by frame: the end is quiet for 35 frames
    // exactly when the 35th quiet frame is heard; a closure's 0.2 s of quiet before more tone never is; quiet with no
    // sound since a given time ends no sound.
    for (const double noiseBelow : {0.0, 20.0}) {
        SCOPED_TRACE(noiseBelow);
        std::uint32_t state = 7;
        const auto noise = [&] {
            state = state * 1664525u + 1013904223u;
            return (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * std::sqrt(12.0);  // unit deviation
        };
        // The tone's power is 8000²/2; the noise's deviation follows from it.
        const double deviation = 8000 / std::sqrt(2.0) / std::pow(10.0, noiseBelow / 20);
        const auto frame = [&](bool loud) {
            std::vector<std::int16_t> samples(AudioPauseMeter::frameSamples);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const double tone = loud ? std::sin(static_cast<double>(i) * 0.3) * 8000 : 0;
                samples[i] = static_cast<std::int16_t>(tone + (noiseBelow > 0 ? noise() * deviation : 0));
            }
            return samples;
        };
        AudioPauseMeter meter;
        for (int i = 0; i < 100; ++i) meter.add(frame(true));
        for (int i = 0; i < 20; ++i) {
            meter.add(frame(false));
            EXPECT_FALSE(meter.endsInQuietAfterSound(0, 35)) << "closure frame " << i;
        }
        for (int i = 0; i < 100; ++i) meter.add(frame(true));
        for (int i = 1; i <= 40; ++i) {
            meter.add(frame(false));
            EXPECT_EQ(meter.endsInQuietAfterSound(0, 35), i >= 35) << "quiet frame " << i;
        }
        // Quiet since a time after the last sound ends nothing heard since then.
        EXPECT_FALSE(meter.endsInQuietAfterSound(2.25, 35));
    }
}

}  // namespace
}  // namespace lumenvale
