/*
 * Writes through the clipboard class and reads back from Qt's own clipboard: Chinese text and a
 * line break must survive, and an empty string must replace the earlier text, not be ignored.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "App/Desktop/QtClipboard.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

TEST(QtClipboardTests, ReplacesTheClipboardTextAndKeepsAnEmptyString) {
    testing::qtTestApplication();
    QtClipboard clipboard;
    clipboard.writeString("第一行\nsecond line");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("第一行\nsecond line"));
    clipboard.writeString("");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

}  // namespace
}  // namespace lumenvale
