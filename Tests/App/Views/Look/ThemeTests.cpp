#include "App/Views/Look/Theme.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <cstdio>

#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// Times, durations and counts are drawn with digits of one width, so "11:11" and "00:00" line up and a running
// clock does not jitter. The family's figures are tabular in every weight, which is why the font has no separate
// monospaced-digit variant; this holds the family to it.
TEST(Theme, DigitsHaveOneWidthInEveryWeight) {
    testing::qtTestApplication();
    for (const auto weight : {Theme::Weight::regular, Theme::Weight::medium, Theme::Weight::semibold,
                              Theme::Weight::bold}) {
        for (const double size : {11.0, 13.5}) {
            const QFontMetricsF metrics(Theme::font(size, weight));
            const double zero = metrics.horizontalAdvance(QChar('0'));
            for (char digit = '1'; digit <= '9'; ++digit) {
                EXPECT_EQ(metrics.horizontalAdvance(QChar(digit)), zero)
                    << digit << " at " << size << " weight " << static_cast<int>(weight);
            }
        }
    }
}

// The desktop's font DPI at 144 (Xft.dpi, QT_FONT_DPI) draws the text half as large again on screen, never twice
// over: through Qt's device pixel ratio where its high-DPI scaling is on (the default), through the fonts' own size
// where it is off. Qt reads both at start, so each is tried in a child of this program, which answers the device
// pixels of a 13 px text.
TEST(Theme, TextFollowsTheDesktopsFontDpi) {
    if (qEnvironmentVariableIsSet("LUMENVALE_FONT_DPI_CHILD")) {
        testing::qtTestApplication();
        const double devicePixels =
            QFontInfo(Theme::font(13)).pixelSize() * QGuiApplication::primaryScreen()->devicePixelRatio();
        std::printf("device-pixels=%.2f\n", devicePixels);
        return;
    }
    testing::qtTestApplication();
    struct Case {
        const char* name;
        QStringList environment;
        double devicePixels;
    };
    const Case cases[] = {
        {"96 dpi", {}, 13},
        {"144 dpi", {QStringLiteral("QT_FONT_DPI=144")}, 19.5},
        {"144 dpi without scaling", {QStringLiteral("QT_FONT_DPI=144"), QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0")}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess child;
        QStringList environment = QProcess::systemEnvironment();
        environment.removeIf([](const QString& entry) {
            return entry.startsWith(QStringLiteral("QT_FONT_DPI=")) || entry.startsWith(QStringLiteral("QT_ENABLE_HIGHDPI"));
        });
        environment << QStringLiteral("LUMENVALE_FONT_DPI_CHILD=1") << c.environment;
        child.setEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=Theme.TextFollowsTheDesktopsFontDpi")});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitCode(), 0);
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        const qsizetype at = output.indexOf(QStringLiteral("device-pixels="));
        ASSERT_GE(at, 0) << output.toStdString();
        const double measured = output.mid(at + 14).section(u'\n', 0, 0).toDouble();
        EXPECT_NEAR(measured, c.devicePixels, 0.51);
    }
}

}  // namespace
}  // namespace lumenvale
