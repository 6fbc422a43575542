/*
 * Shows one permission as a title and an explanation, with a status badge and a settings button at
 * the trailing edge. The constructor lays out the fixed parts and ends in rebuildTrailing, which
 * makes the parts that depend on the status. Later states arrive through follow or setStatus and
 * run through rebuildTrailing again, so badge and button are made in one place. A row without a
 * status has plain text for a badge and no button.
 */
#include "App/Settings/Views/General/PermissionRow.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "App/Settings/Views/Controls/SControlRow.hpp"
#include "App/Settings/Views/General/PermissionStatusBadge.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Controls/PushButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

PermissionRow::PermissionRow(const QString& title, const QString& sub, std::optional<Status> status,
                             std::optional<QString> customStatusText, std::function<bool()> openSettings,
                             QWidget* parent)
    : QWidget(parent),
      status_(status),
      title_(title),
      customStatusText_(std::move(customStatusText)),
      openSettings_(std::move(openSettings)) {
    auto* trailing = new QWidget;
    auto* stack = new QVBoxLayout(trailing);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    trailing_ = new QHBoxLayout;
    trailing_->setContentsMargins(0, 0, 0, 0);
    trailing_->setSpacing(trailingSpacing);
    // The stack takes the whole column and puts its content at the trailing edge.
    trailing_->addStretch(1);
    stack->addLayout(trailing_);
    failureNote_ = new QLabel(qt(localized("无法启动声音设置（pavucontrol）")));
    failureNote_->setWordWrap(true);
    failureNote_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    failureNote_->setFont(Theme::font(11));
    QPalette notePalette = failureNote_->palette();
    notePalette.setColor(QPalette::WindowText, Theme::danger());
    failureNote_->setPalette(notePalette);
    // Stays hidden until a press of the button fails to open the settings.
    failureNote_->hide();
    stack->addWidget(failureNote_);
    row_ = new SControlRow(title, sub, valueWidth, trailing);
    // The fixed width makes the long failure note wrap instead of widening the column.
    trailing->setFixedWidth(static_cast<int>(valueWidth));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row_);
    // Comes last, because it puts widgets into trailing_ and may hide failureNote_, which must
    // both exist by then.
    rebuildTrailing();
}

PermissionRow::BadgeLook PermissionRow::badgeLook(const std::optional<Status>& status,
                                                  const std::optional<QString>& customStatusText) {
    // The custom text counts only when there is no status. This look has no symbol, and that is
    // what makes rebuildTrailing use a plain label instead of a badge.
    if (!status) {
        return {customStatusText ? customStatusText->toStdString() : localized("未启用"), std::nullopt,
                Theme::txSecondary()};
    }
    switch (*status) {
        case Status::granted: return {localized("已授权"), "checkmark.circle.fill", Theme::success()};
        case Status::denied: return {localized("未授权"), "xmark.circle.fill", Theme::danger()};
        case Status::unknown: return {localized("未确定"), "questionmark.circle", Theme::txTertiary()};
    }
    // Reached only by a value outside the three cases, which then looks like unknown.
    return {localized("未确定"), "questionmark.circle", Theme::txTertiary()};
}

void PermissionRow::follow(const Published<Status, PermissionsManager>& state, Executor& mainExecutor) {
    // The present state is taken over at once, without waiting for the next change. Calling follow
    // again puts the new subscription in the place of the earlier one.
    setStatus(state.get());
    // Delivered after the manager has stored the state, so a redraw never shows the state being replaced.
    stateChanges_ = state.subscribe(mainExecutor, [this](const Status& status) { setStatus(status); });
}

void PermissionRow::setStatus(std::optional<Status> status) {
    // A status that comes again changes nothing: the badge is not rebuilt, and a failure note on
    // show stays. This is the usual case when follow is called on a row built with the same state.
    if (status == status_ && badge_ != nullptr) return;
    status_ = status;
    rebuildTrailing();
}

void PermissionRow::rebuildTrailing() {
    // Deleted at once rather than later: a deleted widget leaves its layout, so the new badge can
    // take the same place below.
    delete badge_;
    badge_ = nullptr;
    const BadgeLook look = badgeLook(status_, customStatusText_);
    if (look.systemImage) {
        badge_ = new PermissionStatusBadge(qt(look.text), *look.systemImage, look.color);
    } else {
        auto* text = new QLabel(qt(look.text));
        text->setFont(Theme::font(12, Theme::Weight::medium));
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, look.color);
        text->setPalette(palette);
        badge_ = text;
    }
    // Place 0 is the stretch, so the badge goes in at 1, which keeps it before a button left from
    // an earlier build.
    trailing_->insertWidget(1, badge_, 0, Qt::AlignVCenter);
    // The button is made once and stays while the status moves from one value to another, such as
    // denied to granted. It is deleted only when the status goes away, and made again if one
    // returns.
    if (status_ && button_ == nullptr) {
        button_ = new PushButton(qt(localized("打开设置")), PushButton::Kind::normal,
                                 {.leadingSystemImage = "arrow.up.right.square", .fullWidth = false, .height = 28,
                                  .minWidth = 96},
                                 [this] {
                                     // A success also clears the note of an earlier failure.
                                     // Without a callback a press does nothing.
                                     if (openSettings_) failureNote_->setVisible(!openSettings_());
                                 });
        // Both permission rows have this button: its name says whose settings it opens.
        Accessibility::name(button_, qt(localized("打开设置")) + QStringLiteral("：") + title_);
        trailing_->addWidget(button_, 0, Qt::AlignVCenter);
    } else if (!status_ && button_ != nullptr) {
        delete button_;
        button_ = nullptr;
        // The note tells of a failed press, so it goes together with the button.
        failureNote_->hide();
    }
}

}  // namespace lumenvale
