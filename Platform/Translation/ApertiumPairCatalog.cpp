/*
 * Maps two language identifiers to a row of a fixed table. pair reduces each identifier to a
 * language and a region through parse, then returns the first row that fits. The region of the
 * source plays no part; that of the target matters only to rows that name one.
 */
#include "Platform/Translation/ApertiumPairCatalog.hpp"

#include <array>

namespace lumenvale {
namespace ApertiumPairCatalog {
namespace {

struct Row {
    std::string_view source;  // primary language subtag, lower case
    std::string_view target;
    std::string_view targetRegion;  // empty: any region
    Pair pair;
};

// Rows with a region come before the row that accepts any region of the same language.
constexpr std::array<Row, 11> rows{{
    {"en", "es", "", {"eng-spa", "apertium-eng-spa"}},
    {"es", "en", "", {"spa-eng", "apertium-eng-spa"}},
    {"fr", "es", "", {"fr-es", "apertium-fr-es"}},
    {"es", "fr", "", {"es-fr", "apertium-fr-es"}},
    {"es", "it", "", {"spa-ita", "apertium-spa-ita"}},
    {"it", "es", "", {"ita-spa", "apertium-spa-ita"}},
    {"es", "pt", "BR", {"es-pt_BR", "apertium-es-pt"}},
    {"es", "pt", "", {"es-pt", "apertium-es-pt"}},
    {"pt", "es", "", {"pt-es", "apertium-es-pt"}},
    {"ru", "uk", "", {"rus-ukr", "apertium-rus-ukr"}},
    {"uk", "ru", "", {"ukr-rus", "apertium-rus-ukr"}},
}};

struct Language {
    std::string language;
    std::string region;
};

// "pt-BR" → {pt, BR}; "zh-Hans" → {zh, ""}; "en_US" → {en, US}. Letter case is normalised the BCP 47 way.
Language parse(std::string_view identifier) {
    Language out;
    size_t index = 0;
    size_t start = 0;
    // An identifier without a separator gives one piece: for "en", start moves to 3, past the size
    // of 2, and the loop ends.
    while (start <= identifier.size()) {
        auto end = identifier.find_first_of("-_", start);
        if (end == std::string_view::npos) end = identifier.size();
        const auto piece = identifier.substr(start, end - start);
        if (index == 0) {
            for (char c : piece) out.language += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        } else if (piece.size() == 2) {
            // The first two-character piece after the language is taken as the region and ends the
            // search. Longer pieces are skipped, so "zh-Hans-CN" still yields CN.
            for (char c : piece) out.region += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            break;
        }
        ++index;
        start = end + 1;
    }
    return out;
}

}  // namespace

std::optional<Pair> pair(std::string_view sourceIdentifier, std::string_view targetIdentifier) {
    const auto source = parse(sourceIdentifier);
    const auto target = parse(targetIdentifier);
    // Variants of one language, such as "pt-BR" and "pt-PT", have no pair between them.
    if (source.language == target.language) return std::nullopt;
    for (const auto& row : rows) {
        if (row.source != source.language || row.target != target.language) continue;
        // Spanish to "pt-BR" stops at the BR row and gets es-pt_BR; "pt-PT" or plain "pt" passes
        // over it and gets es-pt from the next.
        if (!row.targetRegion.empty() && row.targetRegion != target.region) continue;
        // The views in the returned copy point at string literals, so they stay valid for the
        // whole run of the program.
        return row.pair;
    }
    return std::nullopt;
}

}  // namespace ApertiumPairCatalog
}  // namespace lumenvale
