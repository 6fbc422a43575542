#pragma once
// A two-hour transcript for the word statistics benches: 2,000 lines of about 10 words each (≈20,000 words) drawn
// from SCOWL's sizes 10 to 35 with Zipf-like frequencies (the word of rank r weighs 1/r) and a fixed seed, so every
// run builds the same text.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Core/Runtime/Files/ReadWholeFile.hpp"

namespace lumenvale::bench {

inline constexpr int kLines = 2000;
inline constexpr int kWordsPerLine = 10;

// The lower-case words of SCOWL's sizes 10 to 35, possessives and contractions included.
inline std::vector<std::string> scowlWords() {
    std::vector<std::string> words;
    for (const char* size : {"10", "20", "35"}) {
        const auto bytes =
            readWholeFile(std::filesystem::path("/usr/share/dict/scowl") / (std::string("english-words.") + size),
                          64u << 20);
        if (!bytes) continue;
        std::size_t start = 0;
        while (start < bytes->size()) {
            std::size_t end = bytes->find('\n', start);
            if (end == std::string::npos) end = bytes->size();
            const std::string word = bytes->substr(start, end - start);
            // Lower-case words, possessives and contractions included ("ability's", "aren't").
            const auto plain = [](char c) { return (c >= 'a' && c <= 'z') || c == '\''; };
            if (!word.empty() && word[0] != '\'' && std::all_of(word.begin(), word.end(), plain)) {
                words.push_back(word);
            }
            start = end + 1;
        }
    }
    return words;
}

// The same text on every run: the generator's raw output is fixed by the standard, and the draws use it directly.
inline std::string makeTwoHourTranscript() {
    std::vector<std::string> words = scowlWords();
    std::mt19937_64 random(20251212);
    // A fixed shuffle decides which word gets which rank.
    for (std::size_t i = words.size(); i > 1; --i) std::swap(words[i - 1], words[random() % i]);
    std::vector<double> cumulative(words.size());
    double total = 0;
    for (std::size_t rank = 0; rank < words.size(); ++rank) {
        total += 1.0 / static_cast<double>(rank + 1);
        cumulative[rank] = total;
    }
    const auto draw = [&]() -> const std::string& {
        const double point = static_cast<double>(random() >> 11) * 0x1.0p-53 * total;
        const auto found = std::lower_bound(cumulative.begin(), cumulative.end(), point);
        return words[std::min<std::size_t>(static_cast<std::size_t>(found - cumulative.begin()), words.size() - 1)];
    };
    std::string text;
    for (int line = 0; line < kLines; ++line) {
        const int count = kWordsPerLine - 3 + static_cast<int>(random() % 7);
        for (int i = 0; i < count; ++i) {
            std::string word = draw();
            if (i == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
            text += word;
            text += i + 1 == count ? ".\n" : (random() % 8 == 0 ? ", " : " ");
        }
    }
    return text;
}

// Built once per process.
inline const std::string& twoHourTranscript() {
    static const std::string text = makeTwoHourTranscript();
    return text;
}

}  // namespace lumenvale::bench
