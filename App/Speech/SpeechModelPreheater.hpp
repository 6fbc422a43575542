#pragma once
#include <functional>
#include <set>
#include <string>

#include "App/Preferences/SpeechAnalyzerPreheater.hpp"
#include "App/Speech/SpeechAnalyzerAssetStore.hpp"
#include "Core/Runtime/Executors/SequenceChecker.hpp"

namespace lumenvale {

// Hands the locale of the selected recognition option to the asset store, at most once per locale for the life
// of the preheater (one per process in the application). Main executor only, the store's (checked in debug builds).
class SpeechModelPreheater final : public SpeechAnalyzerPreheater {
public:
    // `selectedOptionID` reads the current setting; it is a function so the settings store can hold the preheater.
    SpeechModelPreheater(std::function<std::string()> selectedOptionID, SpeechAnalyzerAssetStore& store);

    void preheatSelectedOptionIfNeeded() override;

private:
    std::function<std::string()> selectedOptionID_;
    SpeechAnalyzerAssetStore& store_;
    SequenceChecker sequence_{store_.mainExecutor()};
    std::set<std::string> preheatedLocales_;
};

}  // namespace lumenvale
