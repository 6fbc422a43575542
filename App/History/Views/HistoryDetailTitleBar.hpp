#pragma once
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/History/Shared/HistoryItem.hpp"
#include "App/Views/Controls/InWindowPopover.hpp"
#include "Core/Runtime/Executors/TimerHandle.hpp"

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace lumenvale {

class ElidedLabel;
class HistoryEventLog;
class HistoryTitlebarIconButton;
class TimerService;

// The 60-high band at the top of the detail pane: the recording's title (its note, else its start time) with date
// and duration below, the inline note editor, and the translation, copy and export buttons. It owns the export
// popover's host and the alert that ends an export. GUI thread only.
class HistoryDetailTitleBar final : public QWidget {
public:
    // How an export ends: the message for the alert, and whether a file was written.
    using ExportCompletion = std::function<void(const std::string& message, bool succeeded)>;
    // What the export popover's content may do with the bar. The content is made afresh for each showing.
    struct ExportActions {
        std::function<void()> dismiss;
        ExportCompletion alert;
        std::function<void()> exportAudio;
        // Tells the bar that a document export runs: until it ends, opening the popover again shows this one.
        std::function<void(bool running)> exportRunning;
    };
    using ExportContentFactory = std::function<QWidget*(ExportActions actions, QWidget* parent)>;

    struct Environment {
        // The copy confirmation's 1.4 s reset.
        TimerService& timers;
        const HistoryEventLog& events;
        // The bindings the pane shares with the window; the host answers with setInputs.
        std::function<void(const std::string& note)> writeNote;
        std::function<void(bool editing)> writeEditingNote;
        std::function<void(bool show)> writeShowTranslation;
        // Starts the row's audio export; the completion shows the alert.
        std::function<void(ExportCompletion)> exportAudio;
        // The export popover's content; without it the popover opens empty.
        ExportContentFactory makeExportContent;
    };

    struct Inputs {
        HistoryItem row;
        std::string note;
        bool isEditingNote = false;
        bool showTranslation = true;
        bool hasBilingualTranscript = false;
        bool isWordStatsInspectorPresented = false;
        std::string copyText;
        double titlebarLeadingInset = 22;
    };

    HistoryDetailTitleBar(Environment environment, Inputs inputs, QWidget* parent = nullptr);
    ~HistoryDetailTitleBar() override;

    // The host's current values. A change of isEditingNote starts the note field over from the note (so a change
    // from outside discards the draft); a new note reaches the field only while not editing.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }

    // The note when it is not empty, else the start time.
    static std::string titleText(const HistoryItem& row, const std::string& note);
    // "date time · dur" with a note, "date · dur" without.
    static std::string subtitleText(const HistoryItem& row, const std::string& note);

    void beginEditingNote();
    void commitNote();
    void cancelNoteEditing();
    void copyTranscript();
    void toggleExport();
    void showExportAlert(const std::string& message, bool succeeded);

    // --- What is on screen ---
    // The width the bar needs with its start time whole (the title, or the line under a note): the pane gives it.
    int neededWidth() const;
    QString shownTitle() const;
    QString shownSubtitle() const;
    // The whole date line, however much of it the width shows.
    QString subtitleLine() const;
    const QLabel& subtitleLabel() const;
    bool showsNoteField() const;
    QLineEdit& noteField() const { return *noteField_; }
    QAbstractButton& titleButton() const;
    HistoryTitlebarIconButton& translationButton() const { return *translationButton_; }
    HistoryTitlebarIconButton& copyButton() const { return *copyButton_; }
    HistoryTitlebarIconButton& exportButton() const { return *exportButton_; }
    bool isCopied() const { return copied_; }
    bool showsExport() const { return exportPopover_ != nullptr && exportPopover_->isOpen(); }
    InWindowPopover* exportPopover() const { return exportPopover_; }
    QMessageBox* exportAlert() const { return exportAlert_; }
    int trailingPadding() const;

    static constexpr int barHeight = 60;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyEditingChange(bool editing);
    void setCopied(bool copied);
    void closeExport();
    void report(std::string_view name, nlohmann::json fields) const;
    void refresh();

    Environment environment_;
    Inputs inputs_;
    bool copied_ = false;
    std::vector<TimerHandle> copyResets_;
    QWidget* titleColumn_ = nullptr;
    QAbstractButton* titleButton_ = nullptr;
    QLineEdit* noteField_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    HistoryTitlebarIconButton* translationButton_ = nullptr;
    HistoryTitlebarIconButton* copyButton_ = nullptr;
    HistoryTitlebarIconButton* exportButton_ = nullptr;
    QPointer<InWindowPopover> exportPopover_;
    bool exportRunning_ = false;
    QPointer<QMessageBox> exportAlert_;
};

}  // namespace lumenvale
