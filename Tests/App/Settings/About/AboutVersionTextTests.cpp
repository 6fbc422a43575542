/*
 * Checks the version line of the about pane and the feedback mail link, as exact strings with
 * their fallbacks.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Settings/About/AboutProductInfo.hpp"
#include "App/Settings/About/AboutVersionText.hpp"

namespace lumenvale {
namespace {

TEST(AboutVersionText, ShortAndLongForms) {
    struct Case {
        std::optional<std::string> version;
        std::optional<std::string> build;
        std::string text;
    };
    // The bracket closes after the first word of the build: "12 beta  3" puts 12 inside and leaves
    // the rest outside with both spaces kept. Absent values fall back to 0.1 and 1.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "版本 0.1（1)"},
        {"2.3", "45", "版本 2.3（45)"},
        {"2.3", "12 beta 3", "版本 2.3（12) beta 3"},
        {"2.3", "12 beta  3", "版本 2.3（12) beta  3"},
        {"2.3", "12 ", "版本 2.3（12) "},
    };
    for (const Case& c : cases) EXPECT_EQ(aboutVersionText(c.version, c.build), c.text) << c.build.value_or("-");
}

TEST(AboutProductInfo, TheFeedbackAddressEncodesItsSubject) {
    EXPECT_EQ(AboutProductInfo::mailtoURL("help@example.org", "Lumenvale 反馈"),
              "mailto:help@example.org?subject=Lumenvale%20%E5%8F%8D%E9%A6%88");
    // An unescaped & or = would split the subject into further mail fields.
    EXPECT_EQ(AboutProductInfo::mailtoURL("help@example.org", "a&b=c"), "mailto:help@example.org?subject=a%26b%3Dc");
    // An empty subject drops the whole query; an empty address gives no link.
    EXPECT_EQ(AboutProductInfo::mailtoURL("help@example.org", ""), "mailto:help@example.org");
    EXPECT_EQ(AboutProductInfo::mailtoURL("", "subject"), "");
}

TEST(AboutProductInfo, TheFeedbackMailIsSubjectedWithTheProgramsOneName) {
    const std::string url = AboutProductInfo::feedbackURL();
    // Without an address the link has no subject to look for.
    if (AboutProductInfo::feedbackAddress().empty()) GTEST_SKIP() << "built without a feedback address";
    EXPECT_NE(url.find("?subject=Lumenvale%20%E5%8F%8D%E9%A6%88"), std::string::npos) << url;
}

}  // namespace
}  // namespace lumenvale
