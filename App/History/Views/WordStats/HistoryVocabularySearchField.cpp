/*
 * Shows a search row that rests as a placeholder label and swaps it for a text field while the
 * model asks for one. The model holds the search text and decides what is visible; refresh()
 * copies that state into the child widgets, and typing or clearing goes back to the model. Tab or
 * a click leads through beginEditing(), which tells the model first, refreshes, and gives the text
 * field the focus on a later turn. Losing that focus is reported to the model from the event
 * filter.
 */
#include "App/History/Views/WordStats/HistoryVocabularySearchField.hpp"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <utility>

#include "App/History/Views/WordStats/HistoryVocabularySearchClearButton.hpp"
#include "App/History/Views/WordStats/HistoryWordStatsPaint.hpp"
#include "App/History/Views/WordStats/HistoryWordStatsSymbol.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Controls/ElidedLabel.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

namespace wspv = word_stats_panel_view;

HistoryVocabularySearchField::HistoryVocabularySearchField(HistoryWordStatsPanelModel& model, Executor& mainExecutor,
                                                           QWidget* parent)
    : QWidget(parent), model_(model), mainExecutor_(mainExecutor) {
    setFixedHeight(height);
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(7);
    auto* icon = new HistoryWordStatsSymbol("magnifyingglass", 11.5, Theme::txTertiary(), this);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    const QFont font = Theme::font(12, wspv::W::medium);
    auto* placeholder = new ElidedLabel(this);
    placeholder->setFont(font);
    QPalette placeholderPalette = placeholder->palette();
    placeholderPalette.setColor(QPalette::WindowText, Theme::txTertiary());
    placeholder->setPalette(placeholderPalette);
    // Lets a press on the label fall through to this widget, whose mousePressEvent() starts the
    // editing.
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Ignoring the width hint keeps a long placeholder from widening the row; the label takes what
    // is left and elides.
    placeholder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label_ = placeholder;
    row->addWidget(label_, 1);
    edit_ = new QLineEdit(this);
    edit_->setFrame(false);
    edit_->setFont(font);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::txPrimary());
    palette.setColor(QPalette::PlaceholderText, Theme::txTertiary());
    palette.setColor(QPalette::Highlight, Theme::selectedTextBackground());
    edit_->setPalette(palette);
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    edit_->installEventFilter(this);
    row->addWidget(edit_, 1);
    // textEdited fires for the user's typing only, so the setText() in refresh() does not echo
    // back into the model. For the same reason the clear handler below has to pass the empty
    // search itself.
    QObject::connect(edit_, &QLineEdit::textEdited, this,
                     [this](const QString& text) { model_.setVocabularySearch(text.toStdString()); });
    auto* clear = new HistoryVocabularySearchClearButton(this);
    QObject::connect(clear, &QAbstractButton::clicked, this, [this] {
        edit_->clear();
        model_.setVocabularySearch({});
    });
    clear_ = clear;
    row->addWidget(clear_, 0, Qt::AlignVCenter);
    counter_ = wspv::plainLabel({}, Theme::font(10.5, wspv::W::semibold), Theme::txTertiary(), this);
    counter_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(counter_, 0, Qt::AlignVCenter);
    refresh();
}

void HistoryVocabularySearchField::refresh() {
    const QString placeholder = qt(model_.searchPlaceholder());
    const bool textField = model_.showsSearchTextField();
    label_->setFullText(placeholder);
    Accessibility::name(this, placeholder);
    label_->setVisible(!textField);
    edit_->setPlaceholderText(placeholder);
    Accessibility::name(edit_, placeholder);
    edit_->setVisible(textField);
    // Setting equal text would still move the cursor to the end and drop the selection, disturbing
    // someone typing in the middle of a word.
    if (edit_->text().toStdString() != model_.vocabularySearch()) edit_->setText(qt(model_.vocabularySearch()));
    clear_->setVisible(model_.showsClearButton());
    const auto counter = model_.searchCounterText();
    counter_->setVisible(counter.has_value());
    counter_->setText(counter ? qt(*counter) : QString());
}

void HistoryVocabularySearchField::beginEditing(Qt::FocusReason reason) {
    model_.beginVocabularySearchEditing();
    refresh();
    // The text field exists by the next turn of the main executor.
    mainExecutor_.post([alive = std::weak_ptr<bool>(alive_), edit = QPointer<QLineEdit>(edit_), reason] {
        // Either the field or its text field may be gone when the posted task runs, so both are
        // checked before use.
        if (alive.expired() || edit == nullptr) return;
        edit->setFocus(reason);
    });
}

void HistoryVocabularySearchField::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Shift+Tab out of the text field lands on this widget, its parent. Starting to edit here
    // would send the focus straight back, so the flag, used up once, passes it on to the previous
    // widget instead. Shift+Tab arriving from elsewhere finds the flag false and starts editing.
    if (reason == Qt::BacktabFocusReason && std::exchange(leavingBackward_, false)) {
        focusPreviousChild();
    } else if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        beginEditing(reason);
    }
}

void HistoryVocabularySearchField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) beginEditing();
}

bool HistoryVocabularySearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::FocusOut) {
        // Noted on every focus loss, so leaving by another way resets it; the focus-out comes
        // before the focusInEvent() that reads it.
        leavingBackward_ = static_cast<QFocusEvent*>(event)->reason() == Qt::BacktabFocusReason;
        model_.vocabularySearchFocusLost();
    } else if (watched == edit_ && event->type() == QEvent::MouseButtonPress) {
        beginEditing();
    }
    // The press is not consumed, so the text field still places its cursor.
    return QWidget::eventFilter(watched, event);
}

void HistoryVocabularySearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    wspv::drawTileBackground(painter, QRectF(rect()), 7, 0.065);
}

}  // namespace lumenvale
