/*
 * Fixes the text form of each boundary reason and the rules for comparing them. The text is a case
 * name, followed by a colon and the payload where there is one; the boundary log writes the same
 * strings, so a change here changes that format.
 */
#include "Core/Caption/BoundaryReason.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace lumenvale {
namespace {

TEST(BoundaryReasonTests, DiagnosticValues) {
    // Pauses use the shortest digits that identify the double, but whole values keep ".0", so 12.0
    // does not become 12. Very small values switch to an exponent, and infinity has a text of its
    // own.
    const std::pair<BoundaryReason, std::string> cases[] = {
        {BoundaryReason::punctuation("?"), "punctuation:?"},
        {BoundaryReason::punctuation("\u3002"), "punctuation:\u3002"},
        {BoundaryReason::clausePunctuation(","), "clausePunctuation:,"},
        {BoundaryReason::pause(1.0), "pause:1.0"},
        {BoundaryReason::pause(0.25), "pause:0.25"},
        {BoundaryReason::pause(0.1), "pause:0.1"},
        {BoundaryReason::pause(12.0), "pause:12.0"},
        {BoundaryReason::pause(0.00001), "pause:1e-05"},
        {BoundaryReason::pause(std::numeric_limits<double>::infinity()), "pause:inf"},
        {BoundaryReason::maxWords(28), "maxWords:28"},
        {BoundaryReason::maxCharacters(48), "maxCharacters:48"},
        {BoundaryReason::engineFinal(), "engineFinal"},
        {BoundaryReason::localAgreement(), "localAgreement"},
    };
    for (const auto& [reason, text] : cases) EXPECT_EQ(reason.diagnosticValue(), text);
}

TEST(BoundaryReasonTests, EqualityIsByCaseAndPayload) {
    EXPECT_EQ(BoundaryReason::punctuation("."), BoundaryReason::punctuation("."));
    EXPECT_NE(BoundaryReason::punctuation("."), BoundaryReason::punctuation("?"));
    EXPECT_NE(BoundaryReason::punctuation(","), BoundaryReason::clausePunctuation(","));
    // U+037E, the Greek question mark, is canonically equivalent to the semicolon in Unicode. The
    // bytes differ, so payloads cannot be compared byte by byte.
    EXPECT_EQ(BoundaryReason::clausePunctuation(";"), BoundaryReason::clausePunctuation("\u037E"));
    // The same number under another case is a different reason.
    EXPECT_NE(BoundaryReason::maxWords(28), BoundaryReason::maxCharacters(28));
    EXPECT_NE(BoundaryReason::maxWords(28), BoundaryReason::maxWords(48));
    EXPECT_NE(BoundaryReason::pause(1.0), BoundaryReason::pause(1.5));
    EXPECT_EQ(BoundaryReason::engineFinal(), BoundaryReason::engineFinal());
    EXPECT_NE(BoundaryReason::engineFinal(), BoundaryReason::localAgreement());
}

}  // namespace
}  // namespace lumenvale
