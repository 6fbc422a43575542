/*
 * Builds update dialogs from ready-made results and checks their text, their buttons, what a click
 * opens and how long they live. Some tests use a fake desktop opener; the link test uses the real
 * one, with Qt's URL handlers redirected to a recorder so that no browser starts. Widgets need the
 * application object, so each test begins with qtTestApplication().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

#include "App/Desktop/QtDesktopOpener.hpp"
#include "App/Updates/Views/UpdateCheckDialog.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {

// Stands in for the browser: records the links the desktop was asked to open.
class OpenedLinks : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public Q_SLOTS:
    // Qt calls this by its name, given as a string to setUrlHandler(), so it must stay a slot with
    // this name and a single QUrl parameter.
    void open(const QUrl& url) { urls.push_back(url); }
};

namespace {

QStringList buttonTexts(const UpdateCheckDialog& dialog) {
    QStringList texts;
    for (auto* button : dialog.findChild<QDialogButtonBox*>()->buttons()) texts << button->text();
    return texts;
}

QString messageText(const UpdateCheckDialog& dialog) {
    // Finds the label by its object name, "message", so the dialog must keep that name.
    return dialog.findChild<QLabel*>("message")->text();
}

TEST(UpdateCheckDialogTests, ShowsEachResultInOneSentenceWithItsButtons) {
    testing::qtTestApplication();
    const AppcastItem item{"0.2.0", "0.2 预览版", std::nullopt, "https://lumenvale.example/notes/0.2"};
    testing::FakeDesktopOpener opener;

    const UpdateCheckDialog found(UpdateCheckResult::updateAvailable(item), opener);
    EXPECT_EQ(found.windowTitle(), "软件更新");
    EXPECT_EQ(messageText(found), "Lumenvale 有新版本 0.2 预览版 可用。");
    EXPECT_EQ(buttonTexts(found), (QStringList{"查看更新说明", "稍后"}));
    // The accessor gives a button only when there are notes to open; for the up-to-date result
    // below it is null.
    ASSERT_NE(found.releaseNotesButton(), nullptr);

    const UpdateCheckDialog upToDate(UpdateCheckResult::upToDate(), opener);
    EXPECT_EQ(messageText(upToDate), "Lumenvale 已是最新版本。");
    EXPECT_EQ(buttonTexts(upToDate), QStringList{"好"});
    EXPECT_EQ(upToDate.releaseNotesButton(), nullptr);

    const UpdateCheckDialog failed(UpdateCheckResult::failed({UpdateError::Code::network}), opener);
    EXPECT_EQ(messageText(failed), "无法检查更新，请稍后再试。");
    EXPECT_EQ(buttonTexts(failed), QStringList{"好"});
}

TEST(UpdateCheckDialogTests, OpensOnlyAnHttpsLinkAndOnlyOnTheClick) {
    testing::qtTestApplication();
    OpenedLinks opened;
    // Plain http and file links are caught as well, so a link wrongly let through would be
    // recorded here and fail the test.
    for (const char* scheme : {"https", "http", "file"}) QDesktopServices::setUrlHandler(scheme, &opened, "open");

    // The desktop's own opener: it lets only an https link leave the program.
    QtDesktopOpener& opener = QtDesktopOpener::shared();
    UpdateCheckDialog dialog(
        UpdateCheckResult::updateAvailable({"0.2.0", "0.2", std::nullopt, "https://lumenvale.example/notes?v=0.2"}),
        opener);
    dialog.show();
    // Lets the shown dialog handle its pending events first, so that a link opened without a click
    // would be noticed.
    QApplication::processEvents();
    EXPECT_TRUE(opened.urls.isEmpty());
    dialog.releaseNotesButton()->click();
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl("https://lumenvale.example/notes?v=0.2")});
    EXPECT_FALSE(dialog.isVisible());

    // The feed's parser lets only https links through; the dialog holds to that on its own too.
    for (const char* link : {"http://lumenvale.example/notes", "file:///etc/passwd", "https:///no-host"}) {
        UpdateCheckResult result = UpdateCheckResult::updateAvailable({"0.2.0", "0.2", std::nullopt, link});
        UpdateCheckDialog unsafe(result, opener);
        unsafe.show();
        unsafe.releaseNotesButton()->click();
        // The click closes the dialog even when its link is refused.
        EXPECT_FALSE(unsafe.isVisible()) << link;
    }
    // Still the one https link from the first dialog.
    EXPECT_EQ(opened.urls.size(), 1);
    // The handlers apply to the whole process while the recorder is local to this test, so they
    // are removed before it goes.
    for (const char* scheme : {"https", "http", "file"}) QDesktopServices::unsetUrlHandler(scheme);
}

TEST(UpdateCheckDialogTests, PresentingAResultReplacesTheOpenDialog) {
    testing::qtTestApplication();
    testing::FakeDesktopOpener opener;
    // QPointer turns null when its object is deleted, which lets the test tell a deleted dialog
    // from a hidden one.
    QPointer<UpdateCheckDialog> first = UpdateCheckDialog::present(UpdateCheckResult::upToDate(), opener);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    QPointer<UpdateCheckDialog> second =
        UpdateCheckDialog::present(UpdateCheckResult::failed({UpdateError::Code::notConfigured}), opener);
    // A deletion put off with deleteLater() waits for the event loop, which does not run here, so
    // these events are sent by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(messageText(*second), "这个版本没有配置更新来源，无法检查更新。");
    second->close();
    // Closing alone must also lead to deletion, without a new dialog taking its place.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

}  // namespace
}  // namespace lumenvale

#include "UpdateCheckDialogTests.moc"
