/*
 * Lays out, paints and hit-tests two groups of choices, dictionaries above and pronunciation
 * voices below. The rect helpers serve painting, clicks, tooltips, the keyboard ring and the
 * screen reader's items, so these agree on where a choice lies. The keyboard and the reader
 * address a choice by an index below choiceCount, the mouse by a Target with one of its two
 * optionals set. Mouse and accessible presses end in the Actions callbacks and leave the stored
 * selection alone; setSelection() is what changes it and repaints.
 */
#include "App/Settings/Views/Vocabulary/VocabularyPreferencesPanel.hpp"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "App/Settings/Views/Usage/UsageFittedText.hpp"
#include "App/Settings/Views/Usage/UsagePanelBackground.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyPaint.hpp"
#include "App/Views/Accessibility/KeyboardFocusRing.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace vocabulary_preferences_panel {

// The constructor's fixed height and pronunciationTop() both add up these sizes. A new gap or row
// above the cards has to enter both sums, or the cards no longer fit the widget.
constexpr double kPadding = 12;
constexpr double kSectionSpacing = 12;
constexpr double kTitleSpacing = 8;
constexpr double kDictionaryHeight = 34;
constexpr double kDictionarySpacing = 6;
constexpr double kCardHeight = 40;
constexpr double kCardSpacing = 8;

// One pronunciation source with its two voices. Painting and choice() take the first as the card's
// American side, the second as its British one.
struct Card {
    const char* title;
    // True sends the title through localized(); false shows it as written.
    bool localizedTitle;
    VocabularyPronunciationSource us;
    VocabularyPronunciationSource uk;
};

// The position here is the card index of cardRect(), two to a row, and of choice(), which counts
// on from the dictionaries. A fifth card would also need a larger choiceCount and room for a third
// row.
constexpr Card kCards[] = {
    {"有道", true, VocabularyPronunciationSource::youdaoUS, VocabularyPronunciationSource::youdaoUK},
    {"Cambridge", false, VocabularyPronunciationSource::cambridgeUS, VocabularyPronunciationSource::cambridgeUK},
    {"Collins", false, VocabularyPronunciationSource::collinsUS, VocabularyPronunciationSource::collinsUK},
    {"Oxford", false, VocabularyPronunciationSource::oxfordUS, VocabularyPronunciationSource::oxfordUK},
};

QString cardTitle(const Card& card) { return card.localizedTitle ? qt(localized(card.title)) : qt(card.title); }

QFont sectionFont() { return Theme::font(12.5, Theme::Weight::semibold); }

// The pill of an accent: its selected look is a faint fill with a green outline; otherwise only the letter.
void pill(QPainter& painter, const QRectF& frame, const QString& title, bool selected) {
    // The box is 32 by 24 around the frame's centre, whatever the frame's size. In the 44 by 28
    // British button this leaves 6 at either side and 2 above and below, so the clickable area is
    // larger than the drawn pill.
    const QRectF box(frame.center().x() - 16, frame.center().y() - 12, 32, 24);
    if (selected) {
        VocabularyPaint::box(painter, box, 7, Theme::white(0.13), VocabularyPaint::withOpacity(Theme::accentHi(), 0.62),
                             0.8);
    }
    VocabularyPaint::line(painter, box, title, Theme::font(11.2, Theme::Weight::bold),
                          selected ? Theme::txPrimary() : Theme::txTertiary(), Qt::AlignCenter);
}

}  // namespace vocabulary_preferences_panel

VocabularyPreferencesPanel::VocabularyPreferencesPanel(Actions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    // Two rows of buttons and two rows of cards, each group under its title. The constants come to
    // 214, so titles 16 high would give 246.
    const double height =
        vocabulary_preferences_panel::kPadding + sectionTitleHeight() + vocabulary_preferences_panel::kTitleSpacing +
        2 * vocabulary_preferences_panel::kDictionaryHeight + vocabulary_preferences_panel::kDictionarySpacing +
        vocabulary_preferences_panel::kSectionSpacing + sectionTitleHeight() +
        vocabulary_preferences_panel::kTitleSpacing + 2 * vocabulary_preferences_panel::kCardHeight +
        vocabulary_preferences_panel::kCardSpacing + vocabulary_preferences_panel::kPadding;
    // Rounded up, since cutting the fraction would take it from the bottom padding.
    setFixedHeight(static_cast<int>(std::ceil(height)));
    setMouseTracking(false);
    // The keyboard reaches it by Tab; a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(qt(localized("默认词典")) + QStringLiteral("、") + qt(localized("默认发音")));
}

// Turns a keyboard index into its value: dictionaries first, then two voices per card, American
// before British. With seven dictionaries, index 10 is 3 past them, so card 3 / 2 = 1 and, as 3 is
// odd, its British voice. An index out of range gives an empty Target. The bound is the fixed
// choiceCount, so it has to change together with the provider list; with fewer providers the last
// indices would run past kCards.
VocabularyPreferencesPanel::Target VocabularyPreferencesPanel::choice(int index) const {
    const auto dictionaries = static_cast<int>(allVocabularyDictionaryProviders.size());
    if (index < 0 || index >= choiceCount) return {};
    if (index < dictionaries) return {allVocabularyDictionaryProviders[static_cast<std::size_t>(index)], std::nullopt};
    const auto& card = vocabulary_preferences_panel::kCards[static_cast<std::size_t>((index - dictionaries) / 2)];
    return {std::nullopt, (index - dictionaries) % 2 == 0 ? card.us : card.uk};
}

// Splits the index just as choice() does; the two have to stay in step, or the ring would surround
// another choice than the one a press reports.
QRectF VocabularyPreferencesPanel::choiceRect(int index) const {
    const auto dictionaries = static_cast<int>(allVocabularyDictionaryProviders.size());
    if (index < 0 || index >= choiceCount) return {};
    if (index < dictionaries) return dictionaryButtonRect(static_cast<std::size_t>(index));
    const auto card = static_cast<std::size_t>((index - dictionaries) / 2);
    if ((index - dictionaries) % 2 == 1) return britishButtonRect(card);
    const QRectF whole = cardRect(card);
    // The American voice gets the card up to the British button's left edge. On a card 200 wide
    // that button starts at 146, so the right edge moves in by 54. The card's rim around the
    // British button is outside this rect, though a click there still chooses the American voice.
    return whole.adjusted(0, 0, -(whole.right() - britishButtonRect(card).left()), 0);
}

AccessibleControl::Item VocabularyPreferencesPanel::accessibleItem(int index) const {
    const Target target = choice(index);
    // An empty Target means the index was out of range. It has to leave here, because the lines
    // below dereference one of the two optionals.
    if (target == Target{}) return {};
    const bool chosen = target.dictionary ? *target.dictionary == dictionary_ : *target.pronunciation == pronunciation_;
    const QString section = qt(localized(target.dictionary ? "默认词典" : "默认发音"));
    const QString name = target.dictionary ? qt(title(*target.dictionary)) : qt(title(*target.pronunciation));
    // The focus follows the ring and the check follows the stored selection, so the two can be on
    // different items while the arrows move. The aligned rect grows to whole pixels and so still
    // covers the choice.
    return {.name = section + QStringLiteral("：") + name,
            .role = QAccessible::RadioButton,
            .rect = choiceRect(index).toAlignedRect(),
            .selected = chosen,
            .checkable = true,
            .checked = chosen,
            .focused = hasFocus() && index == keyboardChoice_};
}

// Reports the value only; the check moves once setSelection() brings it back. For an index out of
// range both optionals are empty and nothing is called.
void VocabularyPreferencesPanel::pressAccessibleItem(int index) {
    const Target target = choice(index);
    if (target.dictionary && actions_.chooseDictionary) actions_.chooseDictionary(*target.dictionary);
    if (target.pronunciation && actions_.choosePronunciation) actions_.choosePronunciation(*target.pronunciation);
}

// The arrows move the ring and choose nothing. Up and Left both step back by one in index order,
// so Up doesn't jump to the row above.
void VocabularyPreferencesPanel::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: step = -1; break;
        case Qt::Key_Right:
        case Qt::Key_Down: step = 1; break;
        default: break;
    }
    // Other keys, and arrows with a modifier, go to the base class, which leaves them for the
    // parent widget.
    if (step == 0 || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The ring stops at the ends and doesn't wrap: from 14 a step right gives 15, which is clamped
    // back to 14.
    const int next = std::clamp(keyboardChoice_ + step, 0, choiceCount - 1);
    if (next != keyboardChoice_) {
        keyboardChoice_ = next;
        // Comes after the new index is stored, because accessibleItem() compares with it to tell
        // which item has the focus.
        Accessibility::itemFocused(this, keyboardChoice_);
        update();
    }
    // Accepted even when the ring could not move, so that an arrow at the end doesn't pass on to
    // the parent.
    event->accept();
}

void VocabularyPreferencesPanel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The ring starts on the chosen dictionary.
    for (int index = 0; index < static_cast<int>(allVocabularyDictionaryProviders.size()); ++index) {
        // Runs at each gain of focus, so a ring left on a voice goes back to the dictionaries.
        // Without a match the ring stays where it was.
        if (allVocabularyDictionaryProviders[static_cast<std::size_t>(index)] == dictionary_) keyboardChoice_ = index;
    }
    Accessibility::itemFocusedAfterControl(this, keyboardChoice_);
    update();
}

void VocabularyPreferencesPanel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // paintEvent() draws the ring only with the focus, so this repaint removes it.
    update();
}

void VocabularyPreferencesPanel::setSelection(VocabularyDictionaryProvider dictionary,
                                              VocabularyPronunciationSource pronunciation) {
    // Compared before the members are overwritten; afterwards the values would always be equal.
    const bool changed = dictionary != dictionary_ || pronunciation != pronunciation_;
    dictionary_ = dictionary;
    pronunciation_ = pronunciation;
    // A choice made by the keys: the reader hears the choice under the ring checked.
    if (changed && hasFocus()) Accessibility::itemFocused(this, keyboardChoice_);
    update();
}

double VocabularyPreferencesPanel::sectionTitleHeight() const {
    // Measured with the font paintEvent() uses for the titles, so the rows below them follow its
    // line height.
    return VocabularyPaint::lineHeight(vocabulary_preferences_panel::sectionFont());
}

// Four equal columns with three gaps between them. At a width of 442 a column is (442 - 24 - 18) /
// 4 = 100 wide, and index 5 falls in row 1, column 1, at x = 12 + 106 = 118.
QRectF VocabularyPreferencesPanel::dictionaryButtonRect(std::size_t index) const {
    const double columnWidth =
        (width() - 2 * vocabulary_preferences_panel::kPadding - 3 * vocabulary_preferences_panel::kDictionarySpacing) /
        4;
    const double top =
        vocabulary_preferences_panel::kPadding + sectionTitleHeight() + vocabulary_preferences_panel::kTitleSpacing;
    // The division is done on integers before the cast; on doubles index 5 would land at row 1.25.
    const auto row = static_cast<double>(index / 4);
    const auto column = static_cast<double>(index % 4);
    return {vocabulary_preferences_panel::kPadding +
                column * (columnWidth + vocabulary_preferences_panel::kDictionarySpacing),
            top + row * (vocabulary_preferences_panel::kDictionaryHeight +
                         vocabulary_preferences_panel::kDictionarySpacing),
            columnWidth, vocabulary_preferences_panel::kDictionaryHeight};
}

// The top of the first card row, below the second title. paintEvent() steps back up from here to
// place that title.
double VocabularyPreferencesPanel::pronunciationTop() const {
    return vocabulary_preferences_panel::kPadding + sectionTitleHeight() + vocabulary_preferences_panel::kTitleSpacing +
           2 * vocabulary_preferences_panel::kDictionaryHeight + vocabulary_preferences_panel::kDictionarySpacing +
           vocabulary_preferences_panel::kSectionSpacing + sectionTitleHeight() +
           vocabulary_preferences_panel::kTitleSpacing;
}

// Two equal columns. At a width of 432 a card is (432 - 24 - 8) / 2 = 200 wide, and card 3 sits in
// the second row at x = 12 + 208 = 220.
QRectF VocabularyPreferencesPanel::cardRect(std::size_t index) const {
    const double columnWidth =
        (width() - 2 * vocabulary_preferences_panel::kPadding - vocabulary_preferences_panel::kCardSpacing) / 2;
    const auto row = static_cast<double>(index / 2);
    const auto column = static_cast<double>(index % 2);
    return {
        vocabulary_preferences_panel::kPadding + column * (columnWidth + vocabulary_preferences_panel::kCardSpacing),
        pronunciationTop() +
            row * (vocabulary_preferences_panel::kCardHeight + vocabulary_preferences_panel::kCardSpacing),
        columnWidth, vocabulary_preferences_panel::kCardHeight};
}

QRectF VocabularyPreferencesPanel::britishButtonRect(std::size_t index) const {
    const QRectF card = cardRect(index);
    // Lies inside the card, 10 in from its right edge and centred in its height. A card from 12 to
    // 212 has it from 158 to 202.
    return {card.right() - 10 - 44, card.center().y() - 14, 44, 28};
}

VocabularyPreferencesPanel::Target VocabularyPreferencesPanel::targetAt(QPointF point) const {
    for (std::size_t i = 0; i < std::size(vocabulary_preferences_panel::kCards); ++i) {
        // Tested before the card that contains it; in the other order the card would take each
        // click and the British voice could not be reached by mouse.
        if (britishButtonRect(i).contains(point)) return {std::nullopt, vocabulary_preferences_panel::kCards[i].uk};
        if (cardRect(i).contains(point)) return {std::nullopt, vocabulary_preferences_panel::kCards[i].us};
    }
    for (std::size_t i = 0; i < allVocabularyDictionaryProviders.size(); ++i) {
        if (dictionaryButtonRect(i).contains(point)) return {allVocabularyDictionaryProviders[i], std::nullopt};
    }
    // The padding, the gaps and the titles choose nothing.
    return {};
}

// Asks targetAt(), so the tip names what a click at that point would choose, down to the voice;
// elsewhere it is empty.
QString VocabularyPreferencesPanel::toolTipAt(QPointF point) const {
    const Target target = targetAt(point);
    if (target.dictionary) return qt(title(*target.dictionary));
    if (target.pronunciation) return qt(title(*target.pronunciation));
    return {};
}

bool VocabularyPreferencesPanel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        VocabularyPaint::showToolTip(*help, toolTipAt(help->pos()), this);
        // Handled even where the text is empty, so the base class doesn't process the same request
        // again.
        return true;
    }
    return QWidget::event(event);
}

void VocabularyPreferencesPanel::mousePressEvent(QMouseEvent* event) {
    // A press of another button stores an empty Target and so drops a left press still under way.
    pressed_ = event->button() == Qt::LeftButton ? targetAt(event->position()) : Target{};
}

void VocabularyPreferencesPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Emptied before the checks below, so whichever way the method leaves, a press counts for one
    // release at most.
    const Target pressed = std::exchange(pressed_, Target{});
    // The release has to be on the choice that was pressed. Sliding from a card's American side to
    // its British pill gives another Target, and nothing is chosen.
    if (event->button() != Qt::LeftButton || pressed == Target{} || targetAt(event->position()) != pressed) return;
    if (pressed.dictionary && actions_.chooseDictionary) actions_.chooseDictionary(*pressed.dictionary);
    if (pressed.pronunciation && actions_.choosePronunciation) actions_.choosePronunciation(*pressed.pronunciation);
}

void VocabularyPreferencesPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    UsagePanelBackground::paint(painter, QRectF(rect()), 12);

    const double titleHeight = sectionTitleHeight();
    VocabularyPaint::line(painter,
                          QRectF(vocabulary_preferences_panel::kPadding, vocabulary_preferences_panel::kPadding,
                                 width() - 2 * vocabulary_preferences_panel::kPadding, titleHeight),
                          qt(localized("默认词典")), vocabulary_preferences_panel::sectionFont(), Theme::txSecondary());
    VocabularyPaint::line(painter,
                          QRectF(vocabulary_preferences_panel::kPadding,
                                 pronunciationTop() - vocabulary_preferences_panel::kTitleSpacing - titleHeight,
                                 width() - 2 * vocabulary_preferences_panel::kPadding, titleHeight),
                          qt(localized("默认发音")), vocabulary_preferences_panel::sectionFont(), Theme::txSecondary());

    for (std::size_t i = 0; i < allVocabularyDictionaryProviders.size(); ++i) {
        const auto provider = allVocabularyDictionaryProviders[i];
        const bool selected = provider == dictionary_;
        const QRectF button = dictionaryButtonRect(i);
        if (selected) {
            VocabularyPaint::box(painter, button, 8, VocabularyPaint::withOpacity(Theme::accentSoft(), 0.76),
                                 VocabularyPaint::withOpacity(Theme::accentHi(), 0.62), 1);
        } else {
            VocabularyPaint::box(painter, button, 8, QColor(0, 0, 0, 33), Theme::white(0.06), 0.5);
        }
        const QRectF inner = button.adjusted(10, 0, -10, 0);
        // Room for the 11-wide checkmark and a gap of 6, kept only on the chosen button. On a
        // button 100 wide the text gets 80 - 17 - 2 = 61 when chosen and 78 otherwise.
        const double checkWidth = selected ? 11 + 6 : 0;
        UsageFittedText text{qt(title(provider)), Theme::font(12.2, Theme::Weight::semibold),
                             selected ? Theme::txPrimary() : Theme::txSecondary(), 0.72};
        // Held at zero, since a very narrow panel would make the width negative.
        text.draw(painter,
                  QRectF(inner.left(), inner.top(), std::max(0.0, inner.width() - checkWidth - 2), inner.height()));
        if (selected) {
            VocabularyPaint::symbol(painter, "checkmark", QRectF(inner.right() - 11, inner.top(), 11, inner.height()),
                                    10.5, Theme::accentHi());
        }
    }

    for (std::size_t i = 0; i < std::size(vocabulary_preferences_panel::kCards); ++i) {
        const vocabulary_preferences_panel::Card& card = vocabulary_preferences_panel::kCards[i];
        const bool usSelected = pronunciation_ == card.us;
        const bool ukSelected = pronunciation_ == card.uk;
        // Either voice lights the whole card; the pills then show which of the two it is.
        const bool selected = usSelected || ukSelected;
        const QRectF rect = cardRect(i);
        if (selected) {
            VocabularyPaint::box(painter, rect, 8, VocabularyPaint::withOpacity(Theme::accentSoft(), 0.52),
                                 VocabularyPaint::withOpacity(Theme::accentHi(), 0.42), 0.5);
        } else {
            VocabularyPaint::box(painter, rect, 8, QColor(0, 0, 0, 33), Theme::white(0.06), 0.5);
        }
        // Trailing end: the 50-point room for the British vocabulary_preferences_panel::pill, then the American
        // vocabulary_preferences_panel::pill before it.
        const QRectF inner = rect.adjusted(10, 0, -10, 0);
        // On a card from 12 to 212 the inner edge is 202, so this pill runs from 112 to 144 and
        // the title gets 112 - 6 - 22 = 84.
        const QRectF usPill(inner.right() - 50 - 8 - 32, inner.top(), 32, inner.height());
        const double titleWidth = std::max(0.0, usPill.left() - 6 - inner.left());
        UsageFittedText text{vocabulary_preferences_panel::cardTitle(card), Theme::font(12.4, Theme::Weight::semibold),
                             selected ? Theme::txPrimary() : Theme::txSecondary(), 0.78};
        text.draw(painter, QRectF(inner.left(), inner.top(), titleWidth, inner.height()));
        vocabulary_preferences_panel::pill(painter, usPill, qt(localized("美")), usSelected);
        // Takes the clickable rect itself, so the drawn pill stays centred in what targetAt()
        // tests.
        vocabulary_preferences_panel::pill(painter, britishButtonRect(i), qt(localized("英")), ukSelected);
    }
    // The choice the keys are on, once Tab showed where the keyboard is.
    if (hasFocus() && KeyboardFocusRing::surrounds(this)) {
        // Drawn last, over the buttons and cards, and inset by 3 so that it stays within its own
        // choice.
        KeyboardFocusRing::paint(painter, choiceRect(keyboardChoice_).adjusted(3, 3, -3, -3));
    }
}

}  // namespace lumenvale
