#include "App/Subtitle/Views/SubtitleCaptionEmptyView.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QEasingCurve>
#include <algorithm>

#include "App/Session/LiveCaptionUserMessages.hpp"
#include "App/Views/QtString.hpp"
#include "App/Views/SymbolImages.hpp"
#include "App/Views/Theme.hpp"

namespace lumenvale {

namespace {

struct CaptionEmptyTexts {
    std::string title;
    std::vector<std::string> hints;
};

CaptionEmptyTexts captionEmptyTexts(SubtitleCaptionEmptyView::Presentation presentation) {
    using Presentation = SubtitleCaptionEmptyView::Presentation;
    switch (presentation) {
        case Presentation::idle:
            return {LiveCaptionUserMessages::idleTitle(), {LiveCaptionUserMessages::idleSubtitle()}};
        case Presentation::checking:
            return {LiveCaptionUserMessages::checkingTitle(), {LiveCaptionUserMessages::checkingSubtitle()}};
        case Presentation::silent:
            return {LiveCaptionUserMessages::silentTitle(), LiveCaptionUserMessages::silentSubtitleLines()};
    }
    return {};
}

// Elides after shrinking the font to 0.85 of its size, as a one-line label with a minimum scale would.
QString captionEmptyFitted(const QString& text, QFont& font, double width) {
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > width) {
        const double scale = std::max(0.85, width / natural);
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale)));
    }
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

}  // namespace

SubtitleCaptionEmptyView::SubtitleCaptionEmptyView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each frame repaints the badge alone: the texts around it do not move.
    pulse_.setInterval(pulseFrameMilliseconds);
    connect(&pulse_, &QTimer::timeout, this, [this] {
        phase_ = pulsePhase(pulseClock_.elapsed());
        if (badgeRect_.isEmpty()) {
            update();
        } else {
            update(badgeRect_.toAlignedRect().adjusted(-1, -1, 1, 1));
        }
    });
}

double SubtitleCaptionEmptyView::pulsePhase(qint64 milliseconds) {
    constexpr qint64 half = 1250;
    const qint64 within = milliseconds % (2 * half);
    const double t = static_cast<double>(within < half ? within : 2 * half - within) / half;
    return QEasingCurve(QEasingCurve::InOutSine).valueForProgress(t);
}

void SubtitleCaptionEmptyView::setPresentation(Presentation presentation, bool pulsing) {
    presentation_ = presentation;
    pulsing_ = pulsing && presentation == Presentation::checking;
    if (pulsing_ && !pulse_.isActive()) {
        phase_ = 0;
        pulseClock_.start();
        pulse_.start();
    } else if (!pulsing_) {
        pulse_.stop();
        phase_ = 1;
    }
    update();
}

QColor SubtitleCaptionEmptyView::tint(Presentation presentation) {
    switch (presentation) {
        case Presentation::idle:
            return Theme::accentHi();
        case Presentation::checking:
            return Theme::rgb(100, 210, 255);
        case Presentation::silent:
            return Theme::warning();
    }
    return Theme::accentHi();
}

const char* SubtitleCaptionEmptyView::symbol(Presentation presentation) {
    switch (presentation) {
        case Presentation::idle:
            return "play.circle";
        case Presentation::checking:
            return "dot.radiowaves.left.and.right";
        case Presentation::silent:
            return "exclamationmark.triangle";
    }
    return "play.circle";
}

double SubtitleCaptionEmptyView::iconScale(Presentation presentation, bool pulsing, double phase) {
    if (presentation != Presentation::checking || !pulsing) return 0.96;
    return 0.96 + 0.08 * phase;
}

double SubtitleCaptionEmptyView::iconOpacity(Presentation presentation, bool pulsing, double phase) {
    if (presentation != Presentation::checking) return 1;
    if (!pulsing) return 0.58;
    return 0.58 + 0.42 * phase;
}

void SubtitleCaptionEmptyView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const CaptionEmptyTexts texts = captionEmptyTexts(presentation_);
    const double spacing = 14;

    QFont titleFont = Theme::font(20, Theme::Weight::bold);
    QFont hintFont = Theme::font(13, Theme::Weight::medium);
    const double rowWidth = std::min<double>(width(), maximumWidth);
    const double textWidthLimit = std::max(0.0, rowWidth - badgeSide - spacing);
    const QString title = captionEmptyFitted(qt(texts.title), titleFont, textWidthLimit);
    std::vector<QString> hints;
    std::vector<QFont> hintFonts;
    double textWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
    for (const std::string& hint : texts.hints) {
        QFont font = hintFont;
        hints.push_back(captionEmptyFitted(qt(hint), font, textWidthLimit));
        hintFonts.push_back(font);
        textWidth = std::max(textWidth, QFontMetricsF(font).horizontalAdvance(hints.back()));
    }
    const QFontMetricsF titleMetrics(titleFont);
    double textHeight = 1 + titleMetrics.height() + 7;
    for (const QFont& font : hintFonts) textHeight += QFontMetricsF(font).height();
    textHeight += std::max<double>(0, static_cast<double>(hintFonts.size()) - 1);

    const double contentWidth = badgeSide + spacing + std::min(textWidth, textWidthLimit);
    const double contentHeight = std::max(badgeSide, textHeight);
    const QPointF origin((width() - contentWidth) / 2, (height() - contentHeight) / 2 - 10);

    // The badge.
    const QColor color = tint(presentation_);
    const QRectF badge(origin, QSizeF(badgeSide, badgeSide));
    badgeRect_ = badge;
    QColor fill = color;
    fill.setAlphaF(0.1f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(badge);
    QColor stroke = color;
    stroke.setAlphaF(0.22f);
    painter.setPen(QPen(stroke, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(badge.adjusted(0.25, 0.25, -0.25, -0.25));
    const double scale = iconScale(presentation_, pulsing_, phase_);
    const double side = 22 * scale;
    painter.save();
    painter.setOpacity(iconOpacity(presentation_, pulsing_, phase_));
    SymbolImages::draw(painter, symbol(presentation_),
                       QRectF(badge.center().x() - side / 2, badge.center().y() - side / 2, side, side), color);
    painter.restore();

    // The texts.
    const double textX = origin.x() + badgeSide + spacing;
    double y = origin.y() + 1;
    painter.setFont(titleFont);
    painter.setPen(Theme::txPrimary());
    painter.drawText(QRectF(textX, y, textWidthLimit, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    y += titleMetrics.height() + 7;
    painter.setPen(Theme::txSecondary());
    for (std::size_t i = 0; i < hints.size(); ++i) {
        const QFontMetricsF metrics(hintFonts[i]);
        painter.setFont(hintFonts[i]);
        painter.drawText(QRectF(textX, y, textWidthLimit, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         hints[i]);
        y += metrics.height() + 1;
    }
}

}  // namespace lumenvale
