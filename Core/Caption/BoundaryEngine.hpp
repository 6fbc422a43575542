#pragma once
#include <string_view>

#include "Core/Caption/BoundaryContext.hpp"
#include "Core/Caption/BoundaryDecision.hpp"

namespace lumenvale {

// Finds sentence boundaries in recogniser hypotheses and says which sentences have settled.
class BoundaryEngine {
public:
    virtual ~BoundaryEngine() = default;

    // Forgets the utterance in progress.
    virtual void reset() = 0;
    // One partial hypothesis, already trimmed; `now` is the caller's clock in seconds.
    virtual BoundaryDecision ingestPartial(std::string_view text, const BoundaryContext& context, double now) = 0;
    // One final result, already trimmed.
    virtual BoundaryDecision ingestFinal(std::string_view text, const BoundaryContext& context) = 0;
};

}  // namespace lumenvale
