#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Caption/BoundaryEngine.hpp"
#include "Core/Caption/SentencePipeline.hpp"

namespace lumenvale {

// The boundary engine that works on the hypothesis text and the caller's clock alone: the sentence segmenter
// cuts, the sentence pipeline's freeze rule settles. Not thread-safe; one owner drives it.
class HeuristicBoundaryEngine final : public BoundaryEngine {
public:
    explicit HeuristicBoundaryEngine(double freezeStableSeconds = 0.6);

    void reset() override;
    BoundaryDecision ingestPartial(std::string_view text, const BoundaryContext& context, double now) override;
    BoundaryDecision ingestFinal(std::string_view text, const BoundaryContext& context) override;

    SentencePipeline& pipeline() { return pipeline_; }
    const SentencePipeline& pipeline() const { return pipeline_; }

    // The piece's last character that is not a closing quote or bracket, after trimming; none when the piece
    // is empty or all closers.
    static std::optional<std::string> boundaryTerminal(std::string_view piece);

private:
    std::vector<std::string> softPieces(std::string_view text, const BoundaryContext& context,
                                        const std::vector<std::string>& excluding) const;
    static std::vector<BoundaryReason> boundaryReasons(const std::vector<std::string>& pieces, bool clauseLevel,
                                                       int maxUnpunctuatedWords, BoundaryUnit unit);

    SentencePipeline pipeline_;
};

}  // namespace lumenvale
