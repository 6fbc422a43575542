#pragma once
#include <string>
#include <utility>

namespace lumenvale {

// Which language pair the preparation message on the translation status line belongs to: only that pair's
// completion takes it away again.
struct TranslationPreparationDisplayState {
    bool isPreparing = false;
    std::string source;  // set while preparing
    std::string target;  // set while preparing

    static TranslationPreparationDisplayState idle() { return {}; }
    static TranslationPreparationDisplayState preparing(std::string source, std::string target) {
        return {true, std::move(source), std::move(target)};
    }
    bool isPreparingPair(const std::string& pairSource, const std::string& pairTarget) const {
        return isPreparing && source == pairSource && target == pairTarget;
    }

    friend bool operator==(const TranslationPreparationDisplayState&, const TranslationPreparationDisplayState&) = default;
};

}  // namespace lumenvale
