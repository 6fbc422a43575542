/*
 * Runs the band above a recording's detail from a local copy of the host's inputs, which refresh()
 * turns into texts, icons and margins. Editing the note or switching the translation changes that
 * copy first and then calls the environment's write callback, if there is one, so a host answering
 * through setInputs() brings nothing new and the note field is not started over. The note field's
 * text lies outside refresh(): only the constructor, setInputs() and applyEditingChange() load it.
 * Callbacks handed to timers and to the export content hold a QPointer to the bar, so a late one
 * does nothing once the bar is gone.
 */
#include "App/History/Views/HistoryDetailTitleBar.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "App/History/Shared/HistoryDiagnostics.hpp"
#include "App/History/Shared/HistoryEventLog.hpp"
#include "App/History/Views/HistoryNoteTitleButton.hpp"
#include "App/History/Views/HistoryRow.hpp"
#include "App/History/Views/HistoryTitlebarIconButton.hpp"
#include "App/Views/Controls/ElidedLabel.hpp"
#include "App/Views/Controls/InWindowPopover.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/QtString.hpp"
#include "App/Views/Window/MessageBoxWidth.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Executors/TimerService.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

QString titleBarText(std::string_view key) { return qt(localized(key)); }

std::string trimmedNote(const std::string& text) { return std::string(UnicodeText::trimmed(text)); }

}  // namespace

HistoryDetailTitleBar::HistoryDetailTitleBar(Environment environment, Inputs inputs, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)), inputs_(std::move(inputs)) {
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    // Only the spacing is fixed here: the row's margins depend on the inputs, so refresh() sets
    // them.
    row->setSpacing(14);

    titleColumn_ = new QWidget(this);
    auto* column = new QVBoxLayout(titleColumn_);
    // The column sits 4 lower than centred.
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(1);
    auto* titleRow = new QWidget(titleColumn_);
    // Title and editor share one place. The order of adding matters: refresh() picks page 0 for
    // the title and page 1 for the field.
    auto* titleStack = new QStackedLayout(titleRow);
    titleButton_ = new HistoryNoteTitleButton(titleRow);
    connect(titleButton_, &QAbstractButton::clicked, this, [this] { beginEditingNote(); });
    auto* titleHolder = new QWidget(titleRow);
    auto* titleHolderLayout = new QHBoxLayout(titleHolder);
    titleHolderLayout->setContentsMargins(0, 0, 0, 0);
    titleHolderLayout->addWidget(titleButton_);
    // The stretch takes the spare width, so the title button stays at the left edge.
    titleHolderLayout->addStretch(1);
    titleStack->addWidget(titleHolder);
    noteField_ = new QLineEdit(titleRow);
    noteField_->setFrame(false);
    noteField_->setFont(Theme::font(15, Theme::Weight::semibold));
    noteField_->setPlaceholderText(titleBarText("添加备注（别名）…"));
    Accessibility::name(noteField_, titleBarText("备注"));
    noteField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette fieldPalette = noteField_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, Theme::txPrimary());
    fieldPalette.setColor(QPalette::Highlight, Theme::selectedTextBackground());
    fieldPalette.setColor(QPalette::PlaceholderText, Theme::txQuat());
    noteField_->setPalette(fieldPalette);
    noteField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; padding: 0; }"));
    noteField_->installEventFilter(this);
    // Return commits and Escape, caught in eventFilter(), cancels. Losing the focus does neither
    // here: the draft stays in the field until one of them, or a change of isEditingNote from the
    // host, ends the editing.
    connect(noteField_, &QLineEdit::returnPressed, this, [this] { commitNote(); });
    titleStack->addWidget(noteField_);
    column->addWidget(titleRow);
    subtitle_ = new ElidedLabel(titleColumn_);
    subtitle_->setFont(Theme::font(11));
    QPalette subtitlePalette = subtitle_->palette();
    subtitlePalette.setColor(QPalette::WindowText, Theme::txTertiary());
    subtitle_->setPalette(subtitlePalette);
    column->addWidget(subtitle_);
    row->addWidget(titleColumn_, 1);

    auto* group = new QWidget(this);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(8);
    translationButton_ = new HistoryTitlebarIconButton(
        LucideIconKind::languages,
        [this] {
            // The event and the binding both get the value after the press. The copy is updated
            // before the binding is called, so the host's answer agrees with what the bar already
            // holds.
            const bool show = !inputs_.showTranslation;
            report("detail.translationToggle", {{"rowLive", inputs_.row.live},
                                                {"hasBilingualTranscript", inputs_.hasBilingualTranscript},
                                                {"showTranslation", show}});
            inputs_.showTranslation = show;
            if (environment_.writeShowTranslation) environment_.writeShowTranslation(show);
            refresh();
        },
        group);
    copyButton_ = new HistoryTitlebarIconButton(LucideIconKind::copy, [this] { copyTranscript(); }, group);
    exportButton_ = new HistoryTitlebarIconButton(LucideIconKind::share, [this] { toggleExport(); }, group);
    for (auto* button : {translationButton_, copyButton_, exportButton_}) groupLayout->addWidget(button);
    row->addWidget(group);

    // refresh() never writes to the field, so the first note has to be loaded here.
    noteField_->setText(qt(inputs_.note));
    refresh();
}

HistoryDetailTitleBar::~HistoryDetailTitleBar() {
    // The resets would find a null QPointer later anyway; cancelling them leaves no timer waiting
    // for a bar that is gone.
    for (const auto& reset : copyResets_) reset.cancel();
    if (exportPopover_) delete exportPopover_.data();
}

std::string HistoryDetailTitleBar::titleText(const HistoryItem& row, const std::string& note) {
    return note.empty() ? row.time : note;
}

std::string HistoryDetailTitleBar::subtitleText(const HistoryItem& row, const std::string& note) {
    if (note.empty()) return row.date + " · " + row.dur;
    return row.date + " " + row.time + " · " + row.dur;
}

void HistoryDetailTitleBar::setInputs(Inputs inputs) {
    // Both comparisons need the old inputs, so they come before the move. When editing changes,
    // applyEditingChange() loads the note itself; a note that changes during editing leaves the
    // draft alone.
    const bool editingChanged = inputs.isEditingNote != inputs_.isEditingNote;
    const bool noteChanged = inputs.note != inputs_.note;
    inputs_ = std::move(inputs);
    if (editingChanged) {
        applyEditingChange(inputs_.isEditingNote);
    } else if (noteChanged && !inputs_.isEditingNote) {
        noteField_->setText(qt(inputs_.note));
    }
    refresh();
}

// Every change of editing, from here or from the window, starts the draft over from the stored note; the field
// takes focus one turn later, once it is on screen.
void HistoryDetailTitleBar::applyEditingChange(bool editing) {
    noteField_->setText(qt(inputs_.note));
    if (editing) {
        // The field is the timer's context, so the call is dropped if the field is destroyed
        // first. The flag is read again because editing may have ended within that turn, and the
        // focus must not then go to a hidden field.
        QTimer::singleShot(0, noteField_, [field = noteField_, this] {
            if (inputs_.isEditingNote) field->setFocus(Qt::OtherFocusReason);
        });
    } else {
        noteField_->clearFocus();
    }
}

void HistoryDetailTitleBar::beginEditingNote() {
    // A live recording takes no note, and a second start would throw away the draft, since
    // applyEditingChange() reloads the field from the stored note.
    if (inputs_.row.live || inputs_.isEditingNote) return;
    // Set before writeEditingNote is called: if the host answers at once with setInputs(), it
    // finds no change of editing and does not start the field over.
    inputs_.isEditingNote = true;
    applyEditingChange(true);
    report("detail.noteEditStarted", {{"noteCharacters", UnicodeText::characterCount(inputs_.note)}});
    if (environment_.writeEditingNote) environment_.writeEditingNote(true);
    refresh();
}

void HistoryDetailTitleBar::commitNote() {
    if (!inputs_.isEditingNote) return;
    // The text is taken from the field before applyEditingChange() overwrites it. An empty result
    // is stored as it is, and titleText() then falls back to the start time.
    const std::string note = trimmedNote(noteField_->text().toStdString());
    // The copy must hold the new note before applyEditingChange(false) reloads the field from it,
    // or the field would go back to the old text. The note is also written out before editing is
    // reported as ended, so a host that answers the second call already has it.
    inputs_.note = note;
    if (environment_.writeNote) environment_.writeNote(note);
    inputs_.isEditingNote = false;
    applyEditingChange(false);
    if (environment_.writeEditingNote) environment_.writeEditingNote(false);
    refresh();
}

void HistoryDetailTitleBar::cancelNoteEditing() {
    if (!inputs_.isEditingNote) return;
    // The note in the copy was never touched by the draft, so reloading the field from it is all
    // that discarding takes. writeNote is not called.
    inputs_.isEditingNote = false;
    applyEditingChange(false);
    if (environment_.writeEditingNote) environment_.writeEditingNote(false);
    refresh();
}

bool HistoryDetailTitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == noteField_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancelNoteEditing();
        // Returning true consumes Escape, so the line edit does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryDetailTitleBar::copyTranscript() {
    // Without text the clipboard keeps what it had, and no confirmation is shown.
    if (inputs_.copyText.empty()) return;
    report("detail.copyTranscript", {{"showTranslation", inputs_.showTranslation && inputs_.hasBilingualTranscript},
                                     {"copyCharacters", UnicodeText::characterCount(inputs_.copyText)}});
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(qt(inputs_.copyText));
    setCopied(true);
    // Each press has its own reset; an earlier one ends the confirmation of a later press too.
    std::erase_if(copyResets_, [](const TimerHandle& reset) { return !reset.isActive(); });
    // Pressed at 0 s and again at 1.0 s, the check mark goes at 1.4 s, and the second reset at 2.4
    // s finds it already gone. Spent handles are dropped on each press, so the list stays short.
    copyResets_.push_back(environment_.timers.after(1.4, [bar = QPointer<HistoryDetailTitleBar>(this)] {
        if (bar) bar->setCopied(false);
    }));
}

void HistoryDetailTitleBar::setCopied(bool copied) {
    copied_ = copied;
    refresh();
}

// Opens or closes the popover. closeExport() only closes it and keeps the object, which is what
// lets a running export be shown again; an idle one is deleted and rebuilt at the next opening.
void HistoryDetailTitleBar::toggleExport() {
    if (showsExport()) {
        closeExport();
    } else {
        // Each showing starts over (its choices, and the note and timeline as they are now), unless an export it
        // started still runs: then it shows that export and its progress again.
        if (exportPopover_ && !exportRunning_) delete exportPopover_.data();
        // Deleting the popover above also clears the QPointer, so a fresh one is built here. One
        // kept for a running export skips this block and is only opened again.
        if (!exportPopover_) {
            auto* popover = new InWindowPopover(exportButton_, titleBarText("导出"));
            auto* layout = new QVBoxLayout(popover);
            layout->setContentsMargins(0, 0, 0, 0);
            // A new popover has no export of its own yet; its content raises the flag through the
            // exportRunning action.
            exportRunning_ = false;
            if (environment_.makeExportContent) {
                QPointer<HistoryDetailTitleBar> bar(this);
                ExportActions actions{
                    .dismiss = [bar] { if (bar) bar->closeExport(); },
                    .alert = [bar](const std::string& message, bool succeeded) {
                        if (bar) bar->showExportAlert(message, succeeded);
                    },
                    .exportAudio = [bar] {
                        if (!bar || !bar->environment_.exportAudio) return;
                        bar->environment_.exportAudio([bar](const std::string& message, bool succeeded) {
                            if (bar) bar->showExportAlert(message, succeeded);
                        });
                    },
                    .exportRunning = [bar](bool running) { if (bar) bar->exportRunning_ = running; },
                };
                // The popover is passed as the content's parent. A factory that returns null
                // leaves the popover empty, but it still opens.
                if (QWidget* content = environment_.makeExportContent(std::move(actions), popover)) {
                    layout->addWidget(content);
                }
            }
            // Closed by Escape or a press elsewhere, the popover counts as closed.
            QPointer<HistoryDetailTitleBar> bar(this);
            popover->setOnClosed([bar] {
                // The refresh waits one turn, until the popover's own closing call has returned,
                // and then takes the active look off the export button.
                if (bar) QTimer::singleShot(0, bar, [bar] { if (bar) bar->refresh(); });
            });
            exportPopover_ = popover;
        }
        exportPopover_->open();
    }
    // Reported after the switch, so "shown" is the resulting state.
    report("detail.exportPopoverToggle", {{"shown", showsExport()}});
    refresh();
}

void HistoryDetailTitleBar::closeExport() {
    if (exportPopover_) exportPopover_->close();
    refresh();
}

void HistoryDetailTitleBar::showExportAlert(const std::string& message, bool succeeded) {
    // At most one alert is kept: a new result closes the one before it, which deletes itself on
    // closing.
    if (exportAlert_) exportAlert_->close();
    const QString title = titleBarText(succeeded ? "导出完成" : "导出失败");
    auto* box = new QMessageBox(succeeded ? QMessageBox::Information : QMessageBox::Warning, title, title,
                                QMessageBox::NoButton, this);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(qt(message));
    // File names come from the user: the message is never markup.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
    }
    QPushButton* ok = box->addButton(titleBarText("好"), QMessageBox::AcceptRole);
    // One button serves as default and escape button, so Return and Escape both dismiss the alert.
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    fitMessageBoxToText(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    exportAlert_ = box;
    // open() returns at once, unlike exec(), so an export's completion callback is not held up
    // while the alert is on screen. The box deletes itself when closed, and exportAlert_ then
    // reads null.
    box->open();
}

int HistoryDetailTitleBar::neededWidth() const {
    // A bar not on screen yet keeps its layouts' sizes from before its texts changed: each is made again.
    if (!isVisible()) {
        for (QLayout* nested : findChildren<QLayout*>()) nested->invalidate();
    }
    // The layout's minimum covers the margins from refresh(), the button group and the title
    // column, whose minimum rises when refresh() demands the start time whole.
    return minimumSizeHint().width();
}

QString HistoryDetailTitleBar::shownTitle() const { return titleButton_->text(); }
QString HistoryDetailTitleBar::shownSubtitle() const { return subtitle_->text(); }

QString HistoryDetailTitleBar::subtitleLine() const { return subtitle_->fullText(); }

const QLabel& HistoryDetailTitleBar::subtitleLabel() const { return *subtitle_; }
bool HistoryDetailTitleBar::showsNoteField() const { return inputs_.isEditingNote; }
QAbstractButton& HistoryDetailTitleBar::titleButton() const { return *titleButton_; }

// Used as the row's right margin, so the width the bar needs grows by 46 when the inspector is not
// presented.
int HistoryDetailTitleBar::trailingPadding() const { return inputs_.isWordStatsInspectorPresented ? 14 : 60; }

void HistoryDetailTitleBar::report(std::string_view name, nlohmann::json fields) const {
    // The fields come by value so that the recording's ID can be added here; callers never pass it
    // themselves.
    fields["recordingID"] = HistoryDiagnostics::idText(inputs_.row.recordingID);
    environment_.events.event(name, std::move(fields));
}

void HistoryDetailTitleBar::refresh() {
    const HistoryItem& row = inputs_.row;
    layout()->setContentsMargins(static_cast<int>(std::lround(inputs_.titlebarLeadingInset)), 0, trailingPadding(), 0);
    // The constructor creates this button as a HistoryNoteTitleButton; the member has the base
    // type, so the cast is needed to reach setLive().
    auto* title = static_cast<HistoryNoteTitleButton*>(titleButton_);
    title->setText(HistoryRow::singleLine(qt(titleText(row, inputs_.note))));
    title->setLive(row.live);
    // The start time is never cut: the bar asks for its width (the pane gives it before the inspector's). A note
    // elides, and the line under it keeps the time.
    title->setMinimumWidth(inputs_.note.empty() ? title->sizeHint().width() : 0);
    static_cast<QStackedLayout*>(noteField_->parentWidget()->layout())
        ->setCurrentIndex(inputs_.isEditingNote ? 1 : 0);
    // Under a note the line holds the start time: the date before it gives way, never the time and the length.
    const QString kept = inputs_.note.empty() ? QString() : qt(row.time + " · " + row.dur);
    subtitle_->setFullText(qt(subtitleText(row, inputs_.note)), kept);
    // With the time "14:05" and the length "12:30", the kept part is "14:05 · 12:30": its measured
    // width plus one pixel becomes the minimum. Without a note nothing is kept and the line may
    // shrink to nothing.
    subtitle_->setMinimumWidth(kept.isEmpty() ? 0 : subtitle_->fontMetrics().horizontalAdvance(kept) + 1);

    const bool bilingual = inputs_.hasBilingualTranscript;
    // The wish to see the translation outlasts recordings that have none: the button is active,
    // and the copy hint mentions the translation, only when both hold.
    const bool showsBilingual = inputs_.showTranslation && bilingual;
    translationButton_->setActive(showsBilingual);
    translationButton_->setDisabledLook(!bilingual || row.live);
    translationButton_->setHelpText(titleBarText(!bilingual ? "这条录音没有保存译文"
                                                 : inputs_.showTranslation ? "隐藏译文"
                                                                           : "显示译文"));
    copyButton_->setIcon(copied_ ? LucideIconKind::check : LucideIconKind::copy);
    copyButton_->setActive(copied_);
    copyButton_->setDisabledLook(row.live);
    copyButton_->setHelpText(titleBarText(showsBilingual ? "复制原文和译文" : "复制原文"));
    exportButton_->setActive(showsExport());
    exportButton_->setDisabledLook(row.live);
    exportButton_->setHelpText(titleBarText("导出"));
}

}  // namespace lumenvale
