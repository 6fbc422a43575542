#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <functional>

#include "App/Desktop/QtFilePanel.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// Acts on the dialog once it runs modally, as a user would.
void whenDialogShows(std::function<void(QFileDialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

TEST(QtFilePanelTests, SavePanelProposesTheNameAndGivesTheChosenPath) {
    testing::qtTestApplication();
    TemporaryFolder folder;
    QtFilePanel panel;
    QString title;
    QString proposed;
    whenDialogShows([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        proposed = dialog.selectedFiles().value(0);
        dialog.setDirectory(QString::fromStdString(folder.path().string()));
        dialog.selectFile("会议 记录");
        static_cast<QDialog&>(dialog).accept();
    });
    const auto chosen =
        panel.runSavePanel({"导出录音", "Team call_ notes_.m4a", FilePanel::ContentType::mpeg4Audio, true});
    EXPECT_EQ(title.toStdString(), "导出录音");
    EXPECT_TRUE(proposed.endsWith("Team call_ notes_.m4a")) << proposed.toStdString();
    ASSERT_TRUE(chosen);
    // The missing extension is added.
    EXPECT_EQ(*chosen, folder.path() / "会议 记录.m4a");
}

TEST(QtFilePanelTests, TranscriptDocumentsGetTheirTypesExtension) {
    testing::qtTestApplication();
    TemporaryFolder folder;
    QtFilePanel panel;
    for (const auto& [type, extension] : {std::pair{FilePanel::ContentType::html, ".html"},
                                          std::pair{FilePanel::ContentType::pdf, ".pdf"}}) {
        whenDialogShows([&](QFileDialog& dialog) {
            dialog.setDirectory(QString::fromStdString(folder.path().string()));
            dialog.selectFile("周会");
            static_cast<QDialog&>(dialog).accept();
        });
        EXPECT_EQ(panel.runSavePanel({"", std::string("周会") + extension, type, true}),
                  folder.path() / (std::string("周会") + extension));
    }
}

TEST(QtFilePanelTests, OpenPanelGivesOneExistingFileOrNothingWhenCancelled) {
    testing::qtTestApplication();
    TemporaryFolder folder;
    TemporaryFolder::writeAll(folder.path() / "Lecture.MP3", "x");
    QtFilePanel panel;
    QString accept;
    whenDialogShows([&](QFileDialog& dialog) {
        accept = dialog.labelText(QFileDialog::Accept);
        dialog.setDirectory(QString::fromStdString(folder.path().string()));
        dialog.selectFile("Lecture.MP3");
        static_cast<QDialog&>(dialog).accept();
    });
    const auto chosen = panel.runOpenPanel({"导入音频", "导入", FilePanel::ContentType::audio});
    EXPECT_EQ(accept.toStdString(), "导入");
    EXPECT_EQ(chosen, folder.path() / "Lecture.MP3");

    whenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(panel.runOpenPanel({"导入音频", "导入", FilePanel::ContentType::audio}), std::nullopt);
}

}  // namespace
}  // namespace lumenvale
