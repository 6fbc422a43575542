#pragma once
// A music bed made of tones: a chord progression held under a plucked melody, with no voice in it, and speech mixed
// over it at a chosen level below the speech. Synthesised, so the same seed gives the same samples on every machine.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace lumenvale::testing {

// RMS of the samples (full scale 1).
inline double rmsOf(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// `seconds` of music at `rate`, mono, its RMS 1/4 of full scale (about −12 dBFS). A bar of two seconds per chord
// of I–vi–IV–V in C (pads: each note with three harmonics, slow attack), a melody note of the chord every quarter
// of a second (a decaying pluck, brighter), and a bass note on the bar. `seed` shifts the melody's choice of notes.
inline std::vector<float> musicBed(double seconds, int rate = 16000, unsigned seed = 1) {
    // MIDI note numbers of each chord.
    static constexpr int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const auto frequency = [](double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); };
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> out(frames, 0.0f);
    const double bar = 2.0;
    const double beat = 0.25;
    std::uint32_t state = seed * 2654435761u + 12345u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    std::vector<int> melody;
    for (std::size_t i = 0; i < static_cast<std::size_t>(seconds / beat) + 1; ++i) melody.push_back(static_cast<int>(next() % 3));
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const auto barIndex = static_cast<std::size_t>(t / bar);
        const double inBar = t - static_cast<double>(barIndex) * bar;
        const auto& chord = chords[barIndex % 4];
        const double attack = std::min(1.0, inBar / 0.15) * std::min(1.0, (bar - inBar) / 0.05);
        double pad = 0;
        for (int note : chord) {
            const double f = frequency(note);
            for (int h = 1; h <= 3; ++h) pad += std::sin(2 * std::numbers::pi * f * h * t) / (h * h);
        }
        const double bass = std::sin(2 * std::numbers::pi * frequency(chord[0] - 24) * t) * std::exp(-inBar * 1.5);
        const auto beatIndex = static_cast<std::size_t>(t / beat);
        const double inBeat = t - static_cast<double>(beatIndex) * beat;
        const double lead = frequency(chord[melody[beatIndex]] + 12);
        double pluck = 0;
        for (int h = 1; h <= 5; ++h) pluck += std::sin(2 * std::numbers::pi * lead * h * t) / h;
        pluck *= std::exp(-inBeat * 12.0) * std::min(1.0, inBeat / 0.005);
        out[i] = static_cast<float>(0.12 * attack * pad + 0.25 * bass + 0.2 * pluck);
    }
    const double scale = 0.25 / std::max(1e-9, rmsOf(out));
    for (auto& s : out) s = static_cast<float>(s * scale);
    return out;
}

// Speech over music: `leadIn` seconds of music alone, the speech with the music under it `belowDb` below the
// speech's RMS, then `tail` seconds of music alone. The speech starts at leadIn seconds.
inline std::vector<float> speechOverMusic(const std::vector<float>& speech, int rate, double leadIn, double tail,
                                          double belowDb, unsigned seed = 1) {
    const auto lead = static_cast<std::size_t>(leadIn * rate);
    const auto total = lead + speech.size() + static_cast<std::size_t>(tail * rate);
    auto music = musicBed(static_cast<double>(total) / rate + 1, rate, seed);
    music.resize(total);
    const double gain = rmsOf(speech) * std::pow(10.0, -belowDb / 20.0) / std::max(1e-9, rmsOf(music));
    std::vector<float> out(total);
    for (std::size_t i = 0; i < total; ++i) {
        const double voice = i >= lead && i - lead < speech.size() ? speech[i - lead] : 0.0;
        out[i] = static_cast<float>(std::clamp(music[i] * gain + voice, -1.0, 1.0));
    }
    return out;
}

}  // namespace lumenvale::testing
