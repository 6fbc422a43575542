/*
 * Checks that the opener returns false for paths and addresses it must not pass on to the desktop.
 * Temporary files supply the bad paths and a fixed list supplies the bad addresses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "App/Services/QtWorkspaceOpener.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// Only the refusals run here: an accepted request would start the desktop's file manager or browser.
TEST(QtWorkspaceOpenerTests, RefusesAnythingButARealFolderAndAnHttpsAddress) {
    testing::qtTestApplication();
    TemporaryFolder folder;
    const auto file = folder.path() / "run.sh";
    std::ofstream(file) << "#!/bin/sh\n";
    std::filesystem::create_directory(folder.path() / "real");
    // The link points at an existing folder, so a refusal can only come from the link itself.
    std::filesystem::create_directory_symlink(folder.path() / "real", folder.path() / "link");

    QtWorkspaceOpener opener;
    EXPECT_FALSE(opener.openFolder(file));
    EXPECT_FALSE(opener.openFolder(folder.path() / "missing"));
    EXPECT_FALSE(opener.openFolder(folder.path() / "link"));
    for (const char* url : {"http://example.org/help", "file:///etc/passwd", "javascript:alert(1)", "https://",
                            "not a url", ""}) {
        EXPECT_FALSE(opener.openURL(url)) << url;
    }
}

}  // namespace
}  // namespace lumenvale
