/*
 * Checks a stored setting that remembers its kind and converts to another only if nothing is lost.
 * Booleans and numbers convert into each other where the value is exact, while text is neither
 * parsed into a number or boolean nor made from one. Equality is stricter than conversion, as it
 * compares the kind too.
 */
#include "Platform/System/DefaultsValue.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumenvale {
namespace {

TEST(DefaultsValueTests, ConvertsOnlyWhenExact) {
    struct Case {
        DefaultsValue stored;
        std::optional<bool> asBool;
        std::optional<std::int64_t> asInteger;
        std::optional<double> asDouble;
        std::optional<std::string> asText;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The large numbers sit at the edges of exactness: 2^53 + 1 is the first positive integer a
    // double cannot hold, the largest 64-bit integer would round up to 2^63, and -2^63 is a power
    // of two and so fits both kinds. 1e19 lies beyond 2^63 and has no integer form.
    const Case cases[] = {
        {true, true, 1, 1.0, std::nullopt},
        {false, false, 0, 0.0, std::nullopt},
        {std::int64_t{1}, true, 1, 1.0, std::nullopt},
        {std::int64_t{2}, std::nullopt, 2, 2.0, std::nullopt},
        {std::int64_t{-5}, std::nullopt, -5, -5.0, std::nullopt},
        {2.0, std::nullopt, 2, 2.0, std::nullopt},
        {1.0, true, 1, 1.0, std::nullopt},
        {2.5, std::nullopt, std::nullopt, 2.5, std::nullopt},
        {0.5, std::nullopt, std::nullopt, 0.5, std::nullopt},
        {1e19, std::nullopt, std::nullopt, 1e19, std::nullopt},
        {-9223372036854775808.0, std::nullopt, std::numeric_limits<std::int64_t>::min(), -9223372036854775808.0,
         std::nullopt},
        {std::numeric_limits<std::int64_t>::max(), std::nullopt, std::numeric_limits<std::int64_t>::max(),
         std::nullopt, std::nullopt},
        {std::int64_t{(1LL << 53) + 1}, std::nullopt, (1LL << 53) + 1, std::nullopt, std::nullopt},
        {"5", std::nullopt, std::nullopt, std::nullopt, "5"},
        {"true", std::nullopt, std::nullopt, std::nullopt, "true"},
        {DefaultsValue::Other{}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stored));
        EXPECT_EQ(c.stored.asBool(), c.asBool);
        EXPECT_EQ(c.stored.asInteger(), c.asInteger);
        EXPECT_EQ(c.stored.asDouble(), c.asDouble);
        EXPECT_EQ(c.stored.asText(), c.asText);
    }
    // NaN is unequal even to itself, so it cannot be a row of the table, whose results are
    // compared with EXPECT_EQ.
    EXPECT_FALSE(DefaultsValue(nan).asInteger());
    EXPECT_TRUE(std::isnan(*DefaultsValue(nan).asDouble()));
    EXPECT_FALSE(DefaultsValue(std::numeric_limits<double>::infinity()).asInteger());
}

TEST(DefaultsValueTests, KeepsKindsApartInEquality) {
    EXPECT_NE(DefaultsValue(true), DefaultsValue(1));
    EXPECT_NE(DefaultsValue(2.0), DefaultsValue(2));
    EXPECT_NE(DefaultsValue("1"), DefaultsValue(1));
    // A plain int and a 64-bit integer are stored as the same kind.
    EXPECT_EQ(DefaultsValue(std::int64_t{49}), DefaultsValue(49));
}

}  // namespace
}  // namespace lumenvale
