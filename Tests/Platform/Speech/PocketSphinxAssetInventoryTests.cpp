/*
 * Checks the inventory's three answers for a locale: a null request when its model files are
 * there, a request whose downloadAndInstall throws when they are not, and an immediate throw for a
 * locale no model serves. File presence is mostly faked through a predicate on the path, so those
 * cases do not depend on what the machine holds.
 */
#include <gtest/gtest.h>

#include <set>

#include "Platform/Speech/PocketSphinxAssetInventory.hpp"
#include "Platform/Speech/SpeechAnalyzerError.hpp"
#include "Platform/Speech/SpeechModelTable.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

TEST(PocketSphinxAssetInventory, InstalledWhenEveryModelFileExists) {
    std::set<std::string> asked;
    PocketSphinxAssetInventory inventory([&](const std::string& path) {
        asked.insert(path);
        return true;
    });
    EXPECT_EQ(inventory.assetInstallationRequest("en-GB"), nullptr);
    const auto paths = SpeechModelTable::modelFor("en-GB")->paths();
    // Comparing sets ignores order and repeated questions, but fails on a path that was skipped as
    // well as on one outside the model.
    EXPECT_EQ(asked, std::set<std::string>(paths.begin(), paths.end()));
}

TEST(PocketSphinxAssetInventory, AMissingFileOrAnEmptyModelFolderGivesARequestThatFailsWithoutDownloading) {
    TemporaryFolder empty;
    // Answers true for everything but the dictionary, so a single absent file must be enough to
    // give a request.
    PocketSphinxAssetInventory withoutDictionary(
        [](const std::string& path) { return path.find(".dict") == std::string::npos; });
    PocketSphinxAssetInventory inEmptyFolder(empty.path().string());
    for (PocketSphinxAssetInventory* inventory : {&withoutDictionary, &inEmptyFolder}) {
        auto request = inventory->assetInstallationRequest("en-US");
        ASSERT_NE(request, nullptr);
        try {
            request->downloadAndInstall();
            ADD_FAILURE() << "installation cannot succeed";
        } catch (const SpeechAnalyzerError& error) {
            EXPECT_EQ(error.code(), SpeechAnalyzerError::Code::assetsNotInstalled);
            EXPECT_STREQ(error.what(), "本机未安装该语言的语音模型（en-US），请安装 pocketsphinx-en-us 软件包");
        }
    }
}

TEST(PocketSphinxAssetInventory, UnsupportedLocaleThrows) {
    // Every file is reported present, so the error can come only from the locale.
    PocketSphinxAssetInventory inventory([](const std::string&) { return true; });
    try {
        inventory.assetInstallationRequest("de-DE");
        FAIL() << "no model serves German";
    } catch (const SpeechAnalyzerError& error) {
        EXPECT_EQ(error.code(), SpeechAnalyzerError::Code::unsupportedLocale);
    }
}

TEST(PocketSphinxAssetInventory, DebianModelIsInstalledOnThisMachine) {
    // With no predicate or folder given, the result depends on the en-US model installed on the
    // machine running the test.
    PocketSphinxAssetInventory inventory;
    EXPECT_EQ(inventory.assetInstallationRequest("en-US"), nullptr);
}

}  // namespace
}  // namespace lumenvale
