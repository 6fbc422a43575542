#include "App/Views/Application/LumenvaleApplication.hpp"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QWidget>
#include <QWindow>

#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// The notice of a native Wayland start belongs to the subtitle window: a box without a parent, shown before that
// window, opened beneath it where nobody saw it.
TEST(LumenvaleApplicationTests, TheNativeWaylandNoticeOpensAsTheSubtitleWindowsOwnBox) {
    (void)testing::qtTestApplication();
    QWidget subtitle;
    subtitle.setWindowTitle(QStringLiteral("实时字幕"));
    subtitle.resize(400, 200);
    subtitle.show();

    QMessageBox* box = LumenvaleApplication::showNativeWaylandNotice(&subtitle);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isWindow());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->parentWidget(), &subtitle);
    ASSERT_NE(box->windowHandle(), nullptr);
    EXPECT_EQ(box->windowHandle()->transientParent(), subtitle.windowHandle());
    EXPECT_TRUE(box->text().contains(QStringLiteral("Wayland")));
    delete box;
}

}  // namespace
}  // namespace lumenvale
