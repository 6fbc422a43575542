#pragma once
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumenvale {

// English lemmas from the WordNet database files (index.*, *.exc) read directly, in the way of WordNet's morphy.
//
// A closed-class table answers first (forms of be, have and do; pronouns, modals and function words). Otherwise the
// candidates are the word itself, its exception-list bases and the bases its inflectional suffixes give, each only
// when it is a lemma of that part of speech's index; the candidate tagged most often in the SemCor concordance
// (tagsense_cnt) wins, ties going to noun, verb, adjective, adverb, then to the lower text.
//
// Loaded once in the constructor, then read-only: thread-safe. The shared tables (~8 MB) are loaded on first use and
// can be let go while the program idles; whoever holds them keeps them.
class WordNetLemmatizer {
public:
    // $WNSEARCHDIR when set, else /usr/share/wordnet.
    static std::filesystem::path defaultFolder();
    // Loaded from defaultFolder() on first use, and again after releaseShared().
    static std::shared_ptr<const WordNetLemmatizer> shared();
    // Drops the program's own hold on the shared tables: they go once no tagger holds them. Any thread.
    static void releaseShared();

    // Without the index files there are no lemmas (the closed-class table still answers); that is logged once.
    explicit WordNetLemmatizer(const std::filesystem::path& folder);

    bool hasData() const { return hasData_; }

    // The lemma of a word (its ASCII capitals folded), or nothing when neither the table nor WordNet knows one.
    std::optional<std::string> lemma(std::string_view word) const;

    // Whether the closed-class table or an index lists `lemma`.
    bool knows(std::string_view lemma) const;

    // SemCor-tagged senses and senses of `lemma`, summed over its parts of speech (0 when WordNet lacks it).
    struct Counts {
        int tagged = 0;
        int senses = 0;
    };
    Counts counts(std::string_view lemma) const;

private:
    static constexpr int kPartsOfSpeech = 4;  // noun, verb, adjective, adverb: the tie order

    struct IndexEntry {
        std::array<int, kPartsOfSpeech> tagged{-1, -1, -1, -1};  // -1: not a lemma of that part of speech
        std::array<int, kPartsOfSpeech> senses{0, 0, 0, 0};
    };

    void loadIndex(const std::filesystem::path& file, int partOfSpeech);
    void loadExceptions(const std::filesystem::path& file, int partOfSpeech);
    const IndexEntry* entry(std::string_view lemma) const;

    std::unordered_map<std::string, IndexEntry> index_;
    std::array<std::unordered_map<std::string, std::vector<std::string>>, kPartsOfSpeech> exceptions_;
    bool hasData_ = false;
};

}  // namespace lumenvale
