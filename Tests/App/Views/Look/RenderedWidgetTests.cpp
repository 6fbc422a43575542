#include "App/Views/Look/RenderedWidget.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QImage>

#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// A white panel with a red child in a nested white section, each child under an opacity effect, as the export
// popover's content picker and button are.
struct RenderedWidgetScene {
    QWidget panel;
    QWidget* section = nullptr;
    QWidget* child = nullptr;
    QGraphicsOpacityEffect* effect = nullptr;

    explicit RenderedWidgetScene(double opacity) {
        const auto filled = [](QWidget* widget, Qt::GlobalColor color) {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::Window, color);
            widget->setPalette(palette);
            widget->setAutoFillBackground(true);
        };
        panel.resize(120, 80);
        filled(&panel, Qt::white);
        section = new QWidget(&panel);
        section->setGeometry(10, 10, 100, 60);
        filled(section, Qt::white);
        child = new QWidget(section);
        child->setGeometry(20, 15, 40, 20);
        filled(child, Qt::red);
        effect = new QGraphicsOpacityEffect(child);
        effect->setOpacity(opacity);
        child->setGraphicsEffect(effect);
        panel.show();
    }
};

// Where the picture holds red, in its own pixels.
QRect redPixels(const QImage& image) {
    QRect found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 200 && pixel.green() < 140) found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

TEST(RenderedWidget, ChildrenUnderAnEffectLieWhereTheyAreAtEveryPixelRatio) {
    testing::qtTestApplication();
    for (const double opacity : {1.0, 0.6}) {
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(::testing::Message() << "opacity " << opacity << ", ratio " << ratio);
            RenderedWidgetScene scene(opacity);
            const QPixmap picture = renderedWidget(scene.panel, ratio);
            EXPECT_EQ(picture.size(), QSize(120, 80) * ratio);
            EXPECT_EQ(picture.devicePixelRatio(), ratio);
            const QImage image = picture.toImage();
            const QRect expected(QPoint(30, 25) * ratio, QSize(40, 20) * ratio);
            EXPECT_EQ(redPixels(image), expected);
            // A faded child is drawn faded: its effect was kept.
            const QColor inside = image.pixelColor(expected.center());
            EXPECT_EQ(inside.green() > 60, opacity < 1) << inside.name().toStdString();
            EXPECT_TRUE(scene.effect->isEnabled());
        }
    }
}

}  // namespace
}  // namespace lumenvale
