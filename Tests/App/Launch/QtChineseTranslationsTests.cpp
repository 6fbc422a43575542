/*
 * Installs the Chinese translations on the shared test application and then reads texts that Qt
 * itself supplies, from a message box and a file dialog. The translators have to be in place
 * before the widgets are built, because the texts are read right after construction.
 */
#include "App/Launch/QtChineseTranslations.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QMessageBox>
#include <QStringList>
#include <QTranslator>

#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// Qt's own words as a person meets them: a standard button, the file dialog's places and its column headers.
TEST(QtChineseTranslationsTests, QtsOwnWordsComeInChinese) {
    QApplication& application = testing::qtTestApplication();
    ASSERT_TRUE(QtChineseTranslations::install(application));
    // Once is enough: a second call installs nothing more.
    EXPECT_TRUE(QtChineseTranslations::install(application));
    // The translators are found as children of the application, so a second install that added
    // another would make this 2.
    EXPECT_EQ(application.findChildren<QTranslator*>().size(), 1);

    QMessageBox box(QMessageBox::Warning, QStringLiteral("提示"), QStringLiteral("提示"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // Button texts can hold an & that marks the shortcut letter, so it is taken out before
    // comparing.
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(u'&'), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("取消"));

    QFileDialog dialog;
    // A native dialog would have no Qt child widgets to search, so the sidebar and the file model
    // could not be found.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_NE(places, nullptr);
    QStringList placeNames;
    for (int row = 0; row < places->model()->rowCount(); ++row) {
        placeNames << places->model()->index(row, 0).data().toString();
    }
    EXPECT_TRUE(placeNames.contains(QStringLiteral("计算机"))) << placeNames.join(u',').toStdString();
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QStringList headers;
    for (int column = 0; column < model->columnCount(); ++column) {
        headers << model->headerData(column, Qt::Horizontal).toString();
    }
    // Only the absence of the English headers is checked, so the exact Chinese wording is left
    // open.
    EXPECT_FALSE(headers.contains(QStringLiteral("Name"))) << headers.join(u',').toStdString();
    EXPECT_FALSE(headers.contains(QStringLiteral("Size"))) << headers.join(u',').toStdString();
}

}  // namespace
}  // namespace lumenvale
