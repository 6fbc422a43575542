#pragma once
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Core/Caption/ASRWordTiming.hpp"
#include "Core/Caption/EndpointReason.hpp"

namespace lumenvale {

// One recogniser event: a revisable partial hypothesis or the final result of an utterance.
struct ASREvent {
    struct Partial {
        std::string text;  // the whole utterance so far, not a delta
        int revision = 0;
        double timestamp = 0;
        friend bool operator==(const Partial&, const Partial&) = default;
    };
    struct Final {
        std::string text;
        double start = 0;
        double end = 0;
        EndpointReason reason = EndpointReason::engineFinal;
        // Absent differs from empty: an absent list never equals a present one.
        std::optional<std::vector<ASRWordTiming>> words;
        friend bool operator==(const Final&, const Final&) = default;
    };

    std::variant<Partial, Final> value;

    static ASREvent partial(std::string text, int revision, double timestamp) {
        return ASREvent{Partial{std::move(text), revision, timestamp}};
    }
    static ASREvent final(std::string text, double start, double end, EndpointReason reason,
                          std::optional<std::vector<ASRWordTiming>> words = std::nullopt) {
        return ASREvent{Final{std::move(text), start, end, reason, std::move(words)}};
    }

    bool isPartial() const { return std::holds_alternative<Partial>(value); }
    bool isFinal() const { return std::holds_alternative<Final>(value); }
    const Partial* asPartial() const { return std::get_if<Partial>(&value); }
    const Final* asFinal() const { return std::get_if<Final>(&value); }

    friend bool operator==(const ASREvent&, const ASREvent&) = default;
};

}  // namespace lumenvale
