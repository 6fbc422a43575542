#include "App/Views/Look/Theme.hpp"

#include <gtest/gtest.h>

#include <QFontMetricsF>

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

}  // namespace
}  // namespace lumenvale
