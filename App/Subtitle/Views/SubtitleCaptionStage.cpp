#include "App/Subtitle/Views/SubtitleCaptionStage.hpp"

#include "App/Subtitle/Views/SubtitleCaptionEmptyView.hpp"
#include "App/Subtitle/Views/SubtitleStoppingPill.hpp"

namespace lumenvale {

SubtitleCaptionStage::SubtitleCaptionStage(Environment environment, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      model_(environment.captionDisplay),
      content_(new QWidget(this)),
      emptyView_(new SubtitleCaptionEmptyView(this)),
      pill_(new SubtitleStoppingPill(this)) {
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
    content_->setVisible(!presentation && SubtitleCaptionStageModel::hasCaptionOutput(frame));
    pill_->setVisible(SubtitleCaptionStageModel::showsStoppingPill(frame));
    pill_->raise();
}

void SubtitleCaptionStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void SubtitleCaptionStage::layoutChildren() {
    content_->setGeometry(rect());
    emptyView_->setGeometry(rect());
    pill_->move(width() - pillTrailingPadding - pill_->width(), pillTopPadding);
}

}  // namespace lumenvale
