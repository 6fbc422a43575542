/*
 * Builds the detail pane: a main column with title bar, notices, transcript area and player, and
 * beside it a divider and the word-statistics inspector. Two sources feed it, the window's shared
 * model and a HistoryDetail made for the one row; a change in either ends in refresh(), which
 * pushes the state of both into the widgets and lays out the inspector last. Show and hide events
 * drive the detail's appear() and disappear(). Child widgets and their callbacks use the detail by
 * plain reference or pointer, so the destructor deletes them before it.
 */
#include "App/History/Views/HistoryDetailView.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "App/History/HistoryWindowModel.hpp"
#include "App/History/Views/ExportPopover.hpp"
#include "App/History/Views/HistoryPlayerBar.hpp"
#include "App/History/Views/HistoryTranscribingSpinner.hpp"
#include "App/Refinement/FileTranscriptionProgress.hpp"
#include "App/Views/Controls/FractionAnimation.hpp"
#include "App/Views/Controls/PaneResizeDivider.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {

QString detailText(std::string_view key) { return qt(localized(key)); }

QLabel* detailLabel(const QString& text, double size, Theme::Weight weight, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Set explicitly because QLabel otherwise guesses the format, and text that looks like markup
    // would be rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

HistoryDetailView::HistoryDetailView(Environment environment, const HistoryItem& row, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)), rowID_(row.id) {
    setAttribute(Qt::WA_TranslucentBackground);
    HistoryWindowModel& view = environment_.view;
    // The detail gets its own copy of the environment, with the three export callbacks pointed at
    // the window's model. They hold the model by reference, so the model must outlive the detail.
    HistoryDetail::Environment detailEnvironment = environment_.detail;
    detailEnvironment.beginExport = [&view] { return view.beginExport(); };
    detailEnvironment.advanceExport = [&view](std::uint64_t generation, double fraction) {
        view.advanceExport(generation, fraction);
    };
    detailEnvironment.endExport = [&view](std::uint64_t generation) { view.endExport(generation); };
    detail_ = std::make_unique<HistoryDetail>(std::move(detailEnvironment), row);
    // The detail starts from the window's present state. Its signal and the model's are connected
    // only at the end of the constructor, so nothing set here can reach refresh() before the
    // widgets exist.
    detail_->setEditingNote(view.isDetailEditingNote());
    detail_->setWordStatsInspectorPresented(view.isWordStatsInspectorPresented());
    Executor& main = environment_.detail.mainExecutor;

    auto* pane = new QHBoxLayout(this);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(0);
    // The columns share the width the window gives (layoutInspector); a minimum from them would hold the pane wider
    // than that and push the inspector past the window's edge.
    pane->setSizeConstraint(QLayout::SetNoConstraint);

    mainColumn_ = new QWidget(this);
    mainColumn_->setMinimumWidth(mainColumnMinimumWidth);
    auto* column = new QVBoxLayout(mainColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    titleBar_ = makeTitleBar();
    column->addWidget(titleBar_);
    // Above the transcript: a gap in the audio explains gaps in the text.
    captureLossLabel_ = detailLabel(QString(), 12, Theme::Weight::medium, Theme::txSecondary(), mainColumn_);
    captureLossLabel_->setObjectName(QStringLiteral("captureLoss"));
    captureLossLabel_->setWordWrap(true);
    captureLossLabel_->hide();
    column->addWidget(captureLossLabel_);
    column->addWidget(makeTranscriptionStatusRow());

    transcriptArea_ = new QWidget(mainColumn_);
    // Transcript, overlay and the button to transcribe again all lie in the one grid cell.
    // refresh() decides which of them are visible.
    auto* area = new QGridLayout(transcriptArea_);
    area->setContentsMargins(0, 0, 0, 0);
    if (environment_.makeTranscriptContent) {
        transcriptContent_ = environment_.makeTranscriptContent(*detail_, transcriptArea_);
        // The factory may be absent or return null; the area then holds only the overlay and the
        // button, and refresh() checks the pointer again.
        if (transcriptContent_ != nullptr) area->addWidget(transcriptContent_, 0, 0);
    }
    overlay_ = makeTranscribingOverlay();
    area->addWidget(overlay_, 0, 0);
    transcribeAgainButton_ = new PushButton(detailText("重新转录"), PushButton::Kind::normal, {},
                                            [this] { detail_->transcribeAgain(); }, transcriptArea_);
    transcribeAgainButton_->setObjectName(QStringLiteral("transcribeAgain"));
    area->addWidget(transcribeAgainButton_, 0, 0, Qt::AlignCenter);
    column->addWidget(transcriptArea_, 1);

    playerBar_ = new HistoryPlayerBar(detail_->audio(), main, mainColumn_);
    column->addWidget(playerBar_);
    pane->addWidget(mainColumn_, 1);

    HistoryPaneWidths& widths = environment_.view.widths();
    // The divider changes no widget itself: it hands the drag to the model's widths, from which
    // layoutInspector() reads the result.
    divider_ = new PaneResizeDivider(
        PaneResizeDivider::LineEdge::trailing, [&widths](double delta) { widths.wordStatsDragChanged(delta); },
        [&widths] { widths.wordStatsDragEnded(); }, this);
    pane->addWidget(divider_);
    inspector_ = makeInspector();
    pane->addWidget(inspector_);
    // Starts at its end value, so an inspector that is already presented stands at full width in
    // the first layout instead of sliding in.
    inspectorShown_ = view.isWordStatsInspectorPresented() ? 1.0 : 0.0;
    inspectorAnimation_ = makeInspectorAnimation();

    // Connected last, because both handlers go through refresh(), which touches every part built
    // above.
    subscriptions_.push_back(view.changed.connect([this] { followView(); }));
    subscriptions_.push_back(detail_->changed.connect([this] { refresh(); }));
    refresh();
}

// Makes the bar with empty inputs; the refresh() at the end of the constructor supplies the real
// ones. Its callbacks capture this pane, and the destructor deletes the bar, as a child of the
// main column, while the pane's members still exist.
HistoryDetailTitleBar* HistoryDetailView::makeTitleBar() {
    return new HistoryDetailTitleBar(
        {
            .timers = environment_.detail.timers,
            .events = environment_.detail.events,
            .writeNote = [this](const std::string& note) { environment_.view.setBindingNote(rowID_, note); },
            .writeEditingNote =
                [this](bool editing) {
                    // Both holders of the flag are told: the model for the window, and the detail
                    // for this recording.
                    environment_.view.setDetailEditingNote(editing);
                    detail_->setEditingNote(editing);
                },
            .writeShowTranslation = [this](bool show) { detail_->setShowTranslation(show); },
            .exportAudio =
                [this](HistoryDetailTitleBar::ExportCompletion done) {
                    // The note is read when the export starts, so it is the one stored at that
                    // moment.
                    detail_->performAudioExport(environment_.view.bindingNote(rowID_), std::move(done));
                },
            .makeExportContent =
                [this](HistoryDetailTitleBar::ExportActions actions, QWidget* parent) -> QWidget* {
                    FilePanel* panel = environment_.detail.filePanel;
                    // Without a file panel there is no content, and the title bar opens an empty
                    // popover.
                    if (panel == nullptr) return nullptr;
                    // A plain pointer is enough here: the title bar deletes its popover in its
                    // destructor, and the pane deletes the title bar before the detail.
                    HistoryDetail* detail = detail_.get();
                    return new ExportPopover({environment_.detail.catalog, *panel, std::move(actions),
                                              environment_.detail.mainExecutor, environment_.detail.worker,
                                              [detail] { return detail->transcriptionProgressLine().has_value(); }},
                                             detail_->row(), environment_.view.bindingNote(rowID_),
                                             detail_->wordTimeline(), parent);
                },
        },
        {}, mainColumn_);
}

// The transcription's overlay over the transcript area: spinner, progress, hint and cancel.
QWidget* HistoryDetailView::makeTranscribingOverlay() {
    // The stretches at both ends keep the group vertically centred in the transcript area. The
    // progress label starts empty and is filled by showTranscriptionProgress().
    auto* overlayWidget = new QWidget(transcriptArea_);
    auto* overlay = new QVBoxLayout(overlayWidget);
    overlay->setSpacing(12);
    overlay->addStretch(1);
    overlay->addWidget(new HistoryTranscribingSpinner(environment_.ticker, overlayWidget), 0, Qt::AlignHCenter);
    overlay->addWidget(detailLabel(detailText("正在转录音频…"), 13.5, Theme::Weight::semibold, Theme::txSecondary(),
                                   overlayWidget),
                       0, Qt::AlignHCenter);
    progressLabel_ = detailLabel(QString(), 12.5, Theme::Weight::medium, Theme::txSecondary(), overlayWidget);
    overlay->addWidget(progressLabel_, 0, Qt::AlignHCenter);
    overlay->addWidget(detailLabel(detailText("完成后自动生成字幕和翻译"), 11.5, Theme::Weight::medium,
                                   Theme::txTertiary(), overlayWidget),
                       0, Qt::AlignHCenter);
    cancelButton_ = new PushButton(detailText("取消转录"), PushButton::Kind::normal, {},
                                   [this] { detail_->cancelTranscription(); }, overlayWidget);
    overlay->addSpacing(4);
    overlay->addWidget(cancelButton_, 0, Qt::AlignHCenter);
    overlay->addStretch(1);
    return overlayWidget;
}

// Above the text of a recording transcribed again: how far it has got and its cancel, or that it was cancelled.
QWidget* HistoryDetailView::makeTranscriptionStatusRow() {
    statusRow_ = new QWidget(mainColumn_);
    auto* row = new QHBoxLayout(statusRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    statusLabel_ = detailLabel(QString(), 12, Theme::Weight::medium, Theme::txSecondary(), statusRow_);
    statusLabel_->setObjectName(QStringLiteral("transcriptionStatus"));
    row->addWidget(statusLabel_, 0, Qt::AlignVCenter);
    // A second cancel button beside the one in the overlay, for when the text stays visible during
    // the transcription; both call the same method.
    statusCancelButton_ = new PushButton(detailText("取消转录"), PushButton::Kind::normal, {},
                                         [this] { detail_->cancelTranscription(); }, statusRow_);
    statusCancelButton_->setObjectName(QStringLiteral("statusCancelTranscription"));
    row->addWidget(statusCancelButton_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    statusRow_->hide();
    return statusRow_;
}

// The inspector column: its header and the word-statistics panel the environment makes.
QWidget* HistoryDetailView::makeInspector() {
    auto* inspectorWidget = new QWidget(this);
    auto* inspector = new QVBoxLayout(inspectorWidget);
    inspector->setContentsMargins(0, 0, 0, 0);
    inspector->setSpacing(0);
    auto* header = new QWidget(inspectorWidget);
    header->setFixedHeight(60);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 0, 14, 0);
    headerRow->setSpacing(6);
    headerRow->addWidget(detailLabel(detailText("词汇"), 15, Theme::Weight::semibold, Theme::txPrimary(), header));
    headerRow->addStretch(1);
    inspector->addWidget(header);
    auto* panelArea = new QWidget(inspectorWidget);
    auto* panelLayout = new QGridLayout(panelArea);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    if (environment_.makeWordStatsPanel) {
        if (QWidget* panel = environment_.makeWordStatsPanel(*detail_, panelArea)) {
            panelLayout->addWidget(panel, 0, 0);
        }
    }
    inspector->addWidget(panelArea, 1);
    return inspectorWidget;
}

QVariantAnimation* HistoryDetailView::makeInspectorAnimation() {
    auto* animation = new QVariantAnimation(this);
    // The model's duration is in seconds, while Qt counts in milliseconds.
    animation->setDuration(static_cast<int>(HistoryWindowModel::wordStatsInspectorAnimationDuration * 1000));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Each step stores the shown fraction, from 0 to 1, before laying out, since
        // layoutInspector() multiplies the wanted width by it.
        inspectorShown_ = value.toDouble();
        layoutInspector();
    });
    return animation;
}

HistoryDetailView::~HistoryDetailView() {
    // Dropped first, so that a change signalled by disappear() does not run refresh() on a pane
    // being taken down.
    subscriptions_.clear();
    // A hide during the base class's destruction no longer reaches this class's hideEvent(), so an
    // appear() still open is closed here. onScreen_ keeps the two calls in pairs.
    if (onScreen_) detail_->disappear();
    // The children read the pane's player; they go before it.
    delete mainColumn_;
    // The inspector's panel was handed the detail by reference too. Left to the QWidget
    // destructor, it would be deleted only after detail_ was gone.
    delete inspector_;
}

// Minimizing and restoring the window (spontaneous events) neither ends nor starts the pane's life.
void HistoryDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Two flags with different rules: showing_ follows every show and hide, so progress reads
    // pause while the window is minimized, while onScreen_ ignores spontaneous events and so
    // leaves the detail running.
    showing_ = true;
    followProgressReads();
    if (onScreen_ || event->spontaneous()) return;
    onScreen_ = true;
    detail_->appear();
}

void HistoryDetailView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    showing_ = false;
    followProgressReads();
    if (!onScreen_ || event->spontaneous()) return;
    onScreen_ = false;
    detail_->disappear();
}

void HistoryDetailView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutInspector();
}

// The window's model changed: the shown row's fields, the note editor, the inspector.
void HistoryDetailView::followView() {
    HistoryWindowModel& view = environment_.view;
    // A row no longer in the model leaves the detail with the last one it had. An unchanged row is
    // not set again.
    if (const HistoryItem* row = view.row(rowID_); row != nullptr && *row != detail_->row()) detail_->setRow(*row);
    detail_->setEditingNote(view.isDetailEditingNote());
    detail_->setWordStatsInspectorPresented(view.isWordStatsInspectorPresented());
    refresh();
}

// isHidden() asks about the overlay's own state, so the answer holds while the pane itself is off
// screen, where isVisible() would be false.
bool HistoryDetailView::showsTranscribingOverlay() const { return !overlay_->isHidden(); }

// Runs from refresh() and from the ticker between model changes. A missing line hides its label or
// row and leaves the old text in place, since it is set again before it is shown with a new value.
void HistoryDetailView::showTranscriptionProgress() {
    const auto line = detail_->transcriptionProgressLine();
    progressLabel_->setVisible(line.has_value());
    if (line) progressLabel_->setText(QString::fromStdString(*line));
    const auto status = detail_->transcriptionStatusLine();
    statusRow_->setVisible(status.has_value());
    if (status) statusLabel_->setText(QString::fromStdString(*status));
    // Needs both a status line and a transcription that can be cancelled: a line that only reports
    // a cancelled run comes without the button.
    statusCancelButton_->setVisible(status && detail_->offersTranscriptionCancel());
}

// The figures are read only while the overlay is on screen.
void HistoryDetailView::followProgressReads() {
    // The second condition covers a recording transcribed again, where the status row shows the
    // progress and the overlay may be hidden. The overlay's state is read here, so callers have to
    // set it first, as refresh() does.
    environment_.ticker.follow(progressReads_, showing_ && (!overlay_->isHidden() || detail_->isBeingTranscribed()),
                               FileTranscriptionProgress::readIntervalMilliseconds / 1000.0,
                               [this] { showTranscriptionProgress(); });
}

void HistoryDetailView::refresh() {
    HistoryWindowModel& view = environment_.view;
    const HistoryDetail& detail = *detail_;
    // The recording being made shows its running length, in the header and as the player's total.
    HistoryItem shownRow = detail.row();
    shownRow.dur = detail.durationText();
    playerBar_->setLiveLength(detail.liveLength());
    titleBar_->setInputs({
        .row = shownRow,
        .note = view.bindingNote(rowID_),
        .isEditingNote = view.isDetailEditingNote(),
        .showTranslation = detail.showTranslation(),
        .hasBilingualTranscript = detail.hasBilingualTranscript(),
        .isWordStatsInspectorPresented = view.isWordStatsInspectorPresented(),
        .copyText = detail.copyText(),
        .titlebarLeadingInset = titlebarLeadingInset(view.sidebarCollapsed()),
    });
    const auto lossLine = detail.captureLossLine();
    // Lined up with the title above it, which moves aside for the window's buttons when the sidebar is collapsed.
    const int inset = static_cast<int>(titlebarLeadingInset(view.sidebarCollapsed()));
    captureLossLabel_->setContentsMargins(inset, 2, 22, 10);
    captureLossLabel_->setVisible(lossLine.has_value());
    captureLossLabel_->setText(lossLine ? qt(*lossLine) : QString());
    statusRow_->setContentsMargins(inset, 0, 22, 10);
    const bool transcribing = detail.showsTranscribingOverlay();
    // Set before followProgressReads() below, which reads the overlay's visibility to decide
    // whether the ticker runs.
    overlay_->setVisible(transcribing);
    showTranscriptionProgress();
    cancelButton_->setVisible(detail.offersTranscriptionCancel());
    transcribeAgainButton_->setVisible(detail.offersTranscribeAgain());
    followProgressReads();
    // Until the transcript exists, the spinner alone speaks: the content would say there is no text.
    if (transcriptContent_ != nullptr) transcriptContent_->setVisible(!transcribing);
    // Comes last because the main column's floor depends on the title bar's needed width, which
    // the inputs set above may have changed.
    layoutInspector();
}

// Showing or hiding the inspector moves its width like the sidebar's; a pane not on screen takes the end at once.
void HistoryDetailView::followInspectorPresentation() {
    if (inspectorAnimation_ == nullptr) return;
    animateFractionTo(*inspectorAnimation_, inspectorShown_,
                      environment_.view.isWordStatsInspectorPresented() ? 1.0 : 0.0, isVisible());
}

void HistoryDetailView::layoutInspector() {
    // Starting or finishing the animation can report a value at once, and that calls back into
    // this method. The nested call returns here; the fraction it stored is used by the outer call,
    // which goes on to the layout.
    if (layingOutInspector_) return;
    layingOutInspector_ = true;
    followInspectorPresentation();
    layingOutInspector_ = false;
    HistoryWindowModel& view = environment_.view;
    // Rendered without presented is handled as an inspector on its way out: it still takes its
    // animated width, but the divider has none and neither of them reacts to the pointer.
    const bool rendered = view.isWordStatsInspectorRendered();
    const bool presented = view.isWordStatsInspectorPresented();
    divider_->setVisible(rendered);
    inspector_->setVisible(rendered);
    const int divider = rendered && presented ? PaneResizeDivider::stripWidth : 0;
    divider_->setFixedWidth(presented ? PaneResizeDivider::stripWidth : 0);
    divider_->setAttribute(Qt::WA_TransparentForMouseEvents, !presented);
    // The transcript's floor, or more where the title bar needs more for its start time whole beside its buttons (the
    // sidebar put away moves the title aside). A pane too narrow for the floor and the inspector beside it (a small
    // screen, a scale factor of 2) narrows the inspector down to its own floor first, then splits what there is
    // between them in that proportion, rather than letting one lie over the other.
    const double floor = std::max(mainColumnMinimumWidth, titleBar_->neededWidth());
    // The user's chosen width scaled by the animation: a width of 300 at a fraction of 0.5 asks
    // for 150.
    const double wanted = rendered ? view.widths().wordStatsWidth() * inspectorShown_ : 0;
    // The divider's strip is taken off before sharing, and a pane narrower than the strip counts
    // as having no room rather than a negative one.
    const double room = std::max(0, width() - divider);
    double inspectorWidth = wanted;
    if (room < floor + wanted) {
        // Take a floor of 400, a wanted width of 300 and an inspector floor of 200. A room of 650
        // leaves 250, which the inspector takes. A room of 500 leaves only 100, so the split is
        // 500 * 300 / 700, about 214 for the inspector and 286 for the main column. When the
        // wanted width is at or below the inspector's floor, as early in the slide, the
        // proportional split always applies. The divisor exceeds the room here, so it cannot be
        // zero.
        inspectorWidth = room - floor >= std::min<double>(wanted, inspectorFloorWidth) ? room - floor
                                                                                        : room * wanted / (floor + wanted);
    }
    const int inspectorPixels = static_cast<int>(std::lround(inspectorWidth));
    // The minimum has to drop with the split, to 286 in the narrow case above. Kept at the full
    // floor of 400, the main column and the fixed-width inspector would together need more than
    // the pane has, and would overlap.
    mainColumn_->setMinimumWidth(std::min(static_cast<int>(floor), static_cast<int>(room) - inspectorPixels));
    inspector_->setFixedWidth(inspectorPixels);
    inspector_->setAttribute(Qt::WA_TransparentForMouseEvents, !presented);
}

}  // namespace lumenvale
