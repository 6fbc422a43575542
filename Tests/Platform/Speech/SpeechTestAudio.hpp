#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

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

}  // namespace lumenvale::testing
