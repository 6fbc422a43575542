#pragma once
// Audio files for tests: 16-bit PCM WAV writing, tones at a chosen level, MP3s that misstate their length, and
// what FFmpeg makes of a file.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace lumenvale::testing {

// Interleaved samples (frames × channels), clipped to −1…1, written as a canonical 44-byte-header WAV.
inline void writeWav(const std::filesystem::path& file, const std::vector<float>& interleaved, int rate,
                     int channels = 1) {
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto dataBytes = static_cast<std::uint32_t>(interleaved.size() * 2);
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * 2));
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (float s : interleaved) {
        const float clipped = s < -1 ? -1 : (s > 1 ? 1 : s);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clipped * 32767))));
    }
}

// A sine whose RMS level is `dbfs` (0 dBFS = RMS of a full-scale square wave), the same on every channel.
inline std::vector<float> sineAtLevel(double dbfs, double seconds, int rate, int channels = 1, double frequency = 440) {
    const double amplitude = std::pow(10.0, dbfs / 20.0) * std::numbers::sqrt2;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate));
        for (int c = 0; c < channels; ++c) samples[i * static_cast<std::size_t>(channels) + c] = value;
    }
    return samples;
}

// Runs a program (argument vector, no shell) and returns its standard output, or nothing when it fails.
inline std::optional<std::string> runProgram(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

// A VBR MP3 without the Xing header that would state its length: 3 s of loud noise, then 12 s of silence. FFmpeg
// can only estimate the length from the bit rate of the first frames, which gives about 5 s.
inline bool writeMp3WithoutLengthHeader(const std::filesystem::path& file) {
    return runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                       "anoisesrc=d=3:a=0.5:r=22050,apad=pad_dur=12", "-c:a", "libmp3lame", "-q:a", "2", "-write_xing",
                       "0", file.string()})
        .has_value();
}

// A 7.2 s MP3 that lost the last two thirds of its bytes; its Xing header still says 7.2 s.
inline bool writeMp3CutShort(const std::filesystem::path& file) {
    const auto whole = file.string() + ".whole.mp3";
    if (!runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=7.2:r=22050", "-c:a",
                     "libmp3lame", "-q:a", "2", whole})) {
        return false;
    }
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(whole);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 3));
    return bytes.size() > 3;
}

// The seconds FFmpeg's own decoder gets out of a file, counted from its samples; -1 when it cannot decode it.
inline double decodedSeconds(const std::filesystem::path& file) {
    const auto samples =
        runProgram({"ffmpeg", "-v", "error", "-i", file.string(), "-ac", "1", "-ar", "8000", "-f", "s16le", "-"});
    return samples ? static_cast<double>(samples->size()) / (2 * 8000) : -1;
}

// ffprobe's key=value view of the first audio stream and the container ("format_name", "codec_name",
// "sample_rate", "channels", "bit_rate", "duration", ...). Empty when ffprobe cannot read the file.
inline std::map<std::string, std::string> probeAudio(const std::filesystem::path& file) {
    std::map<std::string, std::string> fields;
    const auto output = runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "stream=codec_name,sample_rate,channels,bit_rate,duration:format=format_name,"
                                    "duration,bit_rate:format_tags=major_brand",
                                    "-of", "default=noprint_wrappers=1", file.string()});
    if (!output) return fields;
    std::istringstream lines(*output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        auto key = line.substr(0, equals);
        if (key.rfind("TAG:", 0) == 0) key.erase(0, 4);
        // The container's duration and bit rate come after the stream's; keep the stream's under the plain key.
        if (fields.count(key)) key = "format." + key;
        fields[key] = line.substr(equals + 1);
    }
    return fields;
}

}  // namespace lumenvale::testing
