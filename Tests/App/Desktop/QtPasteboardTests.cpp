/*
 * Writes through the pasteboard object and reads back through the application's own clipboard.
 * Non-ASCII text with a line break must arrive intact, and an empty string must replace the
 * earlier text.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "App/Desktop/QtPasteboard.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

TEST(QtPasteboardTests, ReplacesTheClipboardTextAndKeepsAnEmptyString) {
    testing::qtTestApplication();
    QtPasteboard pasteboard;
    pasteboard.writeString("第一行\nsecond line");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("第一行\nsecond line"));
    pasteboard.writeString("");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

}  // namespace
}  // namespace lumenvale
