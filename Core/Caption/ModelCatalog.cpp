/*
 * Holds the fixed list of English variants and answers lookups by id. The lookups scan the one
 * list that recognitionOptions() builds, so an entry added there is found by all of them. Callers
 * holding an id from elsewhere can pass it through normalizedRecognitionOptionID() first and then
 * look it up.
 */
#include "Core/Caption/ModelCatalog.hpp"

namespace lumenvale::ModelCatalog {

namespace {

// The locale goes both to the option and to its engine, which keeps the two in agreement.
RecognitionOption makeOption(const char* id, const char* title, const char* flag, const char* locale) {
    return RecognitionOption{id, title, flag, locale, RecognitionEngine::pocketSphinx(locale),
                             std::string(groupEnglish)};
}

}  // namespace

const std::vector<RecognitionOption>& recognitionOptions() {
    // Built on the first call and kept until exit, so references to it stay valid and concurrent
    // first calls are synchronised by the language.
    static const std::vector<RecognitionOption> options = {
        makeOption("apple-analyzer-en", "English (American)", "\U0001F1FA\U0001F1F8", "en-US"),
        makeOption("apple-analyzer-en-gb", "English (British)", "\U0001F1EC\U0001F1E7", "en-GB"),
        makeOption("apple-analyzer-en-au", "English (Australian)", "\U0001F1E6\U0001F1FA", "en-AU"),
        makeOption("apple-analyzer-en-ca", "English (Canadian)", "\U0001F1E8\U0001F1E6", "en-CA"),
        makeOption("apple-analyzer-en-in", "English (Indian)", "\U0001F1EE\U0001F1F3", "en-IN"),
        makeOption("apple-analyzer-en-ie", "English (Irish)", "\U0001F1EE\U0001F1EA", "en-IE"),
        makeOption("apple-analyzer-en-nz", "English (New Zealand)", "\U0001F1F3\U0001F1FF", "en-NZ"),
        makeOption("apple-analyzer-en-za", "English (South African)", "\U0001F1FF\U0001F1E6", "en-ZA"),
    };
    return options;
}

const std::vector<RecognitionOption>& visibleRecognitionOptions() { return recognitionOptions(); }

std::optional<RecognitionOption> recognitionOption(std::string_view id) {
    for (const auto& option : recognitionOptions()) {
        if (option.id == id) return option;
    }
    return std::nullopt;
}

std::string normalizedRecognitionOptionID(std::string_view id) {
    if (recognitionOption(id)) return std::string(id);
    // The default id must stay in the list above, or the id returned here would itself fail a
    // lookup.
    return std::string(defaultRecognitionOptionID);
}

}  // namespace lumenvale::ModelCatalog
