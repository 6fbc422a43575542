/*
 * Checks that the quotes and line end of gsettings output are removed and known words are spelled
 * as titleBarPressAction expects them.
 */
#include <gtest/gtest.h>

#include "App/Window/QtGnomeTitleBarDoubleClickPreference.hpp"

namespace lumenvale {
namespace {

TEST(QtGnomeTitleBarDoubleClickPreferenceTests, ReadsGsettingsOutputInTheWordsOfTheDoubleClickRule) {
    using P = QtGnomeTitleBarDoubleClickPreference;
    EXPECT_EQ(P::fromGsettingsOutput("'minimize'\n"), "Minimize");
    EXPECT_EQ(P::fromGsettingsOutput("'none'\n"), "None");
    // Not translated: titleBarPressAction zooms for words it does not know.
    EXPECT_EQ(P::fromGsettingsOutput("'toggle-maximize'\n"), "toggle-maximize");
    EXPECT_EQ(P::fromGsettingsOutput(""), std::nullopt);
    EXPECT_EQ(P::fromGsettingsOutput("''\n"), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
