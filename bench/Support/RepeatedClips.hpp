#pragma once
// The librivox clips of Debian's pocketsphinx test data as one long recording or stream, and the process's memory
// while it is transcribed: what the speech benches share.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Tests/Platform/Speech/SpeechTestAudio.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale {
namespace {

// The clips said over and over, half a second of quiet after each, written as a 16 kHz WAV: `rounds` times over
// all of them, and more rounds until it lasts at least `seconds`. Returns the text said.
inline std::string writeRepeatedClips(const std::filesystem::path& file,
                                      const std::vector<testing::LibrivoxClip>& clips, std::size_t rounds,
                                      double seconds = 0) {
    std::vector<float> samples;
    std::string reference;
    const auto total = static_cast<std::size_t>(seconds * 16000);
    for (std::size_t round = 0; round < rounds || samples.size() < total; ++round) {
        for (const auto& clip : clips) {
            for (const auto sample : clip.samples) samples.push_back(static_cast<float>(sample) / 32768.0f);
            samples.insert(samples.end(), 8000, 0.0f);
            reference += clip.reference + " ";
        }
    }
    testing::writeWav(file, samples, 16000);
    return reference;
}

// The clips as one 16-kHz stream, `rounds` times over, a second of quiet after each, with where each clip's speech
// ends (its last loud sample, seconds into the stream): what the live benches feed and time their finals against.
struct ClipStream {
    std::vector<std::int16_t> samples;
    std::string reference;
    std::vector<double> speechEnds;
};

inline ClipStream clipsAsOneStream(const std::vector<testing::LibrivoxClip>& clips, int rounds) {
    ClipStream stream;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& clip : clips) {
            const auto spoken = testing::withoutQuietEnds(clip.samples);
            const auto lead =
                std::search(clip.samples.begin(), clip.samples.end(), spoken.begin(), spoken.end()) - clip.samples.begin();
            stream.speechEnds.push_back(
                static_cast<double>(stream.samples.size() + static_cast<std::size_t>(lead) + spoken.size()) / 16000.0);
            stream.samples.insert(stream.samples.end(), clip.samples.begin(), clip.samples.end());
            stream.samples.insert(stream.samples.end(), 16000, 0);
            stream.reference += clip.reference + " ";
        }
    }
    return stream;
}

// A field of /proc/self/status in MiB ("VmHWM:", "VmRSS:").
inline double processStatusMiB(const std::string& field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024.0;
    }
    return 0;
}

// Peak resident memory of the process during `work`, in MiB: the kernel's high-water mark is reset first.
inline double peakResidentMiBDuring(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";
    work();
    return processStatusMiB("VmHWM:");
}

}  // namespace
}  // namespace lumenvale
