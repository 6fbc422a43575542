// Makes the vocabulary store's core word list from the SCOWL word lists and WordNet (Resources/Vocabulary/README.md).
// The build runs it, so the list always matches the installed packages.
//
//   MakeCoreWordList [--scowl DIR] [--output FILE]
//
// Writes the list to FILE (replaced whole, so an interrupted build leaves no half list) or to standard output.
// WordNet is read from $WNSEARCHDIR or /usr/share/wordnet; SCOWL from /usr/share/dict/scowl.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Runtime/Files/AtomicWrite.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Platform/Language/WordNetLemmatizer.hpp"

namespace {

using lumenvale::WordNetLemmatizer;

constexpr std::size_t kListSize = 5000;

bool isPlainWord(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The a–z words of SCOWL's English and American lists of one size.
std::vector<std::string> scowlWords(const std::filesystem::path& folder, int size) {
    std::vector<std::string> words;
    for (const char* list : {"english-words.", "american-words."}) {
        const auto path = folder / (list + std::to_string(size));
        const auto bytes = lumenvale::readWholeFile(path, 64u << 20);
        if (!bytes) {
            std::cerr << "cannot read " << path << "\n";
            std::exit(2);
        }
        std::size_t start = 0;
        while (start < bytes->size()) {
            std::size_t end = bytes->find('\n', start);
            if (end == std::string::npos) end = bytes->size();
            std::string word = bytes->substr(start, end - start);
            if (!word.empty() && word.back() == '\r') word.pop_back();
            if (isPlainWord(word)) words.push_back(std::move(word));
            start = end + 1;
        }
    }
    return words;
}

// The lemmas of `words` that WordNet or the closed-class table knows and that are their own lemma (the panel
// compares lemmas with the list, so any other entry could never match).
std::set<std::string> lemmasOf(const WordNetLemmatizer& lemmatizer, const std::vector<std::string>& words) {
    std::set<std::string> lemmas;
    for (const auto& word : words) {
        const auto lemma = lemmatizer.lemma(word);
        if (!lemma || !isPlainWord(*lemma) || !lemmatizer.knows(*lemma)) continue;
        if (lemmatizer.lemma(*lemma) != *lemma) continue;
        lemmas.insert(*lemma);
    }
    return lemmas;
}

std::string makeList(const std::filesystem::path& scowl) {
    const auto shared = WordNetLemmatizer::shared();
    const WordNetLemmatizer& lemmatizer = *shared;
    if (!lemmatizer.hasData()) {
        std::cerr << "no WordNet data in " << WordNetLemmatizer::defaultFolder() << "\n";
        std::exit(2);
    }
    const std::set<std::string> common = lemmasOf(lemmatizer, scowlWords(scowl, 10));
    std::vector<std::string> list(common.begin(), common.end());  // alphabetical

    std::vector<std::string> next;
    for (const auto& lemma : lemmasOf(lemmatizer, scowlWords(scowl, 20))) {
        if (!common.contains(lemma)) next.push_back(lemma);
    }
    std::sort(next.begin(), next.end(), [&](const std::string& a, const std::string& b) {
        const auto countsA = lemmatizer.counts(a);
        const auto countsB = lemmatizer.counts(b);
        if (countsA.tagged != countsB.tagged) return countsA.tagged > countsB.tagged;
        if (countsA.senses != countsB.senses) return countsA.senses > countsB.senses;
        return a < b;
    });
    list.insert(list.end(), next.begin(), next.end());
    if (list.size() > kListSize) list.resize(kListSize);

    std::string text;
    for (const auto& word : list) {
        text += word;
        text += '\n';
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path scowl = "/usr/share/dict/scowl";
    std::optional<std::filesystem::path> output;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--scowl" && i + 1 < argc) {
            scowl = argv[++i];
        } else if (argument == "--output" && i + 1 < argc) {
            output = argv[++i];
        } else {
            std::cerr << "usage: " << argv[0] << " [--scowl DIR] [--output FILE]\n";
            return 2;
        }
    }
    const std::string list = makeList(scowl);
    if (!output) {
        std::fwrite(list.data(), 1, list.size(), stdout);
        return 0;
    }
    std::error_code error;
    std::filesystem::create_directories(output->parent_path(), error);
    if (const auto failure = lumenvale::atomicWrite(*output, list, lumenvale::AtomicFile::Durability::unflushed)) {
        std::cerr << "cannot write " << *output << ": " << failure->message << "\n";
        return 1;
    }
    return 0;
}
