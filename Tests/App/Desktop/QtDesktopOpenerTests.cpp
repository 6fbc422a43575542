/*
 * Checks which folders and addresses the opener hands to the desktop and which it refuses with a
 * log entry. Accepted URLs go to a handler registered with QDesktopServices, so no mail program or
 * browser starts. The second test takes the longer way, from a click on the About pane's feedback
 * button to the same handler.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "App/Desktop/QtDesktopOpener.hpp"
#include "App/Settings/Views/About/AboutPane.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// Stands in for the desktop's mail program and browser: receives what would be handed to them.
class DesktopUrlCatcher final : public QObject {
    Q_OBJECT

public:
    DesktopUrlCatcher() {
        // Qt calls the handler by its method name, so "open" must match an invokable method that
        // takes a QUrl.
        for (const char* scheme : {"mailto", "https"}) QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~DesktopUrlCatcher() override {
        // Handlers are registered for the whole process, so they must not outlast this object.
        for (const char* scheme : {"mailto", "https"}) QDesktopServices::unsetUrlHandler(scheme);
    }
    // FullyEncoded keeps escapes such as %E5%8F%8D as they are; the default form would turn them
    // into characters and the comparison would fail.
    Q_INVOKABLE void open(const QUrl& url) { opened.push_back(url.toString(QUrl::FullyEncoded).toStdString()); }

    std::vector<std::string> opened;
};

// Only refusals and caught schemes run here: anything else would start the desktop's programs.
TEST(QtDesktopOpenerTests, RefusesAnythingButARealFolderAWebPageAndAMailAddressAndLogsWhy) {
    testing::qtTestApplication();
    ScopedRecordingLog log;
    TemporaryFolder folder;
    const auto file = folder.path() / "run.sh";
    std::ofstream(file) << "#!/bin/sh\n";
    std::filesystem::create_directory(folder.path() / "real");
    // The link leads to a real folder and is still refused, so the check is on the path itself,
    // not on its target.
    std::filesystem::create_directory_symlink(folder.path() / "real", folder.path() / "link");

    QtDesktopOpener opener;
    EXPECT_FALSE(opener.openFolder(file));
    EXPECT_FALSE(opener.openFolder(folder.path() / "missing"));
    EXPECT_FALSE(opener.openFolder(folder.path() / "link"));
    // Near misses are included: http in place of https, https with no host, and mailto with no
    // address or with one that has no @.
    const char* const refused[] = {"http://example.org/help", "file:///etc/passwd", "javascript:alert(1)", "https://",
                                   "mailto:", "mailto:nobody", "not a url", ""};
    for (const char* url : refused) EXPECT_FALSE(opener.openURL(url)) << url;
    // One entry for each refusal: 3 folders and 8 URLs make 11.
    EXPECT_EQ(log.backend().entries().size(), 3 + std::size(refused));

    // Must exist before the accepted URLs are opened, or they would reach the real programs.
    DesktopUrlCatcher desktop;
    EXPECT_TRUE(opener.openURL("mailto:feedback@lumenvale.app?subject=%E5%8F%8D%E9%A6%88"));
    EXPECT_TRUE(opener.openURL("https://lumenvale.app/"));
    EXPECT_EQ(desktop.opened, (std::vector<std::string>{"mailto:feedback@lumenvale.app?subject=%E5%8F%8D%E9%A6%88",
                                                        "https://lumenvale.app/"}));
}

TEST(QtDesktopOpenerTests, TheAboutPanesFeedbackButtonOpensTheMailProgram) {
    testing::qtTestApplication();
    // Registered before the click, because the pane uses the shared opener, which goes through
    // QDesktopServices.
    DesktopUrlCatcher desktop;
    ManualExecutor main;
    AboutPane pane(
        "https://lumenvale.app/", "mailto:feedback@lumenvale.app?subject=x",
        {.opener = QtDesktopOpener::shared(), .mainExecutor = main, .feedbackAddress = "feedback@lumenvale.app"});
    pane.resize(640, 560);
    pane.show();
    ASSERT_NE(pane.feedbackButton(), nullptr);
    pane.feedbackButton()->click();
    EXPECT_EQ(desktop.opened, std::vector<std::string>{"mailto:feedback@lumenvale.app?subject=x"});
}

}  // namespace
}  // namespace lumenvale

#include "QtDesktopOpenerTests.moc"
