#pragma once
// Speech-like test audio for the benchmarks: a tone gliding under noise, with a pause in every fourth second, written
// as a session WAV would be (16 kHz mono 16-bit PCM). Deterministic, so every run reads the same file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace lumenvale {
namespace {

constexpr int kSessionWavRate = 16000;

void writeSessionWav(const std::filesystem::path& file, double seconds) {
    constexpr int kRate = kSessionWavRate;
    const auto frames = static_cast<std::uint32_t>(seconds * kRate);
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(frames * 2);
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::vector<std::int16_t> block(kRate);
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min<std::uint32_t>(kRate, frames - done);
        for (std::uint32_t i = 0; i < n; ++i) {
            const double t = double(done + i) / kRate;
            const double voiced = std::fmod(t, 4.0) < 3.0 ? 0.2 : 0.0;
            const double f = 180 + 60 * std::sin(2 * std::numbers::pi * 0.7 * t);
            const double s = voiced * std::sin(2 * std::numbers::pi * f * t) + noise(random);
            block[i] = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767));
        }
        out.write(reinterpret_cast<const char*>(block.data()), n * 2);
        done += n;
    }
    if (!out) throw std::runtime_error("the session WAV could not be written");
}

}  // namespace
}  // namespace lumenvale
