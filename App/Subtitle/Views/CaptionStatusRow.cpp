/*
 * Shows a status text with a retry button beside it, in a compact and a full form. apply stores
 * the text, colour and retry action of each new plan, then setOpacity pushes them to the two child
 * widgets at the current opacity. In a compact row the height is fixed by the plan's reserve flag
 * and an animation drives setOpacity; a full row computes its height from the width it is given.
 */
#include "App/Subtitle/Views/CaptionStatusRow.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <QToolButton>
#include <cmath>

#include "App/Subtitle/SubtitleCaptionStageModel.hpp"
#include "App/Subtitle/Views/CaptionTextView.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace caption_status_row {

// The retry button: the circular arrow on a faint rounded square.
class RetryButton final : public QToolButton {
public:
    explicit RetryButton(QWidget* parent) : QToolButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setAutoRaise(true);
    }
    void setMetrics(int side, double iconSize) {
        setFixedSize(side, side);
        iconSize_ = iconSize;
        update();
    }
    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    // The base class's painting is not called, so the button shows no hover or pressed look of its
    // own.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Multiplies the alphas below: at opacity 0.5 the 0.08 fill is drawn at 0.04.
        painter.setOpacity(opacity_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.08f));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        const QRectF target((width() - iconSize_) / 2, (height() - iconSize_) / 2, iconSize_, iconSize_);
        SymbolImages::draw(painter, "arrow.clockwise", target, QColor::fromRgbF(1, 1, 1, 0.8f));
    }

private:
    double iconSize_ = 10;
    double opacity_ = 1;
};

}  // namespace caption_status_row

CaptionStatusRow::CaptionStatusRow(CaptionRowPlan::Kind kind, QWidget* parent)
    : CaptionRow(kind, parent),
      layout_(new QHBoxLayout(this)),
      text_(new CaptionTextView(this)),
      retry_(new caption_status_row::RetryButton(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    layout_->addWidget(text_, 0, compact() ? Qt::AlignTop : Qt::AlignVCenter);
    layout_->addWidget(retry_, 0, compact() ? Qt::AlignTop : Qt::AlignVCenter);
    layout_->addStretch(1);
    text_->setSingleLine(compact());
    retry_->setToolTip(qt(localized("补齐未完成译文")));
    QObject::connect(retry_, &QToolButton::clicked, this, [this] {
        // Read at the click, so the action from the latest apply runs; an empty std::function
        // would throw if called.
        if (retryAction_) retryAction_();
    });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Only a full row lets its width decide its height; a compact row's height is set in apply.
    policy.setHeightForWidth(!compact());
    setSizePolicy(policy);
    if (compact()) {
        // The fade is drawn by the row itself: a graphics effect inside a scroll area leaves stale paint behind.
        fade_ = new QVariantAnimation(this);
        fade_->setDuration(fadeMilliseconds);
        fade_->setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            setOpacity(value.toDouble());
        });
    }
}

void CaptionStatusRow::apply(const CaptionRowPlan& plan, const CaptionRowContext& context) {
    const double translationSize = context.translationFontSize;
    fontSize_ = compact() ? SubtitleCaptionRowPlanner::compactStatusFontSize(translationSize) : translationSize;
    const int side = compact() ? compactButtonSide : fullButtonSide;
    text_->setTextFont(Theme::font(fontSize_, Theme::Weight::medium));
    statusText_ = qt(plan.status.text);
    statusColor_ = context.statusColor;
    // An empty status text takes no width, so the button sits at the leading edge.
    text_->setVisible(!plan.status.text.empty());
    // The cast holds because the constructor creates retry_ as a RetryButton.
    static_cast<caption_status_row::RetryButton*>(retry_)->setMetrics(
        side, SubtitleCaptionRowPlanner::retryIconSize(fontSize_));
    retry_->setVisible(plan.status.canRetryIncomplete);
    retryAction_ = context.retryIncompleteTranslations;
    // A full row with nothing to show still keeps its bottom spacing.
    const bool nothingShown = plan.status.text.empty() && !plan.status.canRetryIncomplete;
    if (!compact()) setMinimumHeight(nothingShown ? static_cast<int>(std::lround(plan.bottomSpacing)) : 0);
    QMargins margins = layout_->contentsMargins();
    margins.setBottom(static_cast<int>(std::lround(plan.bottomSpacing)));
    layout_->setContentsMargins(margins);
    if (compact()) {
        // The height switches at once between the reserved value and 0; only the opacity is
        // animated.
        reservedHeight_ = plan.reserve ? SubtitleCaptionRowPlanner::compactStatusHeight(translationSize) : 0;
        setFixedHeight(static_cast<int>(std::lround(reservedHeight_)));
        // A plan with the same reserve flag leaves a running fade alone. The first plan takes its
        // opacity directly, without a fade.
        if (!applied_ || plan.reserve != reserve_) {
            const double target = plan.reserve ? 1.0 : 0.0;
            fade_->stop();
            if (!applied_) {
                opacity_ = target;
            } else {
                // Starts from the present opacity, so a fade reversed at 0.4 runs from 0.4 to its
                // new target without a jump.
                fade_->setStartValue(opacity_);
                fade_->setEndValue(target);
                fade_->start();
            }
        }
    }
    reserve_ = plan.reserve;
    applied_ = true;
    // Needed even when the opacity is unchanged, because this call is what hands the new text and
    // colour to the text view.
    setOpacity(opacity_);
    updateGeometry();
}

void CaptionStatusRow::setOpacity(double opacity) {
    opacity_ = opacity;
    QColor color = statusColor_;
    // Scaled from the stored colour, not from the last drawn one, so the steps of a fade do not
    // compound: alpha 0.55 at opacity 0.5 gives 0.275.
    color.setAlphaF(static_cast<float>(statusColor_.alphaF() * opacity));
    text_->setRuns({{statusText_, color}});
    static_cast<caption_status_row::RetryButton*>(retry_)->setOpacity(opacity);
}

bool CaptionStatusRow::hasHeightForWidth() const { return !compact(); }

int CaptionStatusRow::heightForWidth(int width) const {
    if (compact()) return static_cast<int>(std::lround(reservedHeight_));
    // isHidden reflects the visibility set in apply, even while the window is not shown; isVisible
    // would be false then and the height too small.
    const bool button = !retry_->isHidden();
    // The 8 is the layout's spacing between text and button and must match setSpacing in the
    // constructor.
    const int side = button ? fullButtonSide + 8 : 0;
    const int textHeight = !text_->isHidden() ? text_->heightForWidth(std::max(width - side, 1)) : 0;
    const int buttonHeight = button ? fullButtonSide : 0;
    // The taller of text and button, plus the bottom spacing apply put in the margins: a text of
    // 44 beside a lower button with spacing 6 gives 50.
    return std::max({textHeight, buttonHeight, 0}) + layout_->contentsMargins().bottom();
}

QSize CaptionStatusRow::sizeHint() const {
    // Before the layout has given the row a useful width, the height is measured at 100 so that
    // the text is not wrapped into a sliver.
    const int width = std::max(this->width(), 100);
    return {width, heightForWidth(width)};
}

}  // namespace lumenvale
