#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Audio/MonoResampler.hpp"
#include "Tests/Support/TestAudioFiles.hpp"

namespace lumenvale::testing {

inline const char* librivoxDir() { return "/usr/share/pocketsphinx/test/data/librivox/"; }

// The 16-bit samples of a PCM WAV file's "data" chunk; empty when the file cannot be read.
inline std::vector<std::int16_t> readWavSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t offset = 12;
    while (offset + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + offset + 4, 4);
        if (std::memcmp(bytes.data() + offset, "data", 4) == 0) {
            const std::size_t count = std::min<std::size_t>(size, bytes.size() - offset - 8) / 2;
            std::vector<std::int16_t> samples(count);
            std::memcpy(samples.data(), bytes.data() + offset + 8, count * 2);
            return samples;
        }
        offset += 8 + size + (size & 1);
    }
    return {};
}

// The samples without the quiet before and after the speech.
inline std::vector<std::int16_t> withoutQuietEnds(const std::vector<std::int16_t>& samples) {
    const auto loud = [](std::int16_t sample) { return sample > 1000 || sample < -1000; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    return first < last ? std::vector<std::int16_t>(first, last) : std::vector<std::int16_t>{};
}

// One clip of the librivox test data: its samples (16 kHz mono) and what the reader says.
struct LibrivoxClip {
    std::string id;
    std::string path;
    std::vector<std::int16_t> samples;
    std::string reference;

    double seconds() const { return static_cast<double>(samples.size()) / 16000.0; }
};

// The five clips, in the order of the data's transcription file ("<s> words </s> (id)" per line).
inline std::vector<LibrivoxClip> librivoxClips() {
    std::vector<LibrivoxClip> clips;
    std::ifstream in(std::string(librivoxDir()) + "transcription");
    for (std::string line; std::getline(in, line);) {
        const auto open = line.rfind('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        LibrivoxClip clip;
        clip.id = line.substr(open + 1, close - open - 1);
        clip.path = std::string(librivoxDir()) + clip.id + ".wav";
        std::istringstream words(line.substr(0, open));
        for (std::string word; words >> word;) {
            if (word == "<s>" || word == "</s>") continue;
            clip.reference += (clip.reference.empty() ? "" : " ") + word;
        }
        clip.samples = readWavSamples(clip.path);
        clips.push_back(std::move(clip));
    }
    return clips;
}

// Sentences full of stop consonants, whose closures leave short quiet runs inside words and between them.
inline constexpr const char* sentencesWithClosures[] = {
    "The weather was cold and the river froze over in the night.",
    "We packed our bags, locked the door, and walked to the station.",
    "Nobody knew what the doctor would say about the test results.",
    "My brother bought a big red kite at the market last Tuesday.",
    "After dinner the children played cards and talked about the trip.",
    "Please put the books back on the top shelf before you go.",
};

// `text` as espeak-ng says it in US English at 140 words a minute, at 16 kHz (−1…1); empty when espeak-ng cannot
// run. Its WAV file goes to `folder`.
inline std::vector<float> espeakSpeech(const std::string& text, const std::filesystem::path& folder) {
    const auto wav = folder / "espeak.wav";
    if (!runProgram({"espeak-ng", "-v", "en-us", "-s", "140", "-w", wav.string(), text})) return {};
    std::vector<float> source;
    for (const auto sample : readWavSamples(wav.string())) source.push_back(static_cast<float>(sample) / 32768.0f);
    MonoResampler resampler(16000);
    auto samples = resampler.process(source, 22050);
    const auto tail = resampler.flush();
    samples.insert(samples.end(), tail.begin(), tail.end());
    return samples;
}

}  // namespace lumenvale::testing
