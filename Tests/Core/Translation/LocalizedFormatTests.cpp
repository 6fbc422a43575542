/*
 * Checks the filling of %@ and %lld placeholders from a list of text and number values. Values are
 * used up from left to right, and what they insert is not scanned again.
 */
#include "Core/Translation/LocalizedFormat.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace lumenvale {
namespace {

TEST(LocalizedFormatTests, FillsPlaceholdersInOrder) {
    EXPECT_EQ(localizedFormat("还有 %lld 句等待翻译", {3}), "还有 3 句等待翻译");
    EXPECT_EQ(localizedFormat("%@翻译尚未接入", {"DeepL"}), "DeepL翻译尚未接入");
    EXPECT_EQ(localizedFormat("%@ has %lld of %lld", {"a", 1, -2}), "a has 1 of -2");
    // The lowest long long has no positive counterpart, so code that negates before printing
    // digits would overflow here.
    EXPECT_EQ(localizedFormat("%lld", {LLONG_MIN}), std::to_string(LLONG_MIN));
    // Missing values leave placeholders, extra values are dropped.
    EXPECT_EQ(localizedFormat("%@ and %@", {"one"}), "one and %@");
    EXPECT_EQ(localizedFormat("none", {"x", 4}), "none");
}

TEST(LocalizedFormatTests, InsertedTextIsNeverReadAsAFormat) {
    // The first value is itself full of placeholders; were it rescanned, "b" would land inside it
    // instead of after the slash.
    EXPECT_EQ(localizedFormat("%@ / %@", {"%@%lld%s%n", "b"}), "%@%lld%s%n / b");
    const std::string outside = "100%lld";
    EXPECT_EQ(localizedFormat("[%@] %lld", {outside, 7}), "[100%lld] 7");
}

TEST(LocalizedFormatTests, CopiedNumberValuesKeepTheirText) {
    const std::vector<LocalizedFormatValue> values{LocalizedFormatValue(12), LocalizedFormatValue(345)};
    // The digits must survive copying, from the temporaries into the first vector, then into this
    // one and into the argument list.
    const std::vector<LocalizedFormatValue> copies = values;
    EXPECT_EQ(localizedFormat("%lld-%lld", {copies[0], copies[1]}), "12-345");
}

}  // namespace
}  // namespace lumenvale
