/*
 * Lets the user choose the content and format of a recording's export, and runs the export. The
 * choices live in selection_ and the running state in exporting_; the setters change the choices
 * and call refresh(), which brings the widgets in line. File reading and document writing run on
 * the worker executor, and the coroutines come back to the main executor before they touch a
 * member. A document export goes from runExport() through the save panel and the worker to
 * finishDocumentExport(), which reports through the alert callback.
 */
#include "App/History/Views/ExportPopover.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "App/Desktop/FilePanel.hpp"
#include "App/History/Views/ExportFormatButton.hpp"
#include "App/History/Views/HistoryTranscriptPDFWriter.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Controls/SegmentedControl.hpp"
#include "App/Views/Icons/SymbolIconView.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Tasks/Offload.hpp"

namespace lumenvale {

namespace {

QString exportPopoverText(std::string_view key) { return qt(localized(key)); }

// Plain text keeps a translated string from being read as markup; the colour goes in through the
// palette's WindowText, the role a QLabel draws its text with.
QLabel* exportPopoverLabel(const QString& text, Theme::Weight weight, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(11, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace

// selection_ takes the catalog from environment_, not from the moved parameter, so environment_
// must stay declared before it. The rows are built here once and afterwards only shown, hidden or
// updated.
ExportPopover::ExportPopover(Environment environment, HistoryItem row, std::string note,
                             std::optional<HistoryWordTimeline> wordTimeline, QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      selection_(environment_.catalog, std::move(row), std::move(note), std::move(wordTimeline)) {
    setFixedWidth(popoverWidth);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(14);

    auto* contentSection = new QWidget(this);
    auto* content = new QVBoxLayout(contentSection);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(7);
    content->addWidget(exportPopoverLabel(exportPopoverText("内容"), Theme::Weight::semibold, Theme::txTertiary(),
                                          contentSection));
    contentControl_ = new SegmentedControl({exportPopoverText("原文"), exportPopoverText("原文+译文")},
                                           selection_.content, true, [this](int index) { setContent(index); },
                                           contentSection);
    contentControl_->setAccessibleName(exportPopoverText("内容"));
    // refresh() casts this effect back to QGraphicsOpacityEffect without a check, so this control
    // and the export button must keep an effect of that type.
    contentControl_->setGraphicsEffect(new QGraphicsOpacityEffect(contentControl_));
    content->addWidget(contentControl_);
    m4aNote_ = exportPopoverLabel(exportPopoverText("M4A 仅导出音频，不含文字"), Theme::Weight::regular, Theme::txQuat(),
                                  contentSection);
    content->addWidget(m4aNote_);
    stack->addWidget(contentSection);

    hint_ = new QWidget(this);
    auto* hintRow = new QHBoxLayout(hint_);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(5);
    // The languages line icon, or the warning symbol when nothing was saved.
    auto* hintIcon = new SymbolIconView("exclamationmark.circle", 12, 11.5, hint_);
    hintIcon->setLineIcon(LucideIconKind::languages);
    hintIcon_ = hintIcon;
    hintRow->addWidget(hintIcon_, 0, Qt::AlignVCenter);
    hintLabel_ = exportPopoverLabel({}, Theme::Weight::medium, Theme::txTertiary(), hint_);
    hintRow->addWidget(hintLabel_, 1, Qt::AlignVCenter);
    stack->addWidget(hint_);
    unfinishedNote_ = exportPopoverLabel(exportPopoverText("转录尚未完成，导出的是目前已有的文字"),
                                         Theme::Weight::medium, Theme::warning(), this);
    unfinishedNote_->setWordWrap(true);
    stack->addWidget(unfinishedNote_);

    auto* formatSection = new QWidget(this);
    auto* format = new QVBoxLayout(formatSection);
    format->setContentsMargins(0, 0, 0, 0);
    format->setSpacing(7);
    format->addWidget(exportPopoverLabel(exportPopoverText("格式"), Theme::Weight::semibold, Theme::txTertiary(),
                                         formatSection));
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    // The click handler keeps fmt as a bare pointer, so it must be a string literal or outlive the
    // button. The shared parent formatSection is what makes the three buttons exclude each other.
    const auto addFormat = [&](const char* label, const char* symbol, const char* fmt) {
        auto* button = new ExportFormatButton(QString::fromLatin1(label), symbol, formatSection);
        button->setAccessibleDescription(exportPopoverText("格式"));
        connect(button, &QAbstractButton::clicked, this, [this, fmt] { setFormat(fmt); });
        buttons->addWidget(button, 1);
        return button;
    };
    htmlButton_ = addFormat("HTML", "doc.richtext", "html");
    pdfButton_ = addFormat("PDF", "doc.text", "pdf");
    m4aButton_ = addFormat("M4A", "music.note", "m4a");
    format->addLayout(buttons);
    stack->addWidget(formatSection);

    exportButton_ = new PushButton(exportPopoverText("导出"), PushButton::Kind::primary, {.fullWidth = true},
                                   [this] { runExport(); }, this);
    // The control kit draws no disabled look of its own.
    exportButton_->setGraphicsEffect(new QGraphicsOpacityEffect(exportButton_));
    stack->addWidget(exportButton_);
    progressLine_ = exportPopoverLabel({}, Theme::Weight::medium, Theme::txTertiary(), this);
    progressLine_->setAlignment(Qt::AlignHCenter);
    progressLine_->hide();
    stack->addWidget(progressLine_);
    refresh();
    readTranscripts();
}

// Cancelling makes each coroutine stop at its isCancelled() check instead of using the destroyed
// popover. Progress already posted is stopped by alive_, whose weak pointers expire with the
// popover.
ExportPopover::~ExportPopover() {
    readTask_.cancel();
    exportTask_.cancel();
}

void ExportPopover::readTranscripts() {
    // The worker gets its own copy of the row, so it never reads selection_ while the GUI thread
    // changes it; the catalog is held by reference and must outlive the read.
    auto read = [&catalog = environment_.catalog, row = selection_.row()] {
        return HistoryTranscriptExportSelection::readTranscripts(catalog, row);
    };
    readTask_ = spawn(environment_.mainExecutor, [this, read = std::move(read)]() mutable -> Task<void> {
        auto transcripts = co_await offload(environment_.worker, std::move(read));
        // The popover may be gone once the wait is over, so this check comes before any use of a
        // member.
        if (isCancelled()) co_return;
        selection_.setTranscripts(std::move(transcripts));
        refresh();
    });
}

void ExportPopover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    selection_.didAppear();
    refresh();
}

void ExportPopover::setContent(int content) {
    selection_.content = content;
    refresh();
}

// Expects one of the three format names: for another, formatButton() would mark PDF while
// runExport() does nothing.
void ExportPopover::setFormat(const std::string& fmt) {
    selection_.fmt = fmt;
    refresh();
}

QString ExportPopover::hintText() const { return hintLabel_->text(); }

QAbstractButton& ExportPopover::formatButton(const std::string& fmt) const {
    if (fmt == "html") return *htmlButton_;
    if (fmt == "m4a") return *m4aButton_;
    return *pdfButton_;
}

void ExportPopover::runExport() {
    const std::string& fmt = selection_.fmt;
    if (fmt == "m4a") {
        if (!selection_.row().filePath) return;
        if (environment_.actions.dismiss) environment_.actions.dismiss();
        if (environment_.actions.exportAudio) environment_.actions.exportAudio();
    } else if (fmt == "html" || fmt == "pdf") {
        runDocumentExport();
    }
}

void ExportPopover::runDocumentExport() {
    // Its button waits for the transcript files too.
    if (exporting_ || !selection_.hasTranscripts()) return;
    const auto& alert = environment_.actions.alert;
    const auto text = selection_.exportText();
    // Without text to export the user gets a message and no save panel opens. The alert's second
    // argument is false for a failure and true for success.
    if (!text) {
        if (alert) alert(selection_.missingTextMessage(), false);
        return;
    }
    const bool html = selection_.fmt == "html";
    const auto destination = environment_.panel.runSavePanel({
        .title = {},
        .proposedName = selection_.exportFileStem() + (html ? ".html" : ".pdf"),
        .allowedType = html ? FilePanel::ContentType::html : FilePanel::ContentType::pdf,
        .canCreateDirectories = true,
    });
    if (!destination) return;

    // Set first, as showExportProgress() returns at once when no export is running.
    exporting_ = true;
    if (environment_.actions.exportRunning) environment_.actions.exportRunning(true);
    showExportProgress(std::nullopt);
    Accessibility::announce(this, progressLine_->text());
    // The document is made from copies of the selection, the text and the paths, so the worker
    // never reads the popover's own. The popover pointer is captured only for the posted progress,
    // which checks alive first.
    auto work = [html, destination = *destination, text = *text, selection = selection_,
                 base = environment_.catalog.paths().appSupportBase(), &main = environment_.mainExecutor,
                 alive = std::weak_ptr<bool>(alive_), this]() -> std::optional<HistoryTranscriptExportError> {
        if (html) return selection.writeHTML(destination, text);
        // No percentage equals -1, so a first report of 0 is still shown.
        int shown = -1;
        // A page is drawn in a few milliseconds: the line changes only when the whole percentage does.
        auto progress = [&](int drawn, int total) {
            // Integer division rounds down: with 300 pages, 3 to 5 drawn give 1 and 6 give 2. A
            // total of 0 gives 0 rather than a division by zero.
            const int percent = total > 0 ? drawn * 100 / total : 0;
            if (percent == shown) return;
            shown = percent;
            // The writer reports from the worker, so the text change is posted to the GUI thread.
            // The popover is destroyed on that thread too, so it cannot vanish between the check
            // and the call.
            main.post([alive, this, percent] {
                if (alive.lock()) showExportProgress(percent);
            });
        };
        return HistoryTranscriptPDFWriter::write(selection.exportDocument(text).pdfDocument(), destination, base,
                                                 progress);
    };
    exportTask_ = spawn(environment_.mainExecutor,
                        [this, work = std::move(work), destination = *destination]() mutable -> Task<void> {
                            const auto failure = co_await offload(environment_.worker, std::move(work));
                            if (isCancelled()) co_return;
                            finishDocumentExport(failure, destination);
                        });
}

void ExportPopover::showExportProgress(std::optional<int> percent) {
    // A percentage posted before the end may arrive after it; without this check it would bring
    // the line back.
    if (!exporting_) return;
    const std::string what = localized(selection_.fmt == "html" ? "正在导出 HTML…" : "正在导出 PDF…");
    progressLine_->setText(qt(percent ? what + " " + std::to_string(*percent) + "%" : what));
    // Only the first call of an export needs the layout and the disabled controls brought up to
    // date; later ones change the text alone. isHidden() is about the line itself, whether or not
    // the popover is on screen.
    if (progressLine_->isHidden()) {
        progressLine_->show();
        refresh();
    }
}

void ExportPopover::finishDocumentExport(const std::optional<HistoryTranscriptExportError>& failure,
                                         const std::filesystem::path& destination) {
    // Cleared before refresh(), which enables the controls by it; the line is hidden before that
    // call too, so that the new height leaves it out.
    exporting_ = false;
    if (environment_.actions.exportRunning) environment_.actions.exportRunning(false);
    progressLine_->hide();
    refresh();
    const auto& alert = environment_.actions.alert;
    if (failure) {
        if (alert) alert(selection_.failureMessage(*failure), false);
        return;
    }
    // The alert may outlive this popover: the message is made before the popover closes.
    const std::string saved = HistoryTranscriptExportSelection::savedMessage(destination);
    // dismiss may destroy this popover and environment_ with it, so the callbacks are called from
    // a local copy.
    const auto actions = environment_.actions;
    if (actions.dismiss) actions.dismiss();
    if (actions.alert) actions.alert(saved, true);
}

void ExportPopover::refresh() {
    const bool audio = selection_.fmt == "m4a";
    contentControl_->setSelection(selection_.content);
    contentControl_->setEnabled(!audio && !exporting_);
    static_cast<QGraphicsOpacityEffect*>(contentControl_->graphicsEffect())->setOpacity(audio ? 0.4 : 1.0);
    m4aNote_->setVisible(audio);

    const bool saved = selection_.row().hasBilingualTranscript;
    const QColor hintColor = saved ? Theme::txTertiary() : Theme::txQuat();
    hint_->setVisible(selection_.content == 1 && !audio);
    auto* hintIcon = static_cast<SymbolIconView*>(hintIcon_);
    if (saved)
        hintIcon->setLineIcon(LucideIconKind::languages);
    else
        hintIcon->setSymbol("exclamationmark.circle");
    hintIcon->setColor(hintColor);
    hintLabel_->setText(exportPopoverText(saved ? "导出会话中已保存的译文" : "这条录音没有已保存译文"));
    QPalette palette = hintLabel_->palette();
    palette.setColor(QPalette::WindowText, hintColor);
    hintLabel_->setPalette(palette);
    // The callback may be empty, which counts as no transcription running; it is asked again on
    // each refresh.
    unfinishedNote_->setVisible(!audio && environment_.transcriptionRunning && environment_.transcriptionRunning());

    // The choices are exclusive: checking the chosen one clears the others.
    formatButton(selection_.fmt).setChecked(true);
    // Runs after the chosen button is checked, since the focus policy depends on isChecked().
    // setChecked() does not emit clicked(), so setFormat() is not called again from here.
    for (auto* button : {htmlButton_, pdfButton_, m4aButton_}) {
        button->setEnabled(!exporting_);
        // One Tab stop, the chosen format's, as radio buttons: the arrows move the choice.
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // One export at a time: the choices stay as they were until it is written.
    exportButton_->setEnabled(!exporting_ && selection_.canExport());
    static_cast<QGraphicsOpacityEffect*>(exportButton_->graphicsEffect())->setOpacity(exportButton_->isEnabled() ? 1.0 : 0.5);
    // The hint and the note come and go: the popover takes the height they need.
    adjustSize();
    // The host goes second, so that it measures the popover at its new height.
    if (QWidget* host = parentWidget()) host->adjustSize();
}

}  // namespace lumenvale
