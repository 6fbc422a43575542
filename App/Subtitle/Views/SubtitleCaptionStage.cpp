/*
 * Decides which of the stage's stacked children is seen and keeps them placed. A published frame
 * and a settings change lead to the same render(), which reads both stores afresh, switches
 * between the empty view, the captions and neither, then updates the pill and the readout. No
 * layout manages the stage itself, so layoutChildren() places the children by hand on a resize and
 * when the top obstruction changes.
 */
#include "App/Subtitle/Views/SubtitleCaptionStage.hpp"

#include <QVBoxLayout>
#include <algorithm>

#include "App/Subtitle/Views/CaptionReadoutView.hpp"
#include "App/Subtitle/Views/SubtitleCaptionContent.hpp"
#include "App/Subtitle/Views/SubtitleCaptionEmptyView.hpp"
#include "App/Subtitle/Views/SubtitleStoppingPill.hpp"

namespace lumenvale {

SubtitleCaptionStage::SubtitleCaptionStage(Environment environment, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      model_(environment.captionDisplay),
      content_(new QWidget(this)),
      emptyView_(new SubtitleCaptionEmptyView(this)),
      pill_(new SubtitleStoppingPill(this)),
      readout_(new CaptionReadoutView(this)) {
    // The three services are dereferenced below, so captions_ stays null unless all are given;
    // render() and setTopObstruction() test it for that reason.
    if (environment_.timers != nullptr && environment_.notifications != nullptr && environment_.clock != nullptr) {
        captions_ = new SubtitleCaptionContent({environment_.mainExecutor, *environment_.timers, *environment_.clock,
                                                *environment_.notifications, environment_.retryIncompleteTranslations,
                                                environment_.followEventRecorder, environment_.reduceMotion},
                                               content_);
        auto* layout = new QVBoxLayout(content_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(captions_);
    }
    emptyView_->setStartAction(environment_.startListening);
    // The callbacks ignore the published value because render() needs the frame and the settings
    // together. subscriptions_ is declared last, so it is destroyed before the model and
    // environment that render() uses.
    subscriptions_.push_back(environment_.captionDisplay.frame.subscribe(
        environment_.mainExecutor, [this](const LiveCaptionDisplayFrame&) { render(); }));
    subscriptions_.push_back(environment_.captionSettings.state.subscribe(
        environment_.mainExecutor, [this](const SubtitleCaptionSettingsViewState&) { render(); }));
    render();
}

SubtitleCaptionStage::~SubtitleCaptionStage() = default;

SubtitleCaptionStageModel::CaptionShape SubtitleCaptionStage::captionShape() const {
    return SubtitleCaptionStageModel::captionShape(environment_.captionSettings.state.get());
}

std::uint64_t SubtitleCaptionStage::captionContentRevision() const {
    return SubtitleCaptionStageModel::captionContentRevision(environment_.captionDisplay.frame.get());
}

void SubtitleCaptionStage::render() {
    const LiveCaptionDisplayFrame& frame = environment_.captionDisplay.frame.get();
    model_.recordRender(frame, environment_.captionSettings.state.get());
    const auto presentation = SubtitleCaptionStageModel::captionEmptyPresentation(frame);
    model_.presentationShown(presentation);
    emptyView_->setVisible(presentation.has_value());
    if (presentation) emptyView_->setPresentation(*presentation, model_.checkingPulse());
    // An empty presentation wins over captions; a frame with neither leaves both views hidden and
    // the surface blank.
    const bool showsCaptions = !presentation && SubtitleCaptionStageModel::hasCaptionOutput(frame);
    content_->setVisible(showsCaptions);
    if (showsCaptions && captions_ != nullptr) {
        const SubtitleCaptionSettingsViewState& settings = environment_.captionSettings.state.get();
        captions_->render(frame, settings, SubtitleCaptionStageModel::captionShape(settings),
                          static_cast<long long>(captionContentRevision()));
    }
    pill_->setVisible(SubtitleCaptionStageModel::showsStoppingPill(frame));
    // readout_ is created after the pill and would otherwise stack above it.
    pill_->raise();
    const SubtitleCaptionSettingsViewState& settings = environment_.captionSettings.state.get();
    // Without a translation there is only the original to read.
    readout_->setReadAloud(settings.translationEnabled ? settings.captionReadAloud : CaptionReadAloud::both);
    readout_->render(frame);
}

void SubtitleCaptionStage::setTopObstruction(int height) {
    if (captions_ != nullptr) captions_->setTopObstruction(height);
    // A negative height counts as 0, so the readout cannot start above the stage.
    topObstruction_ = std::max(0, height);
    layoutChildren();
}

void SubtitleCaptionStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

// The readout's top is capped at half the height: in a stage 200 high, an obstruction of 150
// starts it at 100.
void SubtitleCaptionStage::layoutChildren() {
    content_->setGeometry(rect());
    emptyView_->setGeometry(rect());
    // Below the toolbar, so the focus ring around the captions stays off it.
    readout_->setGeometry(rect().adjusted(0, std::min(topObstruction_, height() / 2), 0, 0));
    // The pill sets its own fixed size, so it is only moved: a stage 600 wide and a pill 100 wide
    // give x = 600 - 16 - 100 = 484.
    pill_->move(width() - pillTrailingPadding - pill_->width(), pillTopPadding);
}

}  // namespace lumenvale
