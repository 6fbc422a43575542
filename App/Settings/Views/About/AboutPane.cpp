/*
 * Builds the about section once, in the constructor; nothing refreshes it later, so it shows the
 * values it was given. The icon and the product name are small widgets that paint themselves, and
 * the rest are labels and buttons owned through Qt's layouts. Stretches at both ends of the column
 * and of the button row keep the content centred. Clicks go out through the opener and the
 * executor, which are held by reference and must outlive the pane.
 */
#include "App/Settings/Views/About/AboutPane.hpp"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "App/Desktop/DesktopOpener.hpp"
#include "App/Settings/Views/About/AboutActionButton.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {
namespace about_pane {

constexpr const char* productName = "Lumenvale";

// Starts from the application's font, so the family follows the system and only size and weight
// are replaced. The size is cut to a whole number before Theme::textPixels() turns it into pixels.
QFont systemFont(double size, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(Theme::textPixels(static_cast<int>(size)));
    font.setWeight(weight);
    return font;
}

QLabel* centredLabel(const QString& text, const QFont& font, const QColor& color) {
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    // QLabel draws its text in the WindowText role, so changing that one colour in the label's own
    // palette is enough.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// The icon at 88 × 88 with the accent's shadow under it.
class IconView final : public QWidget {
public:
    explicit IconView(QIcon icon) : icon_(std::move(icon)) {
        setFixedSize(static_cast<int>(AboutPane::iconSide), static_cast<int>(AboutPane::iconSide));
        auto* shadow = new QGraphicsDropShadowEffect(this);
        QColor color = Theme::accent();
        color.setAlphaF(0.35f);
        shadow->setColor(color);
        shadow->setBlurRadius(30);
        // Moved 8 px straight down, the blur shows more below the icon than above it.
        shadow->setOffset(0, 8);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Resizable: the largest image the icon has, scaled to the square.
        const QList<QSize> sizes = icon_.availableSizes();
        // Starting from the view's size in device pixels means an icon that lists no sizes is
        // still asked for a sharp image: 176 × 176 at a ratio of 2.
        QSize largest = size() * devicePixelRatio();
        for (const QSize& available : sizes) largest = largest.expandedTo(available);
        painter.drawPixmap(rect(), icon_.pixmap(largest));
    }

private:
    QIcon icon_;
};

// The product name filled with white fading to 85 % from top to bottom.
class GradientTitle final : public QWidget {
public:
    GradientTitle() : font_(systemFont(26, QFont::Bold)) {
        const QFontMetricsF metrics(font_);
        // The text width is rounded up and given 2 px to spare, since a width cut to whole pixels
        // could clip the last letter.
        setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(productName))) + 2,
                     static_cast<int>(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient spans the widget's height in its own coordinates; the lower alpha is 217,
        // as 0.85 × 255 = 216.75 is rounded.
        QLinearGradient fill(0, 0, 0, height());
        fill.setColorAt(0, QColor(255, 255, 255));
        fill.setColorAt(1, QColor(255, 255, 255, static_cast<int>(std::lround(0.85 * 255))));
        // drawText() colours letters with the pen and ignores the painter's brush, so the gradient
        // has to be the pen's brush.
        painter.setPen(QPen(QBrush(fill), 1));
        painter.setFont(font_);
        painter.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(productName));
    }

private:
    QFont font_;
};

}  // namespace about_pane

using namespace about_pane;

AboutPane::AboutPane(std::string websiteURL, std::string feedbackURL, Environment environment, QWidget* parent)
    : QWidget(parent) {
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(spacing);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);

    auto* header = new QVBoxLayout;
    header->setSpacing(headerSpacing);
    if (!environment.icon.isNull()) {
        icon_ = new IconView(environment.icon);
        header->addWidget(icon_, 0, Qt::AlignHCenter);
    }
    // Name and version have a layout of their own, so the gap between them is 6 and not the
    // header's 14.
    auto* titles = new QVBoxLayout;
    titles->setSpacing(titleSpacing);
    titles->addWidget(new GradientTitle, 0, Qt::AlignHCenter);
    titles->addWidget(centredLabel(qt(environment.versionText), systemFont(13, QFont::Medium), Theme::txSecondary()));
    header->addLayout(titles);
    column->addLayout(header);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(actionSpacing);
    actions->setContentsMargins(0, 2, 0, 0);
    actions->addStretch(1);
    // The environment is a parameter and ends with the constructor, but its opener member refers
    // to an object outside it, so the click closures can keep that reference. The addresses are
    // copied into the closures for the same reason.
    DesktopOpener& opener = environment.opener;
    if (!websiteURL.empty()) {
        website_ = AboutActionButton::make(qt(localized("官网")), "globe", qt(localized("打开 Lumenvale 官网")),
                                           [&opener, websiteURL] { (void)opener.openURL(websiteURL); });
        actions->addWidget(website_, 0, Qt::AlignVCenter);
    }
    if (!feedbackURL.empty()) {
        feedback_ = AboutActionButton::make(qt(localized("邮箱反馈")), "envelope",
                                            qt(localized("发送邮件到") + " " + environment.feedbackAddress),
                                            [&opener, feedbackURL] { (void)opener.openURL(feedbackURL); });
        actions->addWidget(feedback_, 0, Qt::AlignVCenter);
    }
    update_ = AboutActionButton::make(
        qt(localized("检查更新")), "arrow.clockwise", qt(localized("检查 Lumenvale 是否有新版本")),
        [&executor = environment.mainExecutor, check = environment.checkForUpdates] {
            // An empty function is tested at the click, so the button is present either way and
            // then does nothing.
            if (check) executor.post(check);
        });
    actions->addWidget(update_, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    column->addLayout(actions);

    auto* footer = new QVBoxLayout;
    footer->setSpacing(footerSpacing);
    footer->addWidget(centredLabel(qt(environment.slogan), systemFont(13, QFont::Normal), Theme::txTertiary()));
    footer->addWidget(centredLabel(qt(environment.legalNotice), systemFont(11, QFont::Normal), Theme::txQuat()));
    column->addLayout(footer);
    column->addStretch(1);
}

}  // namespace lumenvale
