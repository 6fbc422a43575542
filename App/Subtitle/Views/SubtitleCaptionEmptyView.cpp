/*
 * Paints a badge, its symbol and the text lines of the current presentation from a stored layout
 * and two stored images, each made when first needed. A new presentation drops all three, while a
 * new size or font drops only the layout. The pulse timer moves the phase and repaints the badge
 * area, where the stored symbol is scaled and faded. An unpainted button over the badge and texts
 * takes the clicks, and has to be placed again whenever the layout or the start action changes.
 */
#include "App/Subtitle/Views/SubtitleCaptionEmptyView.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QEasingCurve>
#include <QEvent>
#include <QPaintEvent>
#include <QShowEvent>
#include <QHideEvent>
#include <algorithm>
#include <cmath>

#include "App/Session/Shared/LiveCaptionUserMessages.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

namespace {

// The title becomes the first line of the layout and each hint a line of its own after it.
struct CaptionEmptyTexts {
    std::string title;
    std::vector<std::string> hints;
};

CaptionEmptyTexts captionEmptyTexts(SubtitleCaptionEmptyView::Presentation presentation) {
    using Presentation = SubtitleCaptionEmptyView::Presentation;
    switch (presentation) {
        case Presentation::idle:
            return {LiveCaptionUserMessages::idleTitle(), {LiveCaptionUserMessages::idleSubtitle()}};
        case Presentation::preparing:
            return {LiveCaptionUserMessages::preparingTitle(), {LiveCaptionUserMessages::preparingSubtitle()}};
        case Presentation::checking:
            return {LiveCaptionUserMessages::checkingTitle(), {LiveCaptionUserMessages::checkingSubtitle()}};
        case Presentation::hearing:
            return {LiveCaptionUserMessages::hearingTitle(), {LiveCaptionUserMessages::hearingSubtitle()}};
        case Presentation::silent:
            return {LiveCaptionUserMessages::silentTitle(), LiveCaptionUserMessages::silentSubtitleLines()};
    }
    return {};
}

// Elides after shrinking the font to 0.85 of its size, as a one-line label with a minimum scale would.
QString captionEmptyFitted(const QString& text, QFont& font, double width) {
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > width) {
        // A text 200 wide in a width of 180 gets scale 0.9, so a 20 pixel font becomes 18. In a
        // width of 100 the scale stops at 0.85, the font becomes 17, and the elision cuts the
        // rest. The font has to be sized in pixels, as pixelSize() gives -1 for one sized in
        // points.
        const double scale = std::max(0.85, width / natural);
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale)));
    }
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

// Invisible: the view paints the badge and the texts it lies over.
class CaptionEmptyStartButton final : public QAbstractButton {
public:
    explicit CaptionEmptyStartButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        // A click must not take the keyboard focus from the widget that has it.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so the empty body is needed.
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

SubtitleCaptionEmptyView::SubtitleCaptionEmptyView(QWidget* parent)
    : QWidget(parent), startTarget_(new CaptionEmptyStartButton(this)) {
    startTarget_->hide();
    // It lies over the idle title, which says what a press does.
    Accessibility::name(startTarget_, qt(LiveCaptionUserMessages::idleTitle()));
    connect(startTarget_, &QAbstractButton::clicked, this, [this] {
        // placeStartTarget shows the button under the same two conditions; testing them here also
        // covers a click() made from code while it is hidden.
        if (startAction_ && presentation_ == Presentation::idle) startAction_();
    });
    // Each frame repaints the badge alone: the texts around it do not move.
    pulse_.setInterval(pulseFrameMilliseconds);
    connect(&pulse_, &QTimer::timeout, this, [this] {
        phase_ = pulsePhase(pulseClock_.elapsed());
        // The extra pixel on each side covers antialiased edges; paintEvent tests the same
        // enlarged area.
        update(layout().badge.toAlignedRect().adjusted(-1, -1, 1, 1));
    });
}

// A rising and falling ramp put through an easing curve: 625 ms gives 0.5, 1250 ms gives 1, 1875
// ms gives 0.5 again, and 2500 ms starts over at 0.
double SubtitleCaptionEmptyView::pulsePhase(qint64 milliseconds) {
    constexpr qint64 half = 1250;
    const qint64 within = milliseconds % (2 * half);
    const double t = static_cast<double>(within < half ? within : 2 * half - within) / half;
    return QEasingCurve(QEasingCurve::InOutSine).valueForProgress(t);
}

void SubtitleCaptionEmptyView::setPresentation(Presentation presentation, bool pulsing) {
    const bool wasPulsing = pulsing_;
    if (presentation != presentation_) {
        presentation_ = presentation;
        // An empty layout also carries a new presentation past the early return below, which would
        // otherwise leave the start target as it was.
        invalidateLayout();
        // Both images are drawn in the presentation's tint, so neither can be kept.
        badge_ = {};
        symbol_ = {};
    }
    pulsing_ = pulsing && pulses(presentation);
    // A running pulse is not restarted, so a change between two pulsing presentations keeps its
    // rhythm. For a view not visible yet only the flag is kept, and showEvent starts the timer.
    if (pulsing_ && !pulse_.isActive() && isVisible()) {
        startPulse();
    } else if (!pulsing_) {
        pulse_.stop();
        phase_ = 1;
    }
    // The stage renders the same presentation again on every frame of the display: nothing to repaint then.
    if (layout_ && pulsing_ == wasPulsing) return;
    placeStartTarget();
    update();
}

void SubtitleCaptionEmptyView::setStartAction(std::function<void()> action) {
    startAction_ = std::move(action);
    placeStartTarget();
}

QRect SubtitleCaptionEmptyView::startTarget() const {
    // isVisibleTo ignores whether this view itself is shown, so the target can be asked for before
    // the window opens.
    return startTarget_->isVisibleTo(this) ? startTarget_->geometry() : QRect();
}

void SubtitleCaptionEmptyView::placeStartTarget() {
    const bool clickable = startAction_ && presentation_ == Presentation::idle;
    if (clickable) {
        const Layout& parts = layout();
        // A copy, because its width is cut to the widest line. The layout's own rectangle spans
        // the whole width allowed: with 300 allowed and lines of 120 and 180, the button ends 180
        // past the left edge of the texts, and a press further right goes to the window.
        QRectF texts = parts.texts;
        double widest = 0;
        for (const auto& line : parts.lines) widest = std::max(widest, QFontMetricsF(line.font).horizontalAdvance(line.text));
        texts.setWidth(widest);
        startTarget_->setGeometry(parts.badge.united(texts).toAlignedRect());
    }
    startTarget_->setVisible(clickable);
}

QColor SubtitleCaptionEmptyView::tint(Presentation presentation) {
    switch (presentation) {
        case Presentation::idle:
            return Theme::accentHi();
        case Presentation::preparing:
        case Presentation::checking:
        case Presentation::hearing:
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
        case Presentation::preparing:
            return "hourglass";
        case Presentation::checking:
        case Presentation::hearing:
            return "dot.radiowaves.left.and.right";
        case Presentation::silent:
            return "exclamationmark.triangle";
    }
    return "play.circle";
}

// The scale runs from 0.96 to 1.04, with 1 at phase 0.5. The resting value equals that of phase 0,
// so a starting pulse does not jump.
double SubtitleCaptionEmptyView::iconScale(Presentation presentation, bool pulsing, double phase) {
    if (!pulses(presentation) || !pulsing) return 0.96;
    return 0.96 + 0.08 * phase;
}

// A waiting presentation whose pulse is off stays at 0.58, the dimmest point of the pulse; idle
// and silent are fully opaque. Phase 0.5 gives 0.79.
double SubtitleCaptionEmptyView::iconOpacity(Presentation presentation, bool pulsing, double phase) {
    if (!pulses(presentation)) return 1;
    if (!pulsing) return 0.58;
    return 0.58 + 0.42 * phase;
}

void SubtitleCaptionEmptyView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Must come before placeStartTarget, which would otherwise place the button by the layout of
    // the old size.
    invalidateLayout();
    placeStartTarget();
}

void SubtitleCaptionEmptyView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        invalidateLayout();
        placeStartTarget();
    }
}

void SubtitleCaptionEmptyView::startPulse() {
    // The timer first fires a full interval later, so a paint before that would otherwise use the
    // phase left from an earlier state.
    phase_ = 0;
    pulseClock_.start();
    pulse_.start();
}

// Hidden behind captions or with its window, the badge would go on waking the program for frames nobody sees.
void SubtitleCaptionEmptyView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (pulsing_ && !pulse_.isActive()) startPulse();
}

void SubtitleCaptionEmptyView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // pulsing_ stays set, which lets showEvent start the pulse again, from phase 0.
    pulse_.stop();
}

void SubtitleCaptionEmptyView::invalidateLayout() {
    layout_.reset();
    update();
}

// The returned reference holds until invalidateLayout drops the layout.
const SubtitleCaptionEmptyView::Layout& SubtitleCaptionEmptyView::layout() {
    if (layout_) return *layout_;
    ++layoutsMade_;
    const CaptionEmptyTexts texts = captionEmptyTexts(presentation_);
    const double spacing = 14;

    QFont titleFont = Theme::font(20, Theme::Weight::bold);
    const QFont hintFont = Theme::font(13, Theme::Weight::medium);
    const double rowWidth = std::min<double>(width(), maximumWidth);
    // A view 300 wide leaves 300 - 42 - 14 = 244 for the texts; one narrower than 56 leaves 0, not
    // a negative width.
    const double textWidthLimit = std::max(0.0, rowWidth - badgeSide - spacing);
    Layout made;
    // captionEmptyFitted may shrink titleFont in place. Braced initialisers are evaluated left to
    // right, so the copy stored beside the text already has the final size, as do the measurements
    // below.
    made.lines.push_back({captionEmptyFitted(qt(texts.title), titleFont, textWidthLimit), titleFont, {}});
    double textWidth = QFontMetricsF(titleFont).horizontalAdvance(made.lines.back().text);
    for (const std::string& hint : texts.hints) {
        // A fresh copy for each hint, so that shrinking a long one does not shrink the next.
        QFont font = hintFont;
        QString fitted = captionEmptyFitted(qt(hint), font, textWidthLimit);
        textWidth = std::max(textWidth, QFontMetricsF(font).horizontalAdvance(fitted));
        made.lines.push_back({std::move(fitted), font, {}});
    }
    const double titleHeight = QFontMetricsF(titleFont).height();
    double textHeight = 1 + titleHeight + 7;
    for (std::size_t i = 1; i < made.lines.size(); ++i) textHeight += QFontMetricsF(made.lines[i].font).height();
    // One unit between neighbouring hints: a title and three hints make four lines and two gaps.
    // With a title 24 high and hints of 16, the height is 1 + 24 + 7 + 48 + 2 = 82. Converting
    // before the subtraction keeps a title without hints from wrapping the unsigned size.
    textHeight += std::max<double>(0, static_cast<double>(made.lines.size()) - 2);

    const double contentWidth = badgeSide + spacing + std::min(textWidth, textWidthLimit);
    const double contentHeight = std::max(badgeSide, textHeight);
    // Centred, then raised by 10: content 82 high in a view of 300 starts at 109 - 10 = 99.
    const QPointF origin((width() - contentWidth) / 2, (height() - contentHeight) / 2 - 10);
    made.badge = QRectF(origin, QSizeF(badgeSide, badgeSide));

    const double textX = origin.x() + badgeSide + spacing;
    double y = origin.y() + 1;
    made.lines[0].frame = QRectF(textX, y, textWidthLimit, titleHeight);
    y += titleHeight + 7;
    for (std::size_t i = 1; i < made.lines.size(); ++i) {
        const double lineHeight = QFontMetricsF(made.lines[i].font).height();
        made.lines[i].frame = QRectF(textX, y, textWidthLimit, lineHeight);
        y += lineHeight + 1;
    }
    made.texts = QRectF(textX, origin.y(), textWidthLimit, y - origin.y());
    layout_ = std::move(made);
    return *layout_;
}

const QImage& SubtitleCaptionEmptyView::badgeImage(qreal ratio) {
    if (!badge_.isNull() && badge_.devicePixelRatio() == ratio) return badge_;
    // Rounded up so the image covers the badge at fractional ratios: 42 * 1.25 = 52.5 becomes 53.
    const int pixels = static_cast<int>(std::ceil(badgeSide * ratio));
    badge_ = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that the drawing below works in logical units at any
    // density.
    badge_.setDevicePixelRatio(ratio);
    badge_.fill(Qt::transparent);
    QPainter painter(&badge_);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, badgeSide, badgeSide);
    const QColor color = tint(presentation_);
    QColor fill = color;
    fill.setAlphaF(0.1f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    QColor stroke = color;
    stroke.setAlphaF(0.22f);
    painter.setPen(QPen(stroke, 0.5));
    painter.setBrush(Qt::NoBrush);
    // Moved in by half the 0.5 pen, so the outline stays within the image instead of being cut at
    // its edges.
    painter.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));
    return badge_;
}

const QImage& SubtitleCaptionEmptyView::symbolImage(qreal ratio) {
    if (!symbol_.isNull() && symbol_.devicePixelRatio() == ratio) return symbol_;
    ++symbolsDrawn_;
    // The size at the top of the pulse, 22 * 1.04 = 22.88, so pulse frames only scale the image
    // down. A pulsing presentation is named here because the others would give 0.96.
    const double side = 22 * iconScale(Presentation::checking, true, 1);
    const int pixels = static_cast<int>(std::ceil(side * ratio));
    symbol_ = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    symbol_.setDevicePixelRatio(ratio);
    symbol_.fill(Qt::transparent);
    QPainter painter(&symbol_);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The rounded pixel count in logical units: at ratio 2, 45.76 becomes 46 pixels and 23 units,
    // so the symbol fills the image to its edge.
    const double logical = pixels / ratio;
    SymbolImages::draw(painter, symbol(presentation_), QRectF(0, 0, logical, logical), tint(presentation_));
    return symbol_;
}

void SubtitleCaptionEmptyView::paintEvent(QPaintEvent* event) {
    const Layout& parts = layout();
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    // The badge: a pulse frame repaints it alone, from the symbol drawn once.
    const QRectF& badge = parts.badge;
    if (event->rect().intersects(badge.toAlignedRect().adjusted(-1, -1, 1, 1))) {
        const qreal ratio = devicePixelRatioF();
        painter.drawImage(badge, badgeImage(ratio));
        const double side = 22 * iconScale(presentation_, pulsing_, phase_);
        painter.setOpacity(iconOpacity(presentation_, pulsing_, phase_));
        painter.drawImage(QRectF(badge.center().x() - side / 2, badge.center().y() - side / 2, side, side),
                          symbolImage(ratio));
        // The fading is for the symbol alone; the texts below are painted with the same painter.
        painter.setOpacity(1);
    }

    // The texts start 14 to the right of the badge, outside the area a pulse frame repaints, so
    // such a frame ends here.
    if (!event->rect().intersects(parts.texts.toAlignedRect().adjusted(-1, -1, 1, 1))) return;
    for (std::size_t i = 0; i < parts.lines.size(); ++i) {
        const auto& line = parts.lines[i];
        painter.setFont(line.font);
        painter.setPen(i == 0 ? Theme::txPrimary() : Theme::txSecondary());
        painter.drawText(line.frame, Qt::AlignLeft | Qt::AlignVCenter, line.text);
    }
}

}  // namespace lumenvale
