/*
 * Lays out and paints a one-line input with an add button. Typing and adding go out through the
 * actions, while setContent brings in the text, the prompt and whether adding is allowed. canAdd_
 * governs both the button's enabled state and its painted opacity. The button's look is painted
 * here at addButtonRect, the rectangle that resizeEvent also gives to the real button.
 */
#include "App/Settings/Views/Vocabulary/VocabularyAddField.hpp"

#include <QLineEdit>
#include <QPainter>

#include "App/Settings/Views/Vocabulary/VocabularyPaint.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Controls/PaintedAreaButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace vocabulary_add_field {

constexpr double kPadding = 12;
constexpr double kSpacing = 8;
constexpr double kPlusWidth = 12;
constexpr double kButtonSide = 28;

}  // namespace vocabulary_add_field

VocabularyAddField::VocabularyAddField(Actions actions, QWidget* parent)
    : QWidget(parent),
      actions_(std::move(actions)),
      field_(new QLineEdit(this)),
      addButton_(new PaintedAreaButton(qt(localized("添加")), this)) {
    setFixedHeight(42);
    VocabularyPaint::styleField(*field_, Theme::font(13, Theme::Weight::medium));
    // textEdited fires for the user's typing but not for setText, so setContent does not call back
    // into edited.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (actions_.edited) actions_.edited(text);
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        if (actions_.add) actions_.add();
    });
    // Agrees with canAdd_, which is false until setContent says otherwise.
    addButton_->setEnabled(false);
    connect(addButton_, &QAbstractButton::clicked, this, [this] {
        if (canAdd_ && actions_.add) actions_.add();
    });
}

void VocabularyAddField::setContent(const QString& text, const QString& placeholder, bool canAdd) {
    // setText moves the cursor to the end and clears the undo history, so writing back the same
    // text would disturb someone typing in the middle of it.
    if (field_->text() != text) field_->setText(text);
    field_->setPlaceholderText(placeholder);
    // The field has no title beside it: its prompt says what it takes.
    Accessibility::name(field_, placeholder);
    canAdd_ = canAdd;
    addButton_->setEnabled(canAdd);
    update();
}

QRectF VocabularyAddField::addButtonRect() const {
    return {width() - vocabulary_add_field::kPadding - vocabulary_add_field::kButtonSide,
            (height() - vocabulary_add_field::kButtonSide) / 2, vocabulary_add_field::kButtonSide,
            vocabulary_add_field::kButtonSide};
}

void VocabularyAddField::resizeEvent(QResizeEvent*) {
    const double left =
        vocabulary_add_field::kPadding + vocabulary_add_field::kPlusWidth + vocabulary_add_field::kSpacing;
    const QRectF button = addButtonRect();
    const int fieldHeight = field_->sizeHint().height();
    // At a width of 300 the button starts at 260 and the field at 32, which leaves 260 - 8 - 32 =
    // 220. At 80 or less nothing is left and the width stays zero.
    field_->setGeometry(static_cast<int>(left), (height() - fieldHeight) / 2,
                        std::max(0, static_cast<int>(button.left() - vocabulary_add_field::kSpacing - left)),
                        fieldHeight);
    addButton_->setGeometry(button.toAlignedRect());
}

void VocabularyAddField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    VocabularyPaint::box(painter, QRectF(rect()), 10, QColor(0, 0, 0, 41), Theme::white(0.075), 0.5);
    VocabularyPaint::symbol(painter, "plus",
                            QRectF(vocabulary_add_field::kPadding, 0, vocabulary_add_field::kPlusWidth, height()), 12,
                            Theme::txTertiary());
    // Set after the frame and the leading plus are drawn, so only the button is dimmed.
    painter.setOpacity(canAdd_ ? 1.0 : 0.5);
    const QRectF button = addButtonRect();
    VocabularyPaint::box(painter, button, 7, Theme::accentSoft());
    VocabularyPaint::symbol(painter, "plus", button, 12, Theme::accentHi());
}

}  // namespace lumenvale
