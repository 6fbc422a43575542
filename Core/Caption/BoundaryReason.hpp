#pragma once
#include <string>
#include <string_view>

namespace lumenvale {

// Why the boundary engine cut a piece. `diagnosticValue()` is the text form that logs and probes read.
class BoundaryReason {
public:
    enum class Kind { punctuation, clausePunctuation, pause, maxWords, maxCharacters, engineFinal, localAgreement };

    static BoundaryReason punctuation(std::string mark);        // a piece ends with a sentence mark
    static BoundaryReason clausePunctuation(std::string mark);  // a piece ends with a clause mark
    static BoundaryReason pause(double seconds);
    static BoundaryReason maxWords(int cap);                    // the cap from the context, not the piece's length
    static BoundaryReason maxCharacters(int cap);
    static BoundaryReason engineFinal();                        // a final result settled at least one sentence
    static BoundaryReason localAgreement();                     // a partial froze at least one sentence

    Kind kind() const { return kind_; }
    const std::string& mark() const { return mark_; }  // punctuation and clausePunctuation: one character
    double seconds() const { return seconds_; }        // pause
    int cap() const { return cap_; }                   // maxWords and maxCharacters

    // "punctuation:?", "clausePunctuation:,", "pause:1.0", "maxWords:28", "maxCharacters:48", "engineFinal",
    // "localAgreement".
    std::string diagnosticValue() const;

    // Same case and payload; marks are compared by canonical equivalence.
    friend bool operator==(const BoundaryReason& lhs, const BoundaryReason& rhs);

private:
    explicit BoundaryReason(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::string mark_;
    double seconds_ = 0;
    int cap_ = 0;
};

}  // namespace lumenvale
