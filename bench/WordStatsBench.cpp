// Word statistics of a two-hour transcript and the vocabulary store's load.
//
// The transcript: 2,000 lines of about 10 words each (≈20,000 words) drawn from SCOWL's sizes 10 to 35, inflected
// forms, possessives and contractions included, with Zipf-like frequencies (the word of rank r weighs 1/r) and a fixed seed, so every run builds
// the same text. Goals:
//   BM_BuildTranscript      a build off the GUI thread with the language tables loaded: under 300 ms
//   BM_LoadWordNetTables    the tables the first build loads once (reported apart; not part of the goal above)
//   BM_LoadVocabulary       Vocabulary.json with 10,000 mastered and 2,000 favourite words plus the core list:
//                           under 100 ms
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/AppState/VocabularyStore.hpp"
#include "App/History/HistoryWordStats.hpp"
#include "Core/Runtime/ReadWholeFile.hpp"
#include "Platform/Language/WordNetLemmatizer.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

constexpr int kLines = 2000;
constexpr int kWordsPerLine = 10;

std::vector<std::string> scowlWords() {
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
std::string makeTranscript() {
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

const std::string& transcript() {
    static const std::string text = makeTranscript();
    return text;
}

void BM_LoadWordNetTables(benchmark::State& state) {
    for (auto _ : state) {
        const WordNetLemmatizer lemmatizer(WordNetLemmatizer::defaultFolder());
        if (!lemmatizer.hasData()) state.SkipWithError("no WordNet data (wordnet-base)");
        benchmark::DoNotOptimize(&lemmatizer);
    }
}
BENCHMARK(BM_LoadWordNetTables)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildTranscript(benchmark::State& state) {
    const std::string& text = transcript();
    // Load the shared tables before timing, as any build after the first finds them.
    (void)WordNetLemmatizer::shared().lemma("went");
    HistoryWordStats stats;
    for (auto _ : state) {
        stats = HistoryWordStats::build(text, std::nullopt, 7200.0);
        benchmark::DoNotOptimize(stats.tokenCount);
    }
    state.counters["tokens"] = stats.tokenCount;
    state.counters["uniqueTokens"] = stats.uniqueTokenCount;
    state.counters["lemmas"] = stats.vocabularyCount;
    if (stats.languageCode != "en" || stats.tokenCount < 15000) state.SkipWithError("unexpected statistics");
}
BENCHMARK(BM_BuildTranscript)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadVocabulary(benchmark::State& state) {
    TemporaryFolder folder;
    nlohmann::json mastered = nlohmann::json::array();
    nlohmann::json favorites = nlohmann::json::array();
    const std::vector<std::string> words = scowlWords();
    // Distinct words, so none is dropped as a repeat.
    for (std::size_t i = 0; i < 10000; ++i) mastered.push_back(words[i % words.size()] + std::to_string(i));
    for (std::size_t i = 0; i < 2000; ++i) favorites.push_back("fav" + words[i * 7 % words.size()] + std::to_string(i));
    const nlohmann::json payload = {{"masteredWords", mastered}, {"favoriteWords", favorites}};
    std::ofstream(folder / "Vocabulary.json") << payload.dump(2);
    const auto core = readWholeFile(std::filesystem::path(LUMENVALE_SOURCE_DIR) / "Resources/Vocabulary/core-5000.txt",
                                    1u << 20);
    if (!core) state.SkipWithError("no core list");
    const VocabularyStore::Options options{folder / "Vocabulary.json", folder / "HistoryWordFavorites.json",
                                           [&](const std::string& path) -> std::optional<std::string> {
                                               if (path == "Vocabulary/core-5000.txt") return core;
                                               return std::nullopt;
                                           }};
    for (auto _ : state) {
        VocabularyStore store(options);
        if (store.masteredWords.get().size() != 10000 || store.coreWords.get().size() != 5000) {
            state.SkipWithError("unexpected lists");
        }
    }
}
BENCHMARK(BM_LoadVocabulary)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lumenvale
