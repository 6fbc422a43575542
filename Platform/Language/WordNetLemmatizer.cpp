/*
 * Finds the base form of an English word from a fixed list of function words and WordNet's index
 * and exception files. The constructor loads the files into one table of counts per word and one
 * exception table per part of speech. lemma() then gathers candidates from the word itself, the
 * exceptions and the ending rules, and keeps the indexed one with the highest tagged count.
 * shared() loads one instance on first use and hands it out until releaseShared() lets go of it.
 */
#include "Platform/Language/WordNetLemmatizer.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"

namespace lumenvale {

namespace {

// index.noun, the largest file, is about 5 MB.
constexpr std::uint64_t kMaximumFileSize = 64u << 20;

// The position is the part number used throughout: it selects the files, the exception table, the
// suffix rules and the slots of an index entry. The order also breaks ties in lemma(), nouns
// first.
constexpr std::array<std::string_view, 4> kPartNames{"noun", "verb", "adj", "adv"};

// Words whose lemma a dictionary gives without WordNet, which leaves most of them out or files them under a
// homograph ("as" under "a", "us" under "u", "was" under "wa"). Every word not listed under be, have or do is its
// own lemma.
const std::unordered_map<std::string_view, std::string_view>& closedClass() {
    static const auto table = [] {
        // Keys and values are views of string literals, so they stay valid for the whole run.
        std::unordered_map<std::string_view, std::string_view> words;
        for (std::string_view form : {"be", "am", "is", "are", "was", "were", "been", "being"}) words[form] = "be";
        for (std::string_view form : {"have", "has", "had", "having"}) words[form] = "have";
        for (std::string_view form : {"do", "does", "did", "done", "doing"}) words[form] = "do";
        for (std::string_view word :
             {// pronouns and pronominal determiners
              "i", "me", "my", "mine", "myself", "you", "your", "yours", "yourself", "yourselves", "he", "him", "his",
              "himself", "she", "her", "hers", "herself", "it", "its", "itself", "we", "us", "our", "ours",
              "ourselves", "they", "them", "their", "theirs", "themselves", "who", "whom", "whose", "which", "what",
              "whoever", "whatever", "whichever", "this", "that", "these", "those",
              // modals
              "can", "could", "may", "might", "must", "shall", "should", "will", "would", "ought",
              // articles, conjunctions, prepositions and other function words
              "a", "an", "the", "and", "or", "but", "nor", "if", "whether", "because", "although", "though", "unless",
              "while", "since", "than", "as", "so", "of", "to", "in", "on", "at", "by", "for", "with", "without",
              "from", "into", "onto", "upon", "about", "above", "across", "after", "against", "along", "among",
              "around", "before", "behind", "below", "beneath", "beside", "between", "beyond", "despite", "during",
              "except", "inside", "near", "outside", "over", "past", "through", "throughout", "toward", "towards",
              "under", "underneath", "until", "till", "via", "within", "not", "no", "yes", "there", "here", "where",
              "when", "why", "how", "very", "too", "also", "just", "only", "any", "some", "every", "each", "either",
              "neither", "both", "all", "such", "other", "another"}) {
            words[word] = word;
        }
        return words;
    }();
    return table;
}

// Morphy's inflectional endings per part of speech: (ending, replacement).
using SuffixRule = std::pair<std::string_view, std::string_view>;
// Each rule whose ending matches is tried, so an ending may be listed twice with different
// replacements. Adverbs have no rules and rely on the index and the exceptions.
const std::array<std::vector<SuffixRule>, 4> kSuffixRules{{
    {{"s", ""}, {"ses", "s"}, {"xes", "x"}, {"zes", "z"}, {"ches", "ch"}, {"shes", "sh"}, {"men", "man"}, {"ies", "y"}},
    {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""}, {"ing", "e"}, {"ing", ""}},
    {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}},
    {},
}};

// The whole field has to be a number: "12" passes, while "12x" and an empty field fail.
bool parseInt(std::string_view text, int& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Splits a line at single spaces, dropping empty fields.
std::vector<std::string_view> fields(std::string_view line) {
    // The pieces are views into the line; callers copy what they keep.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        if (end > start) out.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Visits empty lines too, and a last line without a newline. A trailing carriage return is cut
// off, so it cannot stick to the last field.
template <class Visit>
void forEachLine(std::string_view bytes, Visit visit) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line);
        start = end + 1;
    }
}

}  // namespace

std::filesystem::path WordNetLemmatizer::defaultFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* override = std::getenv("WNSEARCHDIR"); override != nullptr && *override != '\0') return override;
    return "/usr/share/wordnet";
}

namespace {

struct SharedTables {
    std::mutex lock;
    std::shared_ptr<const WordNetLemmatizer> tables;
};

SharedTables& sharedTables() {
    static SharedTables shared;
    return shared;
}

}  // namespace

// Loading happens under the lock, so threads that ask at the same time wait for one load and share
// its result.
std::shared_ptr<const WordNetLemmatizer> WordNetLemmatizer::shared() {
    SharedTables& shared = sharedTables();
    std::lock_guard hold(shared.lock);
    if (!shared.tables) shared.tables = std::make_shared<const WordNetLemmatizer>(defaultFolder());
    return shared.tables;
}

// Tables still held elsewhere live on until their last holder lets go; the next shared() loads a
// new set.
void WordNetLemmatizer::releaseShared() {
    std::shared_ptr<const WordNetLemmatizer> released;
    {
        SharedTables& shared = sharedTables();
        std::lock_guard hold(shared.lock);
        released = std::move(shared.tables);
    }
    // Freed here, outside the lock, when nobody else holds them.
}

WordNetLemmatizer::WordNetLemmatizer(const std::filesystem::path& folder) {
    for (int part = 0; part < kPartsOfSpeech; ++part) {
        loadIndex(folder / ("index." + std::string(kPartNames[part])), part);
        loadExceptions(folder / (std::string(kPartNames[part]) + ".exc"), part);
    }
    // Only the index counts here. Exceptions alone are of no use, since a candidate has to be in
    // the index to be accepted.
    hasData_ = !index_.empty();
    if (!hasData_) {
        LumenvaleLog::app().notice([&] {
            return "WordNet index files not found in " + folder.string() + "; English words get no lemmas";
        });
    }
}

void WordNetLemmatizer::loadIndex(const std::filesystem::path& file, int partOfSpeech) {
    const auto bytes = readWholeFile(file, kMaximumFileSize);
    // A file that cannot be read adds nothing, and the other parts still load.
    if (!bytes) return;
    forEachLine(*bytes, [&](std::string_view line) {
        // The licence header lines start with spaces.
        if (line.empty() || line.front() == ' ') return;
        // lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt synset_offset...
        const auto parts = fields(line);
        int pointers = 0;
        if (parts.size() < 6 || !parseInt(parts[3], pointers) || pointers < 0) return;
        // The pointer symbols vary in number, so the counts behind them have to be located. With
        // p_cnt 2, fields 4 and 5 are symbols, the sense count is field 6 and the tagged count
        // field 7, and the line needs at least 8 fields.
        const std::size_t sensesAt = 4 + static_cast<std::size_t>(pointers);
        int senses = 0;
        int tagged = 0;
        if (parts.size() < sensesAt + 2 || !parseInt(parts[sensesAt], senses) ||
            !parseInt(parts[sensesAt + 1], tagged)) {
            return;
        }
        // Collocations are written with underscores; a single word never has one.
        if (parts[0].find('_') != std::string_view::npos) return;
        // A word found in several index files shares one entry, with a slot for each part.
        IndexEntry& entry = index_[std::string(parts[0])];
        entry.tagged[partOfSpeech] = tagged;
        entry.senses[partOfSpeech] = senses;
    });
}

void WordNetLemmatizer::loadExceptions(const std::filesystem::path& file, int partOfSpeech) {
    const auto bytes = readWholeFile(file, kMaximumFileSize);
    if (!bytes) return;
    forEachLine(*bytes, [&](std::string_view line) {
        const auto parts = fields(line);
        if (parts.size() < 2) return;
        // The first field is the inflected form and the rest are its bases. A form that appears
        // again adds to its list instead of replacing it.
        auto& bases = exceptions_[partOfSpeech][std::string(parts[0])];
        for (std::size_t i = 1; i < parts.size(); ++i) bases.emplace_back(parts[i]);
    });
}

const WordNetLemmatizer::IndexEntry* WordNetLemmatizer::entry(std::string_view lemma) const {
    const auto found = index_.find(std::string(lemma));
    return found == index_.end() ? nullptr : &found->second;
}

// Gives nothing for an empty word or one without an indexed candidate. The function words come
// first and work even when no WordNet files were loaded.
std::optional<std::string> WordNetLemmatizer::lemma(std::string_view written) const {
    if (written.empty()) return std::nullopt;
    std::string text(written);
    // Folds ASCII letters only; the bytes of other UTF-8 characters stay as written.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (const auto found = closedClass().find(text); found != closedClass().end()) {
        return std::string(found->second);
    }
    if (!hasData_) return std::nullopt;

    struct Best {
        std::string text;
        int tagged = -1;
        int part = kPartsOfSpeech;
    };
    std::optional<Best> best;
    // Ranks by tagged count, then by the earlier part, then alphabetically, so the result does not
    // depend on the order in which candidates are tried.
    const auto consider = [&](std::string_view candidate, int part) {
        const IndexEntry* found = entry(candidate);
        // A negative count marks a word that the index lacks for this part; 0 is still a valid
        // entry.
        if (found == nullptr || found->tagged[part] < 0) return;
        const int tagged = found->tagged[part];
        const bool better = !best || tagged > best->tagged ||
                            (tagged == best->tagged && (part < best->part || (part == best->part && candidate < best->text)));
        if (better) best = Best{std::string(candidate), tagged, part};
    };

    for (int part = 0; part < kPartsOfSpeech; ++part) {
        // The word may already be a base form, so it competes with whatever is derived from it.
        consider(text, part);
        if (const auto found = exceptions_[part].find(text); found != exceptions_[part].end()) {
            for (const auto& base : found->second) consider(base, part);
        }
        for (const auto& [ending, replacement] : kSuffixRules[part]) {
            // At least one character must remain before the ending, so "men" is not turned into
            // "man" here.
            if (text.size() <= ending.size() || !text.ends_with(ending)) continue;
            // For the verb "hoping", the two "ing" rules give "hope" and "hop"; both are
            // considered and the higher tagged count wins. For the noun "boxes", the rules give
            // "boxe" and "box", and a form missing from the index drops out.
            std::string base = text.substr(0, text.size() - ending.size());
            base += replacement;
            consider(base, part);
        }
    }
    if (!best) return std::nullopt;
    return std::move(best->text);
}

// Expects lower case, as nothing is folded here. The function words are compared by base, not by
// form: "be" matches there, while "was" would have to be in the index.
bool WordNetLemmatizer::knows(std::string_view lemma) const {
    for (const auto& [form, base] : closedClass()) {
        if (base == lemma) return true;
    }
    return entry(lemma) != nullptr;
}

// Sums over the parts of speech. Function words get no special treatment, and a word outside the
// index keeps the default counts.
WordNetLemmatizer::Counts WordNetLemmatizer::counts(std::string_view lemma) const {
    Counts counts;
    const IndexEntry* found = entry(lemma);
    if (found == nullptr) return counts;
    for (int part = 0; part < kPartsOfSpeech; ++part) {
        // Skipped because the negative marker would otherwise be subtracted from the sum.
        if (found->tagged[part] < 0) continue;
        counts.tagged += found->tagged[part];
        counts.senses += found->senses[part];
    }
    return counts;
}

}  // namespace lumenvale
