/*
 * Checks how version strings are split into numbers and compared, including the strings that do
 * not count as versions.
 */
#include <gtest/gtest.h>

#include "App/Updates/SoftwareVersion.hpp"

namespace lumenvale {
namespace {

TEST(SoftwareVersionTests, ComparesPartByPartAsNumbers) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"0.2.0", "0.1.0", true},   {"0.1.0", "0.1.0", false},  {"0.0.9", "0.1.0", false},
        {"1.10", "1.9", true},      {"1.9", "1.10", false},     {"1.2", "1.2.0", false},
        {"1.2.0.1", "1.2", true},   {"010", "9", true},         {"2", "1.99.99", true},
        {"4294967295", "1", false},  // ten digits is not a version
        {"1.2-beta", "1.1", false}, {"", "0.1.0", false},       {"1..2", "1.0", false},
        {"1.2.", "1.0", false},     {" 1.2", "1.0", false},     {"1.2", "x", false},
        {"1.0.0.0.0.0.0.1", "1", true}, {"1.0.0.0.0.0.0.0.1", "1", false},  // nine parts is too many
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SoftwareVersion::isNewer(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
    }
}

TEST(SoftwareVersionTests, PartsKeepsEveryNumber) {
    // Nine digits are accepted, and 999,999,999 fits in 32 bits.
    EXPECT_EQ(SoftwareVersion::parts("999999999.0.12"), (std::vector<std::uint32_t>{999999999, 0, 12}));
    EXPECT_EQ(SoftwareVersion::parts("+1"), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
