/*
 * Lays out sheets of icons, symbols, controls and window backdrops, saves each as a screenshot,
 * and asserts the parts that a program can judge. Each test holds one parentless root widget in a
 * unique_ptr and hangs the rest below it, so Qt's parent ownership frees what is created with
 * plain new. States such as hover are set up before the root is sized to its contents and saved.
 * The backdrop test also reads alpha values from single windows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include "App/Views/Controls/PaneResizeDivider.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Controls/SegmentedControl.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/Controls/ToolbarIconButton.hpp"
#include "App/Views/Icons/GlyphSquare.hpp"
#include "App/Views/Icons/LucideIcon.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/Window/RoundedWindow.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// A cell of the symbol sheet: the stand-in drawing and its symbol name.
class SymbolCell final : public QWidget {
public:
    explicit SymbolCell(std::string_view symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) {
        // The drawing takes x 2 to 18 and the name starts at 22, which leaves 128 of the 150 for
        // text.
        setFixedSize(150, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolImages::draw(painter, symbol_, QRectF(2, 3, 16, 16), Theme::txPrimary());
        painter.setPen(Theme::txSecondary());
        painter.setFont(Theme::font(10));
        // A string_view need not end in a zero byte, so its length is passed along.
        painter.drawText(QRectF(22, 0, 128, 22), Qt::AlignVCenter, QString::fromUtf8(symbol_.data(), symbol_.size()));
    }

private:
    // Refers to the caller's characters without copying them, so they have to outlive the cell.
    std::string_view symbol_;
};

// Stands for the desktop behind a window, so that translucency shows.
class Wallpaper final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(70, 130, 200));
        gradient.setColorAt(1, QColor(230, 150, 60));
        painter.fillRect(rect(), gradient);
        painter.setPen(QPen(QColor(255, 255, 255, 120), 3));
        // Each line climbs at 45 degrees from the bottom edge to the top. Starting at -height()
        // covers the upper left corner as well: at height 160 the first line runs from (-160, 160)
        // to (0, 0).
        for (int x = -height(); x < width(); x += 24) painter.drawLine(x, height(), x + height(), 0);
    }
};

// Without a parent the caller owns the panel. A child widget paints its palette's Window colour
// only with automatic filling on, so both are set. The palette is changed in a copy and put back,
// since palette() gives read-only access.
QWidget* backgroundPanel(QWidget* parent = nullptr) {
    auto* panel = new QWidget(parent);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Theme::bgWindow());
    panel->setPalette(palette);
    return panel;
}

class KitScreenshotsTests : public ::testing::Test {
protected:
    void SetUp() override { testing::qtTestApplication(); }
};

TEST_F(KitScreenshotsTests, IconSheet) {
    std::unique_ptr<QWidget> sheet(backgroundPanel());
    auto* layout = new QVBoxLayout(sheet.get());
    auto* icons = new QHBoxLayout;
    // Borrowed pointers for the check after layout; the sheet owns the icons.
    std::vector<LucideIcon*> drawn;
    for (const LucideIconKind kind : allLucideIconKinds) {
        auto* icon = new LucideIcon(kind, 20, sheet.get());
        icon->setColor(Theme::txPrimary());
        icons->addWidget(icon);
        drawn.push_back(icon);
    }
    layout->addLayout(icons);
    auto* grid = new QGridLayout;
    const auto symbols = SymbolImages::symbols();
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        // Five cells to a row: symbol 7 goes to row 7 / 5 = 1, column 7 % 5 = 2.
        grid->addWidget(new SymbolCell(symbols[i], sheet.get()), static_cast<int>(i / 5), static_cast<int>(i % 5));
    }
    layout->addLayout(grid);
    sheet->adjustSize();
    // Makes a missing icon image fail the test, since a sheet with the fallback drawing would
    // still be saved.
    for (LucideIcon* icon : drawn) EXPECT_FALSE(icon->content().fallback) << toString(icon->kind());
    EXPECT_TRUE(testing::saveScreenshots(*sheet, "kit-icons"));
}

TEST_F(KitScreenshotsTests, ControlKitInItsStates) {
    std::unique_ptr<QWidget> page(backgroundPanel());
    // With the width fixed, adjustSize() below can change only the height.
    page->setFixedWidth(560);
    auto* layout = new QVBoxLayout(page.get());
    layout->setSpacing(10);
    for (const bool hovered : {false, true}) {
        auto* row = new QHBoxLayout;
        for (const auto kind : {PushButton::Kind::normal, PushButton::Kind::primary, PushButton::Kind::tinted,
                                PushButton::Kind::danger}) {
            auto* button = new PushButton(QStringLiteral("导出 PDF"), kind, {.leadingSystemImage = "doc.on.doc.fill"},
                                          {}, page.get());
            if (hovered) {
                // Sent straight to the button, so hover does not depend on where the real pointer
                // is. No leave event follows, and the state is still there when the page is saved.
                QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                QApplication::sendEvent(button, &enter);
            }
            row->addWidget(button);
        }
        // Shares a row with four other buttons in a page 560 wide, which puts its long title under
        // pressure for space.
        row->addWidget(new PushButton(QStringLiteral("一个很长很长很长的按钮标题不会换行"), PushButton::Kind::normal,
                                      {.height = 24}, {}, page.get()));
        layout->addLayout(row);
    }
    auto* toolbar = new QHBoxLayout;
    struct State {
        bool active;
        bool hovered;
    };
    // Covers the four combinations of active and hovered.
    for (const State state : {State{false, false}, State{false, true}, State{true, false}, State{true, true}}) {
        auto* button = new ToolbarIconButton(LucideIconKind::leftSidebarOpen, state.active, 15, {}, page.get());
        if (state.hovered) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(button, &enter);
        }
        toolbar->addWidget(button);
    }
    // Names a symbol by string, where the buttons above pass a LucideIconKind.
    toolbar->addWidget(new ToolbarIconButton(std::string("pin.slash.fill"), false, 15, {}, page.get()));
    toolbar->addWidget(new SwitchToggle(true, page.get()));
    toolbar->addWidget(new SwitchToggle(false, page.get()));
    toolbar->addWidget(new GlyphSquare("mic.fill", std::nullopt, Theme::danger(), 26, page.get()));
    toolbar->addWidget(new GlyphSquare(std::nullopt, LucideIconKind::captions, Theme::accent(), 26, page.get()));
    toolbar->addWidget(new GlyphSquare("waveform", std::nullopt, QColor(10, 132, 255), 26, page.get()));
    // Given neither a symbol nor an icon kind, so the sheet shows that case too.
    toolbar->addWidget(new GlyphSquare(std::nullopt, std::nullopt, Theme::warning(), 26, page.get()));
    // Takes up the spare width, so the controls stay together at the start of the row.
    toolbar->addStretch();
    layout->addLayout(toolbar);
    layout->addWidget(new SegmentedControl({QStringLiteral("中文"), QStringLiteral("English"), QStringLiteral("双语")},
                                           1, false, {}, page.get()));
    layout->addWidget(new SegmentedControl({QStringLiteral("关"), QStringLiteral("开")}, 7, true, {}, page.get()));
    auto* panes = new QHBoxLayout;
    panes->addWidget(new QLabel(QStringLiteral("侧栏"), page.get()));
    // This divider is drawn but not dragged, so both callbacks are left empty.
    panes->addWidget(new PaneResizeDivider(PaneResizeDivider::LineEdge::center, {}, {}, page.get()));
    panes->addWidget(new QLabel(QStringLiteral("正文 🇨🇳 🇯🇵"), page.get()));
    layout->addLayout(panes);
    page->adjustSize();
    EXPECT_TRUE(testing::saveScreenshots(*page, "kit-controls"));
}

TEST_F(KitScreenshotsTests, BackdropsPlainTranslucentAndHidden) {
    std::unique_ptr<QWidget> page(new Wallpaper);
    auto* layout = new QHBoxLayout(page.get());
    const auto content = [&](const QString& text) {
        auto* label = new QLabel(text);
        label->setFont(Theme::font(14, Theme::Weight::semibold));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: #F2F2F4"));
        return label;
    };
    // The order of the calls matters: each window is appended to the layout, and image() below
    // finds it by that position, from 0 for the first to 4 for the one with hidden chrome. A
    // window inserted in between would shift the checks to the wrong backdrop.
    const auto add = [&](RoundedWindow::Look look, const QString& text) {
        auto* window = new RoundedWindow(look, content(text), page.get());
        // The fixed size keeps the sampled points meaningful: (100, 110) is in the body below the
        // centred text, (100, 0) is the middle of the top edge, and (1, 1) is in a corner.
        window->setFixedSize(200, 140);
        layout->addWidget(window);
    };
    add({.cornerRadius = 24, .cornerRadii = RectangleCornerRadii{24, 24, 24, 24}, .translucent = false,
         .solid = QColor(20, 40, 80), .opacity = 1.0, .translucentSolidOpacity = 0.15},
        QStringLiteral("字幕 1.0 🇨🇳"));
    add({.cornerRadius = 24, .translucent = false, .solid = QColor(20, 40, 80), .opacity = 0.5},
        QStringLiteral("字幕 0.5"));
    add({.cornerRadius = 24, .translucent = true, .solid = Theme::bgWindow(), .opacity = 1.0,
         .translucentSolidOpacity = 0.7},
        QStringLiteral("设置 半透明"));
    // Mixes radii of 24 and 0, so the picture shows rounded and square corners on one window.
    add({.cornerRadius = 24, .cornerRadii = RectangleCornerRadii{24, 0, 0, 24}, .translucent = true,
         .solid = Theme::bgWindow(), .opacity = 0.5},
        QStringLiteral("历史 0.5"));
    add({.cornerRadius = 24, .translucent = true, .solid = Theme::bgWindow(), .hideChrome = true},
        QStringLiteral("hideChrome"));
    page->adjustSize();
    const auto image = [&](int index) {
        // Grabbing the window alone leaves out the wallpaper behind it, so the alpha read here is
        // the window's own coverage. In a grab of the whole page the wallpaper would make it
        // opaque.
        return layout->itemAt(index)->widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    // Hidden chrome draws no backdrop and no border; a plain backdrop's corner is rounded off, its body opaque,
    // or half covered at opacity 0.5.
    EXPECT_EQ(qAlpha(image(4).pixel(100, 110)), 0);
    EXPECT_EQ(qAlpha(image(4).pixel(100, 0)), 0);
    // The corner's arc has its centre at (24, 24). The middle of this pixel is about 31.8 away,
    // beyond the radius of 24, so nothing may be painted there.
    EXPECT_EQ(qAlpha(image(0).pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(image(0).pixel(100, 110)), 255);
    // Half of 255 is 127.5; the tolerance of 2 allows for rounding while blending.
    EXPECT_NEAR(qAlpha(image(1).pixel(100, 110)), 128, 2);
    // The hairline border sits on the edge.
    EXPECT_GT(qAlpha(image(1).pixel(100, 0)), qAlpha(image(1).pixel(100, 110)));
    EXPECT_TRUE(testing::saveScreenshots(*page, "kit-backdrops"));
}

}  // namespace
}  // namespace lumenvale
