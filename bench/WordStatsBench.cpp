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

#include "App/History/WordStats/HistoryWordStats.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Platform/Language/WordNetLemmatizer.hpp"
#include "Tests/Support/TemporaryFolder.hpp"
#include "bench/Support/TwoHourTranscript.hpp"

namespace lumenvale {
namespace {

void BM_LoadWordNetTables(benchmark::State& state) {
    for (auto _ : state) {
        const WordNetLemmatizer lemmatizer(WordNetLemmatizer::defaultFolder());
        if (!lemmatizer.hasData()) state.SkipWithError("no WordNet data (wordnet-base)");
        benchmark::DoNotOptimize(&lemmatizer);
    }
}
BENCHMARK(BM_LoadWordNetTables)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildTranscript(benchmark::State& state) {
    const std::string& text = bench::twoHourTranscript();
    // Load the shared tables before timing, as any build after the first finds them.
    (void)WordNetLemmatizer::shared()->lemma("went");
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
    const std::vector<std::string> words = bench::scowlWords();
    // Distinct words, so none is dropped as a repeat.
    for (std::size_t i = 0; i < 10000; ++i) mastered.push_back(words[i % words.size()] + std::to_string(i));
    for (std::size_t i = 0; i < 2000; ++i) favorites.push_back("fav" + words[i * 7 % words.size()] + std::to_string(i));
    const nlohmann::json payload = {{"masteredWords", mastered}, {"favoriteWords", favorites}};
    std::ofstream(folder / "Vocabulary.json") << payload.dump(2);
    const auto core = readWholeFile(std::filesystem::path(LUMENVALE_CORE_WORD_LIST),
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
