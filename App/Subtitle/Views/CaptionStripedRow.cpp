#include "App/Subtitle/Views/CaptionStripedRow.hpp"

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "App/Subtitle/CaptionHighlightStripe.hpp"
#include "App/Subtitle/SubtitleCaptionStageModel.hpp"
#include "App/Subtitle/Views/SmoothStreamingText.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

namespace caption_striped_row {

QColor qtColor(const SrgbColor& color, double opacity) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(opacity));
}

}  // namespace caption_striped_row

CaptionStripedRow::CaptionStripedRow(CaptionRowPlan::Kind kind, QWidget* parent)
    : CaptionRow(kind, parent), layout_(new QVBoxLayout(this)) {
    layout_->setSpacing(static_cast<int>(SubtitleCaptionStageModel::captionRowInnerSpacing));
    const int indent = kind == CaptionRowPlan::Kind::striped
                           ? static_cast<int>(SubtitleCaptionStageModel::captionRowLeadingPadding)
                           : 0;
    layout_->setContentsMargins(indent, 0, 0, 0);
    // Not Fixed: a fixed row is capped at its size hint, one line per text, and a text that wraps later (a
    // translation arriving for a shown row) would be cut. The list's closing stretch takes the spare height.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CaptionStripedRow::apply(const CaptionRowPlan& plan, const CaptionRowContext& context) {
    // A line keeps its view while a view of its kind is there, in whatever place: a translation line that comes or
    // goes beside a live line (a sentence committing) must not make the live line start its reveal again.
    std::vector<bool> streaming;
    for (const CaptionLinePlan& line : plan.lines) streaming.push_back(line.streaming && context.timers != nullptr);
    if (streaming != streaming_) {
        std::vector<CaptionTextView*> kept = std::move(lines_);
        lines_.clear();
        for (const bool live : streaming) {
            const auto reusable = std::find_if(kept.begin(), kept.end(), [live](CaptionTextView* view) {
                return view != nullptr && (dynamic_cast<SmoothStreamingText*>(view) != nullptr) == live;
            });
            CaptionTextView* line = nullptr;
            if (reusable != kept.end()) {
                line = *reusable;
                *reusable = nullptr;
                layout_->removeWidget(line);
            } else {
                line = live ? new SmoothStreamingText(*context.timers, this) : new CaptionTextView(this);
            }
            layout_->addWidget(line);
            // Shown now: a layout shows a view added to a shown row only one event-loop turn later.
            if (isVisible()) line->show();
            lines_.push_back(line);
        }
        for (CaptionTextView* line : kept) delete line;
        streaming_ = streaming;
    }
    for (std::size_t i = 0; i < plan.lines.size(); ++i) {
        const CaptionLinePlan& line = plan.lines[i];
        CaptionTextView* view = lines_[i];
        view->setTextFont(Theme::font(line.fontSize, line.semibold ? Theme::Weight::semibold : Theme::Weight::medium));
        view->setLineSpacing(line.lineSpacing);
        const QColor color = caption_striped_row::qtColor(line.color, line.opacity);
        if (auto* live = dynamic_cast<SmoothStreamingText*>(view)) {
            SmoothStreamingText::Style style;
            style.leadingColor = color;
            style.animated = context.smoothStreaming;
            style.paceMS = context.smoothPaceMS;
            style.color = color;
            style.highlightLastWord = context.highlightChanges;
            style.highlightColor = context.highlightColor;
            style.reduceMotion = context.reduceMotion;
            live->setStyle(style);
            live->setText(line.text);
        } else {
            view->setRuns({{qt(line.text), color}});
        }
    }
    QMargins margins = layout_->contentsMargins();
    const bool indented = kind() == CaptionRowPlan::Kind::striped || plan.alignsWithCaptions;
    margins.setLeft(indented ? static_cast<int>(SubtitleCaptionStageModel::captionRowLeadingPadding) : 0);
    margins.setBottom(static_cast<int>(std::lround(plan.bottomSpacing)));
    layout_->setContentsMargins(margins);
    keepsTail_ = plan.keepsTail;
    fitTail();
    if (isCurrent_ != plan.isCurrent) {
        isCurrent_ = plan.isCurrent;
        update();
    }
}

void CaptionStripedRow::setReviewing(bool reviewing) {
    if (reviewing_ == reviewing) return;
    reviewing_ = reviewing;
    update();
}

void CaptionStripedRow::setTailRoom(int room) {
    if (room == tailRoom_) return;
    tailRoom_ = room;
    fitTail();
}

// The texts share the room equally; each keeps its newest lines.
void CaptionStripedRow::fitTail() {
    const auto count = static_cast<int>(lines_.size());
    double share = 0;
    if (keepsTail_ && tailRoom_ > 0 && count > 1) {
        const QMargins margins = layout_->contentsMargins();
        const int room = tailRoom_ - margins.top() - margins.bottom() - layout_->spacing() * (count - 1);
        share = std::max(1.0, static_cast<double>(room) / count);
    }
    for (CaptionTextView* line : lines_) line->setTailHeight(share);
}

double CaptionStripedRow::stripeOpacity() const { return CaptionHighlightStripe::opacity(isCurrent_, reviewing_); }

void CaptionStripedRow::paintEvent(QPaintEvent*) {
    if (kind() != CaptionRowPlan::Kind::striped) return;
    QPainter painter(this);
    QColor color = Theme::accent();
    color.setAlphaF(static_cast<float>(stripeOpacity()));
    // The stripe runs along the text, not the spacing below it.
    const double textHeight = height() - layout_->contentsMargins().bottom();
    const double inset = CaptionHighlightStripe::verticalInset;
    painter.fillRect(QRectF(0, inset, SubtitleCaptionStageModel::captionRowStripeWidth,
                            std::max(0.0, textHeight - 2 * inset)),
                     color);
}

}  // namespace lumenvale
