/*
 * Checks where icon images are looked up, when they are loaded again, and what icons and symbols
 * paint. The cache accepts a loader and a bundle root, so a test can count loads, make one fail,
 * or name a root that does not exist and push the lookup on to the working directory. Painting is
 * judged by rendering into an image and counting the pixels that are not fully transparent, or by
 * reading one pixel's colour.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <filesystem>

#include "App/Views/Icons/LucideIcon.hpp"
#include "App/Views/Icons/LucideIconImageCache.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

// Runs a test inside a folder of its own, so "Resources/" under the working directory is the test's.
class InFolder {
public:
    // The old path is read in the initialiser, before the body changes the directory for the whole
    // process. Declare this after the TemporaryFolder: destructors run in reverse, so the working
    // directory is put back before the folder object goes.
    explicit InFolder(const std::filesystem::path& folder) : before_(QDir::currentPath()) {
        QDir::setCurrent(QString::fromStdString(folder.string()));
    }
    ~InFolder() { QDir::setCurrent(before_); }

private:
    QString before_;
};

// QRect's bottom() and right() are the last row and column inside it, hence <=: QRect(0, 0, 20, 1)
// covers x 0 to 19 on row 0. A faint antialiased pixel counts as much as a solid one. The area has
// to lie within the image.
int paintedPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return count;
}

class LucideIconImageCacheTests : public ::testing::Test {
protected:
    void SetUp() override { testing::qtTestApplication(); }
};

TEST_F(LucideIconImageCacheTests, TwoDrawsLoadTheFileOnce) {
    int loads = 0;
    LucideIconImageCache cache([&](const QString& path) {
        ++loads;
        return LucideIconImageCache::loadSvg(path);
    });
    // The icon is handed a pointer to the cache, so the cache is declared first and outlives it.
    LucideIcon icon(LucideIconKind::copy, 20, nullptr, &cache);
    icon.grab();
    icon.grab();
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(icon.content().fallback);
}

TEST_F(LucideIconImageCacheTests, AFailedLoadIsTriedAgainOnTheNextDraw) {
    int loads = 0;
    LucideIconImageCache cache([&](const QString& path) {
        // The first call fails and later ones load the real file. The second request therefore
        // loads again and the third is answered from the cache, which makes two loads for three
        // requests.
        return ++loads == 1 ? nullptr : LucideIconImageCache::loadSvg(path);
    });
    EXPECT_EQ(cache.image(LucideIconKind::info), nullptr);
    EXPECT_NE(cache.image(LucideIconKind::info), nullptr);
    EXPECT_NE(cache.image(LucideIconKind::info), nullptr);
    EXPECT_EQ(loads, 2);
}

TEST_F(LucideIconImageCacheTests, TheBundleComesFirstThenResourcesUnderTheWorkingDirectory) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder / "Resources");
    // QFile::copy does not create missing folders, so Resources has to exist by now. With the file
    // in both places, the first lookup below shows which one wins.
    ASSERT_TRUE(QFile::copy(QStringLiteral(":/Resources/lucide-share.svg"),
                            QString::fromStdString((folder / "Resources" / "lucide-share.svg").string())));
    InFolder inside(folder.path());

    LucideIconImageCache bundled;
    EXPECT_EQ(bundled.resourceURL(LucideIconKind::share), QStringLiteral(":/Resources/lucide-share.svg"));

    LucideIconImageCache withoutBundle(LucideIconImageCache::loadSvg, QStringLiteral("/nonexistent-bundle"));
    const auto url = withoutBundle.resourceURL(LucideIconKind::share);
    ASSERT_TRUE(url.has_value());
    // The temporary folder's path may run through a symbolic link while the working directory is
    // reported resolved, so the expected path is made canonical before comparing.
    EXPECT_EQ(std::filesystem::path(url->toStdString()), std::filesystem::canonical(folder.path()) / "Resources" / "lucide-share.svg");
    EXPECT_NE(withoutBundle.image(LucideIconKind::share), nullptr);
    EXPECT_EQ(withoutBundle.resourceURL(LucideIconKind::plus), std::nullopt);
}

TEST_F(LucideIconImageCacheTests, WithoutAnySvgTheIconShowsTheBubbleAtEightyTwoPercent) {
    TemporaryFolder folder;
    InFolder inside(folder.path());
    LucideIconImageCache empty(LucideIconImageCache::loadSvg, QStringLiteral("/nonexistent-bundle"));
    LucideIcon icon(LucideIconKind::plus, 20, nullptr, &empty);
    EXPECT_EQ(icon.size(), QSize(20, 20));
    const auto content = icon.content();
    EXPECT_TRUE(content.fallback);
    // 20 * 0.82 is 16.4, which leaves 1.8 free on each side.
    EXPECT_DOUBLE_EQ(content.glyphSide, 16.4);

    icon.setColor(Qt::white);
    const QImage image = icon.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The glyph stays inside its centred 16.4 square: the outer ring of pixels is empty.
    EXPECT_GT(paintedPixels(image, QRect(2, 2, 16, 16)), 20);
    EXPECT_EQ(paintedPixels(image, QRect(0, 0, 20, 1)), 0);
    EXPECT_EQ(paintedPixels(image, QRect(0, 0, 1, 20)), 0);
}

TEST_F(LucideIconImageCacheTests, EveryKindAndEveryMappedSymbolHasACompiledDrawing) {
    LucideIconImageCache cache;
    for (const LucideIconKind kind : allLucideIconKinds) {
        EXPECT_NE(cache.image(kind), nullptr) << toString(kind);
    }
    for (const std::string_view symbol : SymbolImages::symbols()) {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory; without the fill, leftover alpha would be
        // counted as paint.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EXPECT_TRUE(SymbolImages::draw(painter, symbol, QRectF(0, 0, 16, 16), Qt::white)) << symbol;
        painter.end();
        EXPECT_GT(paintedPixels(image, image.rect()), 0) << symbol;
    }
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    EXPECT_FALSE(SymbolImages::draw(painter, "no.such.symbol", QRectF(0, 0, 16, 16), Qt::white));
}

// A filled symbol reads as the outline's pressed state: clearly more ink than the outline, in the same place.
TEST_F(LucideIconImageCacheTests, FilledSymbolsAreFilledNotTheirOutline) {
    const auto ink = [](std::string_view symbol) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EXPECT_TRUE(SymbolImages::draw(painter, symbol, QRectF(0, 0, 32, 32), Qt::white)) << symbol;
        painter.end();
        return paintedPixels(image, image.rect());
    };
    for (const auto& [outline, filled] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"pin", "pin.fill"}, {"checkmark.circle", "checkmark.circle.fill"}}) {
        // Multiplying before dividing keeps the integer bound close: an outline of 101 pixels
        // gives 1313 / 10 = 131, so the filled form needs at least 132.
        EXPECT_GT(ink(filled), ink(outline) * 13 / 10) << filled;
    }
}

TEST_F(LucideIconImageCacheTests, TheIconTakesTheForegroundColour) {
    LucideIcon icon(LucideIconKind::starFill, 20);
    icon.setColor(QColor(255, 0, 0));
    const QImage image = icon.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // A pixel well inside the star, away from its antialiased edges, so full alpha and pure red
    // can be expected exactly.
    const QRgb centre = image.pixel(10, 11);
    EXPECT_EQ(qAlpha(centre), 255);
    EXPECT_EQ(qRed(centre), 255);
    EXPECT_EQ(qGreen(centre), 0);
}

}  // namespace
}  // namespace lumenvale
