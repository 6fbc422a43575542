/*
 * Shows the result of one update check and, when an update was found, passes its release notes
 * address to the opener. The constructor chooses the buttons by the kind of result. present shows
 * the dialog without blocking and closes the one it showed before. The opener is kept by reference
 * and must outlive the dialog.
 */
#include "App/Updates/Views/UpdateCheckDialog.hpp"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Desktop/DesktopOpener.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace {
QString text(std::string_view key) {
    return QString::fromStdString(localized(key));
}
}  // namespace

UpdateCheckDialog::UpdateCheckDialog(UpdateCheckResult result, DesktopOpener& opener, QWidget* parent)
    : QDialog(parent), result_(std::move(result)), opener_(opener) {
    setWindowTitle(text("软件更新"));
    setMinimumWidth(360);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);

    auto* message = new QLabel(QString::fromStdString(result_.message), this);
    message->setObjectName("message");
    message->setWordWrap(true);
    // Left to itself, QLabel guesses the format and would render text that looks like HTML.
    message->setTextFormat(Qt::PlainText);  // the display version comes from the feed
    layout->addWidget(message);

    auto* buttons = new QDialogButtonBox(this);
    if (result_.kind == UpdateCheckResult::Kind::updateAvailable) {
        releaseNotesButton_ = buttons->addButton(text("查看更新说明"), QDialogButtonBox::AcceptRole);
        buttons->addButton(text("稍后"), QDialogButtonBox::RejectRole);
        connect(releaseNotesButton_, &QPushButton::clicked, this, &UpdateCheckDialog::openReleaseNotes);
    } else {
        auto* close = buttons->addButton(text("好"), QDialogButtonBox::AcceptRole);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
    }
    // Serves the "稍后" button through its RejectRole; the accepting buttons are connected by their
    // own clicked signals, since the box's accepted signal is not used.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void UpdateCheckDialog::openReleaseNotes() {
    // The address comes from the feed: only an https link leaves the program, and only on this click.
    opener_.openURL(result_.releaseNotesURL);
    // The box does not close the dialog for this button, so it is closed here, after the address
    // was handed over.
    accept();
}

UpdateCheckDialog* UpdateCheckDialog::present(const UpdateCheckResult& result, DesktopOpener& opener) {
    // A QPointer turns null when its dialog is deleted, so one the user has already closed is not
    // touched again.
    static QPointer<UpdateCheckDialog> current;
    if (current) current->close();
    auto* dialog = new UpdateCheckDialog(result, opener);
    // The dialog has no parent to free it, so closing must delete it; callers must not keep the
    // returned pointer beyond that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    current = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

}  // namespace lumenvale
