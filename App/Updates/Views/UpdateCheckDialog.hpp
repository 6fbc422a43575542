#pragma once
#include <QDialog>

#include "App/Updates/Results/UpdateCheckResult.hpp"

class QLabel;
class QPushButton;

namespace lumenvale {

class DesktopOpener;

// The result of an update check: a found version with a button to its release notes, or one sentence.
class UpdateCheckDialog final : public QDialog {
    Q_OBJECT

public:
    // The release notes open through `opener`.
    UpdateCheckDialog(UpdateCheckResult result, DesktopOpener& opener, QWidget* parent = nullptr);

    const UpdateCheckResult& result() const { return result_; }
    // The button that opens the release notes; null unless an update was found.
    QPushButton* releaseNotesButton() const { return releaseNotesButton_; }

    // Shows the result without blocking, replacing a dialog still open, and deletes it once closed.
    static UpdateCheckDialog* present(const UpdateCheckResult& result, DesktopOpener& opener);

private:
    void openReleaseNotes();

    UpdateCheckResult result_;
    DesktopOpener& opener_;
    QPushButton* releaseNotesButton_ = nullptr;
};

}  // namespace lumenvale
