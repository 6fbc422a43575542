/*
 * Runs real Qt file dialogs and checks where they open, what their labels say and which path comes
 * back. A panel call blocks until its dialog closes, so a test first queues an action with
 * whenDialogShows and then calls the panel; the action runs inside the dialog's event loop and has
 * to accept or reject it. What the action sees is carried out through locals captured by
 * reference. Temporary folders, and a replaced HOME where the starting folder matters, keep the
 * results independent of the machine.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QPixmapCache>
#include <QTimer>
#include <functional>
#include <optional>

#include "App/Desktop/QtFilePanel.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// Acts on the dialog once it runs modally, as a user would.
void whenDialogShows(std::function<void(QFileDialog&)> act) {
    // A zero timer fires on the next pass of an event loop, which is the panel's modal one when
    // the panel is called right after. The action is copied because this function has returned by
    // then.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

// A home folder of the test's own for as long as it lives; the desktop's named folders come from its
// ~/.config/user-dirs.dirs.
struct OwnHome {
    // Makes `music` and `documents` and names them as the desktop's music and documents folders.
    void nameFolders(const std::string& music, const std::string& documents) const {
        std::filesystem::create_directories(folder.path() / music);
        std::filesystem::create_directories(folder.path() / documents);
        // $HOME is written literally and left to the reader of the file to expand: "音乐" gives
        // XDG_MUSIC_DIR="$HOME/音乐", which leads into this temporary home.
        TemporaryFolder::writeAll(folder.path() / ".config" / "user-dirs.dirs",
                                  "XDG_MUSIC_DIR=\"$HOME/" + music + "\"\nXDG_DOCUMENTS_DIR=\"$HOME/" + documents +
                                      "\"\n");
    }

    // Declared first because the initializer of `home` reads its path.
    TemporaryFolder folder;
    ScopedEnvironment home{"HOME", folder.path().c_str()};
    // Without XDG_CONFIG_HOME the configuration folder falls back to $HOME/.config, where
    // nameFolders writes; a value from the real session would hide that file.
    ScopedEnvironment config{"XDG_CONFIG_HOME", nullptr};
};

// What the dialog shows when it comes up: its title, its buttons and the folder it lists.
struct Shown {
    QString title;
    QString accept;
    QString reject;
    QString lookIn;
    std::filesystem::path folder;
};

// Copies the values out while the dialog is open, since the tests compare them after the panel has
// returned.
Shown shown(QFileDialog& dialog) {
    return {dialog.windowTitle(), dialog.labelText(QFileDialog::Accept), dialog.labelText(QFileDialog::Reject),
            dialog.labelText(QFileDialog::LookIn), dialog.directory().absolutePath().toStdString()};
}

TEST(QtFilePanelTests, PanelsOpenInTheLastUsedFolderElseTheNamedOneElseHomeWithChineseWords) {
    testing::qtTestApplication();
    OwnHome home;
    // The tests run from the build tree; no panel may open there.
    const std::filesystem::path workingDirectory = QDir::currentPath().toStdString();
    QtFilePanel panel;
    Shown seen;
    // Reads the dialog before rejecting it, and is queued again for each panel because a
    // single-shot timer fires once.
    const auto cancelled = [&](QFileDialog& dialog) {
        seen = shown(dialog);
        dialog.reject();
    };

    // No named folders yet: the home folder, for audio and transcripts alike.
    whenDialogShows(cancelled);
    EXPECT_EQ(panel.runSavePanel({"", "周会.pdf", FilePanel::ContentType::pdf, true}), std::nullopt);
    EXPECT_EQ(seen.folder, home.folder.path());
    EXPECT_NE(seen.folder, workingDirectory);
    // The request left the title empty, so a default one appears; the open panel below passes its
    // own.
    EXPECT_EQ(seen.title.toStdString(), "另存为");
    EXPECT_EQ(seen.accept.toStdString(), "保存");
    EXPECT_EQ(seen.reject.toStdString(), "取消");
    EXPECT_EQ(seen.lookIn.toStdString(), "位置：");
    whenDialogShows(cancelled);
    EXPECT_EQ(panel.runOpenPanel({"导入音频", "导入", FilePanel::ContentType::audio}), std::nullopt);
    EXPECT_EQ(seen.folder, home.folder.path());
    EXPECT_EQ(seen.title.toStdString(), "导入音频");
    EXPECT_EQ(seen.accept.toStdString(), "导入");
    EXPECT_EQ(seen.reject.toStdString(), "取消");

    // The desktop names its folders: audio opens in music, transcripts in documents.
    home.nameFolders("音乐", "文档");
    const struct {
        FilePanel::ContentType type;
        const char* folder;
    } named[] = {{FilePanel::ContentType::mpeg4Audio, "音乐"},
                 {FilePanel::ContentType::html, "文档"},
                 {FilePanel::ContentType::pdf, "文档"}};
    // The same panel object is used on, so the folders named since its first run must be picked
    // up, and the cancelled runs must not count as a last used folder.
    for (const auto& c : named) {
        SCOPED_TRACE(c.folder);
        whenDialogShows(cancelled);
        EXPECT_EQ(panel.runSavePanel({"导出录音", "a", c.type, true}), std::nullopt);
        EXPECT_EQ(seen.folder, home.folder.path() / c.folder);
    }
    whenDialogShows(cancelled);
    EXPECT_EQ(panel.runOpenPanel({"导入音频", "导入", FilePanel::ContentType::audio}), std::nullopt);
    EXPECT_EQ(seen.folder, home.folder.path() / "音乐");

    // A file saved elsewhere: every panel after it opens there, while that folder exists.
    TemporaryFolder elsewhere;
    whenDialogShows([&](QFileDialog& dialog) {
        dialog.setDirectory(QString::fromStdString(elsewhere.path().string()));
        dialog.selectFile("周会");
        // QFileDialog's own accept is protected. Through QDialog it is public, and being virtual
        // it still runs the file dialog's version.
        static_cast<QDialog&>(dialog).accept();
    });
    // "周会" was typed without an extension, and the path comes back as "周会.html".
    EXPECT_EQ(panel.runSavePanel({"", "周会.html", FilePanel::ContentType::html, true}), elsewhere / "周会.html");
    // The remembered folder now wins over both named ones, documents for the PDF and music for the
    // audio.
    for (const auto type : {FilePanel::ContentType::pdf, FilePanel::ContentType::mpeg4Audio}) {
        whenDialogShows(cancelled);
        EXPECT_EQ(panel.runSavePanel({"", "b", type, true}), std::nullopt);
        EXPECT_EQ(seen.folder, elsewhere.path());
    }
    whenDialogShows(cancelled);
    // The open panel shares that memory, although the folder was set by a save.
    EXPECT_EQ(panel.runOpenPanel({"导入音频", "导入", FilePanel::ContentType::audio}), std::nullopt);
    EXPECT_EQ(seen.folder, elsewhere.path());
    // With the remembered folder gone, the next panel goes back to the named music folder, not
    // straight to home.
    std::filesystem::remove_all(elsewhere.path());
    whenDialogShows(cancelled);
    EXPECT_EQ(panel.runOpenPanel({"导入音频", "导入", FilePanel::ContentType::audio}), std::nullopt);
    EXPECT_EQ(seen.folder, home.folder.path() / "音乐");
}

TEST(QtFilePanelTests, SavePanelProposesTheNameAndGivesTheChosenPath) {
    testing::qtTestApplication();
    TemporaryFolder folder;
    QtFilePanel panel;
    QString title;
    QString proposed;
    whenDialogShows([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        // Read before selectFile below replaces the proposed name with the typed one.
        proposed = dialog.selectedFiles().value(0);
        dialog.setDirectory(QString::fromStdString(folder.path().string()));
        dialog.selectFile("会议 记录");
        static_cast<QDialog&>(dialog).accept();
    });
    const auto chosen =
        panel.runSavePanel({"导出录音", "Team call_ notes_.m4a", FilePanel::ContentType::mpeg4Audio, true});
    EXPECT_EQ(title.toStdString(), "导出录音");
    // The selection is a full path, so only its end is compared.
    EXPECT_TRUE(proposed.endsWith("Team call_ notes_.m4a")) << proposed.toStdString();
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(chosen);
    // The missing extension is added.
    EXPECT_EQ(*chosen, folder.path() / "会议 记录.m4a");
}

TEST(QtFilePanelTests, TranscriptDocumentsGetTheirTypesExtension) {
    testing::qtTestApplication();
    TemporaryFolder folder;
    QtFilePanel panel;
    // Both types run on one panel, so the second round also shows that ".html" from the first
    // doesn't stick to the PDF.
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
    // The open panel gives back only existing files, so this one has to be there first. Its
    // upper-case extension must pass the audio filter.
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

    // A cancel after a successful choice must give nothing, not the earlier path again.
    whenDialogShows([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(panel.runOpenPanel({"导入音频", "导入", FilePanel::ContentType::audio}), std::nullopt);
}

TEST(QtFilePanelTests, TheImportPanelListsEachExtensionOnceInAnyCaseAndShowsEveryColumnWhole) {
    testing::qtTestApplication();
    TemporaryFolder folder;
    // Three audio names with differently cased extensions must be listed; the text file must not.
    for (const char* name : {"LECTURE.MP3", "talk.mp3", "Interview.Wav", "notes.txt"}) {
        TemporaryFolder::writeAll(folder.path() / name, "x");
    }
    QtFilePanel panel;
    QString filter;
    QStringList listed;
    QStringList cutColumns;
    QRect frame;
    whenDialogShows([&](QFileDialog& dialog) {
        filter = dialog.nameFilters().value(0);
        dialog.setDirectory(QString::fromStdString(folder.path().string()));
        // Both are inner parts of Qt's own dialog widget, found by type and, for the view, by
        // object name. A native system dialog would not offer them.
        auto* model = dialog.findChild<QFileSystemModel*>();
        auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(model, nullptr);
        ASSERT_NE(files, nullptr);
        // Rows are counted under this folder's index; without a parent the model would count its
        // top level.
        const QModelIndex root = model->index(QString::fromStdString(folder.path().string()));
        // The model reads the folder on a thread of its own.
        EXPECT_TRUE(testing::processEventsUntil([&] { return model->rowCount(root) >= 3; }));
        // One more pass handles events still queued, such as layout changes, before rows and
        // columns are measured.
        QApplication::processEvents();
        for (int row = 0; row < model->rowCount(root); ++row) listed << model->index(row, 0, root).data().toString();
        const QHeaderView* header = files->header();
        // Starts at 1, so the name column is left out of the measuring.
        for (int section = 1; section < header->count(); ++section) {
            // A column counts as cut when it is hidden, ends beyond the visible area or is
            // narrower than its heading. One that starts at 300 and is 120 wide ends at 420, which
            // is too far for a 400 wide viewport.
            const int right = header->sectionViewportPosition(section) + header->sectionSize(section);
            const int text = files->fontMetrics().horizontalAdvance(model->headerData(section, Qt::Horizontal).toString());
            if (header->isSectionHidden(section) || right > files->viewport()->width() ||
                header->sectionSize(section) < text) {
                cutColumns << model->headerData(section, Qt::Horizontal).toString();
            }
        }
        // Taken while the dialog is still open; it includes the window frame, which must fit on
        // the screen too.
        frame = dialog.frameGeometry();
        dialog.reject();
    });
    EXPECT_EQ(panel.runOpenPanel({"导入音频", "导入", FilePanel::ContentType::audio}), std::nullopt);
    // Counted without regard to case, so a filter with both *.mp3 and *.MP3 would give 2 and fail.
    EXPECT_EQ(filter.count(QStringLiteral("*.mp3"), Qt::CaseInsensitive), 1) << filter.toStdString();
    EXPECT_EQ(filter.count(QStringLiteral("*.m4a"), Qt::CaseInsensitive), 1) << filter.toStdString();
    // Makes the comparison independent of the view's order. The sort is case-sensitive, which puts
    // the capitals before "talk.mp3".
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Interview.Wav", "LECTURE.MP3", "talk.mp3"}));
    EXPECT_TRUE(cutColumns.isEmpty()) << cutColumns.join(u',').toStdString();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(frame));
}

// What a panel drew into Qt's pixmap cache goes with it: no later panel finds it, and each import would leave more.
TEST(QtFilePanelTests, AClosedPanelEmptiesThePixmapCache) {
    testing::qtTestApplication();
    OwnHome home;
    QtFilePanel panel;
    QPixmap drawn(16, 16);
    drawn.fill(Qt::red);
    // A marker with a known key stands for anything in the cache, since the keys the dialog uses
    // for its own drawing aren't known here.
    ASSERT_TRUE(QPixmapCache::insert(QStringLiteral("drawn-before"), drawn));
    bool cachedWhileShown = false;
    whenDialogShows([&](QFileDialog& dialog) {
        (void)dialog.grab();  // paints every part of it, as showing it does
        QPixmap found;
        // Finding the marker while the panel is up shows that its later absence comes from closing
        // the panel, not from an earlier loss.
        cachedWhileShown = QPixmapCache::find(QStringLiteral("drawn-before"), &found);
        dialog.reject();
    });
    EXPECT_EQ(panel.runOpenPanel({"导入音频", "导入", FilePanel::ContentType::audio}), std::nullopt);
    EXPECT_TRUE(cachedWhileShown);
    QPixmap found;
    EXPECT_FALSE(QPixmapCache::find(QStringLiteral("drawn-before"), &found));
}

}  // namespace
}  // namespace lumenvale
