/*
 * Builds the lists a caption shape needs, places them and hands them the rows of each display
 * frame. render rebuilds the lists when the shape changes, then updates the row plan of each list
 * that exists and passes it on with one shared context. Placement runs again after a rebuild, a
 * resize or a new top obstruction. A null list pointer means the current shape has no such column,
 * and the code that walks the lists skips it.
 */
#include "App/Subtitle/Views/SubtitleCaptionContent.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "App/Subtitle/SubtitleCaptionRowPlanner.hpp"
#include "App/Subtitle/Views/CaptionScrollArea.hpp"

namespace lumenvale {

namespace subtitle_caption_content {

// A one-pixel line, brightest in the middle and fading out towards both ends.
class Seam final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0));
        gradient.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, 0.22f));
        gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
        painter.fillRect(rect(), gradient);
    }
};

QColor qtColor(std::uint32_t hex, double opacity) {
    const SrgbColor color = SubtitleCaptionStageModel::color(hex);
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(opacity));
}

}  // namespace subtitle_caption_content

using Shape = SubtitleCaptionStageModel::CaptionShape;

SubtitleCaptionContent::SubtitleCaptionContent(Environment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {}

SubtitleCaptionContent::~SubtitleCaptionContent() = default;

LiveCaptionList* SubtitleCaptionContent::makeList() {
    auto* list = new LiveCaptionList({environment_.mainExecutor, environment_.timers, environment_.clock,
                                      environment_.notifications, environment_.runtimeEvent, environment_.notice},
                                     this);
    // A child created after its parent is already on screen stays hidden until it is shown
    // explicitly.
    list->show();
    return list;
}

void SubtitleCaptionContent::rebuild(Shape shape) {
    // Deleting null does nothing, so the first build needs no special case. A deleted child also
    // leaves its parent's child list, so it is not deleted twice.
    delete sourceList_;
    delete translationList_;
    delete compareList_;
    delete seam_;
    sourceList_ = translationList_ = compareList_ = nullptr;
    seam_ = nullptr;
    // Must be set before layoutLists, which reads it to decide which column goes on top.
    shape_ = shape;
    // New lists start from their first plan.
    sourcePlans_ = CaptionRowPlanList(CaptionRowPlanList::Column::source);
    translationPlans_ = CaptionRowPlanList(CaptionRowPlanList::Column::translation);
    comparePlans_ = CaptionRowPlanList(CaptionRowPlanList::Column::bilingual);
    switch (shape) {
        case Shape::sourceOnly:
            sourceList_ = makeList();
            break;
        case Shape::bilingualCompare:
            compareList_ = makeList();
            break;
        // Both orders build the same widgets; only their placement in layoutLists differs.
        case Shape::lyricsSourceOnTop:
        case Shape::lyricsTranslationOnTop:
            sourceList_ = makeList();
            translationList_ = makeList();
            seam_ = new subtitle_caption_content::Seam(this);
            seam_->show();
            break;
    }
    layoutLists();
}

void SubtitleCaptionContent::setTopObstruction(int height) {
    topObstruction_ = height;
    layoutLists();
}

bool SubtitleCaptionContent::scrollForKey(int key) {
    bool handled = false;
    for (LiveCaptionList* list : {sourceList_, translationList_, compareList_}) {
        // The call stands before the || so that each visible list scrolls. The other way round,
        // the first list to handle the key would keep the second from moving.
        if (list != nullptr && list->isVisible()) handled = list->scrollArea()->scrollForKey(key) || handled;
    }
    return handled;
}

void SubtitleCaptionContent::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutLists();
}

void SubtitleCaptionContent::layoutLists() {
    const QRect all = rect();
    const auto place = [this](LiveCaptionList* list, const QRect& area) {
        if (list == nullptr) return;
        list->setGeometry(area);
        // The obstruction is measured from this widget's top, so a list gets the part below its
        // own top edge: with 40 covered, a list at y 2 gets 38 and one at y 192 gets -152.
        list->setTopObstruction(topObstruction_ - area.top());
    };
    place(compareList_, all);
    if (seam_ == nullptr) {
        place(sourceList_, all);
        return;
    }
    // The two areas share the height the toolbar leaves, less the seam, equally, whatever their content: the upper
    // one reaches under the toolbar, so both show as much.
    const int covered = std::clamp(topObstruction_, 0, all.height());
    // At height 301 with 40 covered, shared is (301 - 40 - 1) / 2 = 130. The upper area is then
    // 170 high, 130 of it clear, and the lower one 130. A pixel lost in the integer division goes
    // to the lower area, which takes what remains.
    const int shared = std::max(0, (all.height() - covered - seamHeight) / 2);
    const QRect upper(0, 0, all.width(), covered + shared);
    const QRect lower(0, upper.height() + seamHeight, all.width(), all.height() - upper.height() - seamHeight);
    seam_->setGeometry(seamHorizontalPadding, upper.height(), std::max(0, all.width() - 2 * seamHorizontalPadding),
                       seamHeight);
    // In a short window the paddings give way, so each area keeps room for a line: they take a quarter of it at most.
    const auto padded = [shared](const QRect& area, int top, int bottom) {
        const double room = shared / 4.0;
        // With shared at 130 the room is 32.5: the upper paddings, 2 + 22, fit and stay, while the
        // lower ones, 22 + 12, shrink to 21 and 11. The division is reached only when the sum
        // exceeds the room, so it cannot be by zero.
        const double scale = top + bottom > room ? room / (top + bottom) : 1.0;
        return area.adjusted(0, static_cast<int>(std::lround(top * scale)), 0,
                             -static_cast<int>(std::lround(bottom * scale)));
    };
    const QRect upperList = padded(upper, topBlockTopPadding, topBlockBottomPadding);
    const QRect lowerList = padded(lower, bottomBlockTopPadding, bottomBlockBottomPadding);
    const bool sourceOnTop = shape_ == Shape::lyricsSourceOnTop;
    place(sourceList_, sourceOnTop ? upperList : lowerList);
    place(translationList_, sourceOnTop ? lowerList : upperList);
}

void SubtitleCaptionContent::render(const LiveCaptionDisplayFrame& frame,
                                    const SubtitleCaptionSettingsViewState& settings, Shape shape,
                                    long long contentRevision) {
    // shape_ starts empty, which compares unequal to any shape, so the first render builds the
    // lists.
    if (shape_ != shape) rebuild(shape);
    CaptionRowContext context;
    context.timers = &environment_.timers;
    context.smoothStreaming = settings.smoothStreaming;
    context.smoothPaceMS = static_cast<int>(settings.smoothPaceMS);
    context.highlightChanges = settings.highlightChanges;
    context.highlightColor = subtitle_caption_content::qtColor(settings.highlightColorHex, 1);
    // Read again on each render, so a changed preference takes effect with the next one. Without a
    // preference object, motion is not reduced.
    context.reduceMotion = environment_.reduceMotion != nullptr && environment_.reduceMotion->reduceMotion();
    context.translationFontSize = static_cast<double>(settings.translationFontSize);
    context.statusColor = subtitle_caption_content::qtColor(settings.translationFontColorHex, 0.55);
    context.retryIncompleteTranslations = environment_.retryIncompleteTranslations;
    const double inset = SubtitleCaptionRowPlanner::bottomInset(settings);
    const double delay = static_cast<double>(settings.subtitleReviewAutoReturnSeconds);
    const CaptionFollowDriver::DiagnosticsRecorder& recorder = environment_.followEventRecorder;
    const auto show = [&](LiveCaptionList* list, CaptionRowPlanList& plans) {
        // A column the shape lacks is skipped before its plan is updated, so no rows are planned
        // for it.
        if (list == nullptr) return;
        plans.update(frame, settings);
        list->render(plans.rows(), plans.changes(), context, inset, delay, contentRevision, recorder);
    };
    show(compareList_, comparePlans_);
    show(sourceList_, sourcePlans_);
    show(translationList_, translationPlans_);
}

}  // namespace lumenvale
