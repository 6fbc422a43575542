/*
 * Maps each pronunciation source to the text it is saved under and to its localized title. Parsing
 * goes the other way by comparing the text of each listed source, so no second table has to be
 * kept in step.
 */
#include "App/Words/VocabularyPronunciationSource.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

// VocabularyPreferences stores these texts, so changing one sends users who saved it back to the
// default source.
std::string_view toString(VocabularyPronunciationSource source) {
    switch (source) {
        case VocabularyPronunciationSource::youdaoUS: return "youdaoUS";
        case VocabularyPronunciationSource::youdaoUK: return "youdaoUK";
        case VocabularyPronunciationSource::cambridgeUS: return "cambridgeUS";
        case VocabularyPronunciationSource::cambridgeUK: return "cambridgeUK";
        case VocabularyPronunciationSource::collinsUS: return "collinsUS";
        case VocabularyPronunciationSource::collinsUK: return "collinsUK";
        case VocabularyPronunciationSource::oxfordUS: return "oxfordUS";
        case VocabularyPronunciationSource::oxfordUK: return "oxfordUK";
    }
    // Only a value outside the enumerators gets here; it is given the text of the default source.
    return "youdaoUS";
}

// Letter case counts: "youdaoUK" parses, "youdaouk" does not. A source has to be in
// allVocabularyPronunciationSources to be read back.
std::optional<VocabularyPronunciationSource> vocabularyPronunciationSourceFromString(std::string_view text) {
    for (const auto source : allVocabularyPronunciationSources) {
        if (toString(source) == text) return source;
    }
    return std::nullopt;
}

std::string title(VocabularyPronunciationSource source) {
    switch (source) {
        case VocabularyPronunciationSource::youdaoUS: return localized("有道美音");
        case VocabularyPronunciationSource::youdaoUK: return localized("有道英音");
        case VocabularyPronunciationSource::cambridgeUS: return localized("剑桥美音");
        case VocabularyPronunciationSource::cambridgeUK: return localized("剑桥英音");
        case VocabularyPronunciationSource::collinsUS: return localized("柯林斯美音");
        case VocabularyPronunciationSource::collinsUK: return localized("柯林斯英音");
        case VocabularyPronunciationSource::oxfordUS: return localized("牛津美音");
        case VocabularyPronunciationSource::oxfordUK: return localized("牛津英音");
    }
    return {};
}

}  // namespace lumenvale
