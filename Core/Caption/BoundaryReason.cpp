/*
 * Builds the reasons for a cut and turns them into text for diagnostics. Each factory fills only
 * the payload its kind uses, and both diagnosticValue() and the comparison switch on the kind to
 * pick that payload. A new kind therefore needs a case in both switches.
 */
#include "Core/Caption/BoundaryReason.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

// The shortest text that reads back as the same double, always with a fraction part ("1.0", "0.25"); very
// small or very large magnitudes are written with an exponent ("1e-05", "1e+16").
std::string shortestDecimal(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Zero is excluded because it is below 1e-4 and would otherwise come out in scientific form;
    // as it is, 0 gives "0.0". A value of 0.0001 stays fixed, 0.00001 becomes "1e-05".
    const bool exponent = magnitude != 0 && (magnitude < 1e-4 || magnitude > 18014398509481984.0);  // 2^54
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                            exponent ? std::chars_format::scientific : std::chars_format::fixed);
    if (error != std::errc()) return "nan";
    std::string text(buffer, end);
    // Fixed form prints whole numbers without a point, so 1 arrives as "1" and leaves as "1.0".
    // Exponent forms are left as they are.
    if (!exponent && text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string decimal(int value) {
    // Sixteen bytes hold the longest 32-bit value, "-2147483648", which takes 11.
    char buffer[16];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

BoundaryReason BoundaryReason::punctuation(std::string mark) {
    BoundaryReason reason(Kind::punctuation);
    reason.mark_ = std::move(mark);
    return reason;
}

BoundaryReason BoundaryReason::clausePunctuation(std::string mark) {
    BoundaryReason reason(Kind::clausePunctuation);
    reason.mark_ = std::move(mark);
    return reason;
}

BoundaryReason BoundaryReason::pause(double seconds) {
    BoundaryReason reason(Kind::pause);
    reason.seconds_ = seconds;
    return reason;
}

BoundaryReason BoundaryReason::maxWords(int cap) {
    BoundaryReason reason(Kind::maxWords);
    reason.cap_ = cap;
    return reason;
}

BoundaryReason BoundaryReason::maxCharacters(int cap) {
    BoundaryReason reason(Kind::maxCharacters);
    reason.cap_ = cap;
    return reason;
}

BoundaryReason BoundaryReason::engineFinal() { return BoundaryReason(Kind::engineFinal); }

BoundaryReason BoundaryReason::localAgreement() { return BoundaryReason(Kind::localAgreement); }

std::string BoundaryReason::diagnosticValue() const {
    switch (kind_) {
        case Kind::punctuation: return "punctuation:" + mark_;
        case Kind::clausePunctuation: return "clausePunctuation:" + mark_;
        case Kind::pause: return "pause:" + shortestDecimal(seconds_);
        case Kind::maxWords: return "maxWords:" + decimal(cap_);
        case Kind::maxCharacters: return "maxCharacters:" + decimal(cap_);
        case Kind::engineFinal: return "engineFinal";
        case Kind::localAgreement: return "localAgreement";
    }
    // Reached only if kind_ holds a value outside the enumerators.
    return {};
}

bool operator==(const BoundaryReason& lhs, const BoundaryReason& rhs) {
    if (lhs.kind_ != rhs.kind_) return false;
    switch (lhs.kind_) {
        case BoundaryReason::Kind::punctuation:
        case BoundaryReason::Kind::clausePunctuation:
            // Equal bytes settle the common case without normalising; otherwise a precomposed mark
            // equals its decomposed spelling.
            return lhs.mark_ == rhs.mark_ || UnicodeText::nfc(lhs.mark_) == UnicodeText::nfc(rhs.mark_);
        // Exact comparison of doubles, so a NaN pause does not even equal itself.
        case BoundaryReason::Kind::pause: return lhs.seconds_ == rhs.seconds_;
        case BoundaryReason::Kind::maxWords:
        case BoundaryReason::Kind::maxCharacters: return lhs.cap_ == rhs.cap_;
        case BoundaryReason::Kind::engineFinal:
        case BoundaryReason::Kind::localAgreement: return true;
    }
    return false;
}

}  // namespace lumenvale
