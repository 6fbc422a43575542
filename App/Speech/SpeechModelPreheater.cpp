/*
 * Resolves the currently selected recognition option and has the asset store preheat its locale,
 * skipping an unknown option and any locale already handed over.
 */
#include "App/Speech/SpeechModelPreheater.hpp"

#include "Core/Caption/ModelCatalog.hpp"

namespace lumenvale {

SpeechModelPreheater::SpeechModelPreheater(std::function<std::string()> selectedOptionID,
                                           SpeechAnalyzerAssetStore& store)
    : selectedOptionID_(std::move(selectedOptionID)), store_(store) {}

void SpeechModelPreheater::preheatSelectedOptionIfNeeded() {
    sequence_.check();
    // The setting is read afresh on each call, so switching to an option with another locale
    // preheats that one too.
    const auto option = ModelCatalog::recognitionOption(selectedOptionID_ ? selectedOptionID_() : std::string());
    if (!option) return;
    const std::string& locale = option->engine.localeIdentifier;
    // Once per locale, whatever became of that preparation.
    if (!preheatedLocales_.insert(locale).second) return;
    store_.preheat(locale);
}

}  // namespace lumenvale
