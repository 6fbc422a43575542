#pragma once
#include <QWidget>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "App/History/Export/HistoryTranscriptExportSelection.hpp"
#include "App/History/Views/HistoryDetailTitleBar.hpp"
#include "Core/Runtime/Executors/Executor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

class QAbstractButton;
class QLabel;

namespace lumenvale {

class FilePanel;
class SegmentedControl;

// The content of the title bar's export popover: what to export (the source transcript, or source and
// translation), the format (HTML, PDF or M4A) and the button that exports. HTML and PDF are written here through
// the save panel; M4A closes the popover and hands over to the pane's audio export. Every outcome the user must
// see goes to the title bar's alert. Made afresh for each showing. GUI thread only: the transcript files are read on
// the worker as the popover is made (HTML and PDF wait for them), and a document is laid out and written there too,
// while a line below the button says that it is being exported (a PDF's share of pages drawn).
class ExportPopover final : public QWidget {
public:
    struct Environment {
        const RecordingCatalog& catalog;
        FilePanel& panel;
        HistoryDetailTitleBar::ExportActions actions;
        Executor& mainExecutor;
        Executor& worker;
        // Whether the recording's transcription still runs: a document made now holds the text as it is, which the
        // finished transcription will replace, and the popover says so.
        std::function<bool()> transcriptionRunning = {};
    };

    ExportPopover(Environment environment, HistoryItem row, std::string note,
                  std::optional<HistoryWordTimeline> wordTimeline, QWidget* parent = nullptr);
    ~ExportPopover() override;

    const HistoryTranscriptExportSelection& selection() const { return selection_; }
    // 0: source only, 1: source and translation.
    void setContent(int content);
    // "html", "pdf" or "m4a".
    void setFormat(const std::string& fmt);
    // The primary button's action.
    void runExport();

    // --- What is on screen ---
    SegmentedControl& contentControl() const { return *contentControl_; }
    QLabel& m4aNote() const { return *m4aNote_; }
    // The translation hint row and its text.
    QWidget& hint() const { return *hint_; }
    QString hintText() const;
    QAbstractButton& formatButton(const std::string& fmt) const;
    QAbstractButton& exportButton() const { return *exportButton_; }
    // Shown for HTML and PDF while the transcription still runs.
    QLabel& unfinishedTranscriptionNote() const { return *unfinishedNote_; }
    // The line below the button while an export is under way; hidden otherwise.
    QLabel& progressLine() const { return *progressLine_; }

    static constexpr int popoverWidth = 248;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readTranscripts();
    void runDocumentExport();
    void showExportProgress(std::optional<int> percent);
    void finishDocumentExport(const std::optional<HistoryTranscriptExportError>& failure,
                              const std::filesystem::path& destination);
    void refresh();

    Environment environment_;
    HistoryTranscriptExportSelection selection_;
    SegmentedControl* contentControl_ = nullptr;
    QLabel* m4aNote_ = nullptr;
    QWidget* hint_ = nullptr;
    QWidget* hintIcon_ = nullptr;
    QLabel* hintLabel_ = nullptr;
    QAbstractButton* htmlButton_ = nullptr;
    QAbstractButton* pdfButton_ = nullptr;
    QAbstractButton* m4aButton_ = nullptr;
    QAbstractButton* exportButton_ = nullptr;
    QLabel* progressLine_ = nullptr;
    QLabel* unfinishedNote_ = nullptr;
    bool exporting_ = false;
    TaskHandle<void> readTask_;
    TaskHandle<void> exportTask_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lumenvale
