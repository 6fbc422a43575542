#pragma once
#include <string>

namespace lumenvale {

// One shown-versus-final comparison at an engine final: how many normalised words of the shown live text the
// final dropped, added and kept. dropped + common = words shown; added + common = words of the final.
struct CorrectionObservation {
    double t = 0;  // the caption core's clock at the final
    std::string shownText;
    std::string finalText;
    int droppedWords = 0;
    int addedWords = 0;
    int commonWords = 0;

    friend bool operator==(const CorrectionObservation&, const CorrectionObservation&) = default;
};

}  // namespace lumenvale
