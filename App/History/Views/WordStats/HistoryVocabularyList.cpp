/*
 * Shows the vocabulary as one painted, scrollable surface without a widget per row. layoutRow is
 * the source of a row's geometry: painting, hit testing, tooltips and the accessible buttons take
 * their rectangles from it, and a part with an empty rectangle can be neither hit nor reached by
 * key. Mouse releases and button presses end in press, which calls the model or one of the two
 * callbacks. The keyboard's place is a row, a button (-1 for the row itself) and the word's key;
 * after the model changes, refresh must run to bring these and the scroll range back in line.
 */
#include "App/History/Views/WordStats/HistoryVocabularyList.hpp"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "App/History/Views/WordStats/HistoryWordStatsPaint.hpp"
#include "App/Views/Accessibility/KeyboardFocusRing.hpp"
#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/Icons/LucideIcon.hpp"
#include "App/Views/Icons/SymbolImages.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

namespace word_stats_panel_view {

using Model = HistoryWordStatsPanelModel;
using Entry = HistoryWordStats::VocabularyEntry;

// A row shows either the three steps or the count, never both; the rectangles of what it does not
// show stay empty, and `navigation` tells which case holds.
struct RowLayout {
    QRectF word;       // the word button's label
    QRectF count;      // the count text, or the count button of an entry without occurrences
    QRectF previous, position, next;
    QRectF dictionary, favorite, mastered;
    bool navigation = false;
};

QFont wordFont() { return Theme::font(15.5, W::semibold); }
QFont badgeFont() {
    QFont font = Theme::font(11, W::bold);
    // Size and weight stay the theme's; the style hint asks Qt for another fixed-width face when
    // no family of this name is found.
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    return font;
}
QFont countFont() { return Theme::font(12.5, W::semibold); }
QFont positionFont() { return Theme::font(14, W::semibold); }
QFont undoFont() { return Theme::font(10.5, W::bold); }

// Works inwards from the right edge, each part placed left of the one before, and the word gets
// what remains. On a row from 0 to 300 that is neither selected nor pending, mastered spans 266 to
// 290, favorite 238 to 260, dictionary 212 to 232, and the count ends at 203.
RowLayout layoutRow(const QRectF& row, const Model& model, const Entry& entry) {
    RowLayout layout;
    const std::string key = Model::navigationKey(entry);
    const bool selected = model.isSelected(key);
    const bool pending = model.pendingMasteredDeadline(entry.lemma).has_value();
    const double mid = row.center().y();
    const auto centred = [mid](double x, double width, double height) {
        return QRectF(x, mid - height / 2, width, height);
    };
    double right = row.right() - 10;
    // The undo label needs a frame of 54 instead of 24, so the parts to its left sit 30 further
    // left while a mark is pending.
    layout.mastered = centred(right - (pending ? 54 : 24), pending ? 54 : 24, 22);
    right = layout.mastered.left() - 6;
    layout.favorite = centred(right - 22, 22, 22);
    right = layout.favorite.left() - 6;
    layout.dictionary = centred(right - 20, 20, 22);
    right = layout.dictionary.left() - 6;
    const int total = static_cast<int>(entry.occurrences.size());
    // A selected entry without occurrences has nothing to step through and keeps its count.
    if (selected && total >= 1) {
        layout.navigation = true;
        const QString position = qt(Model::positionText(model.navigationPosition(key, total), total));
        layout.next = centred(right - 8, 8, 26);
        const double positionWidth = textWidth(positionFont(), position);
        layout.position = centred(layout.next.left() - 4 - positionWidth, positionWidth, 26);
        layout.previous = centred(layout.position.left() - 4 - 8, 8, 26);
        right = layout.previous.left() - 6;
    } else {
        const double width = textWidth(countFont(), qt(Model::countText(entry.count)));
        // The unselected count keeps 3 of space on its right.
        layout.count = centred(right - width - (selected ? 0 : 3), width, selected ? 26 : 20);
        right = layout.count.left() - 6;
    }
    const double left = row.left() + 10;
    // The frame is only as wide as the text, so the space after a short word belongs to the row.
    // The inner minimum cuts a long word to the room left, and the outer maximum keeps the width
    // from turning negative in a very narrow list. paintRowWord takes the badge and its gap of 3
    // off again, so both places must use the same sum.
    double wordWidth = textWidth(wordFont(), qt(model.displayToken(entry)));
    if (selected && entry.forms.size() >= 2) wordWidth += 3 + textWidth(badgeFont(), qt(Model::formsBadgeText(entry)));
    layout.word = centred(left, std::max(0.0, std::min(wordWidth, right - left)), 26);
    return layout;
}

}  // namespace word_stats_panel_view

namespace wspv = word_stats_panel_view;

HistoryVocabularyList::HistoryVocabularyList(HistoryWordStatsPanelModel& model,
                                             std::function<void(const HistoryWordStats::VocabularyEntry&)> play,
                                             std::function<void(const HistoryWordStats::VocabularyEntry&)> openDictionary,
                                             QWidget* parent)
    : QAbstractScrollArea(parent), model_(model), play_(std::move(play)), openDictionary_(std::move(openDictionary)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves would arrive only while a button is held, and hovering a word would
    // go unnoticed.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    // Scroll values count pixels, so one step is 20 of them and not a row.
    verticalScrollBar()->setSingleStep(20);
    installOverlayScrollBar(*this);
}

// Repairs the stored row, word and button after the model changed. The word is searched by its key
// because filtering or sorting can move it: a word that went from row 5 to row 2 takes keyRow_ to
// 2. When it is gone the old row number is clamped, so row 9 in a list now 6 long becomes row 5.
void HistoryVocabularyList::refresh() {
    updateScrollRange();
    // The keys follow their word; when it left the list (marked mastered) they stand on the word now in its place,
    // which is told, rather than on that word's button.
    const auto& filtered = model_.filtered();
    const auto found = std::find_if(filtered.begin(), filtered.end(), [&](const auto* entry) {
        return HistoryWordStatsPanelModel::navigationKey(*entry) == keyWord_;
    });
    const bool wordGone = found == filtered.end();
    if (!wordGone) keyRow_ = static_cast<int>(found - filtered.begin());
    keyRow_ = std::clamp(keyRow_, 0, std::max(0, rowCount() - 1));
    // With no word remembered, as before the first focus or after the list was emptied, there is
    // no loss to tell.
    if (wordGone && !keyWord_.empty()) {
        keyButton_ = -1;
        keyWord_ = rowCount() > 0 ? HistoryWordStatsPanelModel::navigationKey(*filtered[static_cast<std::size_t>(keyRow_)])
                                  : std::string();
        if (hasFocus() && rowCount() > 0) Accessibility::itemFocused(this, keyRow_);
    }
    // A selected row shows its steps: fewer buttons may follow.
    const int buttons = static_cast<int>(accessibleItemButtons(keyRow_).size());
    // Six buttons become four when a row loses its steps, so index 5 turns into 3. An empty list
    // has no buttons, which gives -1.
    if (keyButton_ >= buttons) keyButton_ = buttons - 1;
    if (hasFocus() && keyButton_ >= 0) {
        const QString name = keyboardButtonName();
        // A button can keep its number and change its name, as the star does when it is toggled.
        // No focus moves then, so the new name is announced instead. toldButtonName_ holds the
        // name last known to the listener, which keeps a refresh that changed nothing silent.
        if (!toldButtonName_.isEmpty() && name != toldButtonName_) Accessibility::announce(this, name);
        toldButtonName_ = name;
    }
    viewport()->update();
}

// Empty while the keys stand on the row itself, or when the button's number has outlived the
// button.
QString HistoryVocabularyList::keyboardButtonName() const {
    const auto buttons = accessibleItemButtons(keyRow_);
    if (keyButton_ < 0 || keyButton_ >= static_cast<int>(buttons.size())) return {};
    return buttons[static_cast<std::size_t>(keyButton_)].name;
}

QRectF HistoryVocabularyList::keyboardRect() const {
    if (keyRow_ >= rowCount()) return {};
    if (keyButton_ < 0) return rowRect(keyRow_);
    const auto buttons = accessibleItemButtons(keyRow_);
    if (keyButton_ >= static_cast<int>(buttons.size())) return {};
    // The accessible rectangles are in the list's coordinates while painting uses the viewport's,
    // so the viewport's offset is taken out again.
    return QRectF(buttons[static_cast<std::size_t>(keyButton_)].rect).translated(-viewport()->geometry().topLeft());
}

// Accepts a row or button out of range and pulls it in, so callers can step past an end without
// checking. The row is clamped first because the limit for the button depends on the row it is in.
// -1 is a valid button and means the row itself.
void HistoryVocabularyList::moveKeys(int row, int button) {
    if (rowCount() == 0) return;
    row = std::clamp(row, 0, rowCount() - 1);
    button = std::clamp(button, -1, static_cast<int>(accessibleItemButtons(row).size()) - 1);
    // At an end the keys stay, and nothing new is told.
    if (row == keyRow_ && button == keyButton_) return;
    keyRow_ = row;
    keyButton_ = button;
    keyWord_ = HistoryWordStatsPanelModel::navigationKey(*model_.filtered()[static_cast<std::size_t>(row)]);
    // The row into view, whole.
    QScrollBar& bar = *verticalScrollBar();
    const double top = verticalPadding + keyRow_ * rowHeight;
    // Rounding goes outwards so that no fraction of the row is cut off. A row that ends at 330.4
    // in a view 200 high scrolls to 331 - 200 = 131.
    if (top < bar.value()) bar.setValue(static_cast<int>(std::floor(top)));
    if (top + rowHeight > bar.value() + viewport()->height())
        bar.setValue(static_cast<int>(std::ceil(top + rowHeight)) - viewport()->height());
    // The move itself is reported below; remembering the name here lets refresh announce only a
    // later change of it.
    toldButtonName_ = keyboardButtonName();
    if (keyButton_ < 0) {
        Accessibility::itemFocused(this, keyRow_);
    } else {
        Accessibility::itemButtonFocused(this, keyRow_, keyButton_);
    }
    viewport()->update();
}

// Vertical moves, paging, Home and End land on a row, while Left and Right walk through the
// current row's buttons, with Left from the first button going back to the row. An empty list, or
// a modifier other than the keypad flag, leaves the key to the base class.
void HistoryVocabularyList::keyPressEvent(QKeyEvent* event) {
    if (rowCount() == 0 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QAbstractScrollArea::keyPressEvent(event);
    // The number of whole rows that fit, but at least one. With rows 60 high, a view of 200 would
    // page by 3, and a view lower than one row still moves by 1.
    const int page = std::max(1, static_cast<int>(viewport()->height() / rowHeight));
    switch (event->key()) {
        case Qt::Key_Up: moveKeys(keyRow_ - 1, -1); break;
        case Qt::Key_Down: moveKeys(keyRow_ + 1, -1); break;
        case Qt::Key_PageUp: moveKeys(keyRow_ - page, -1); break;
        case Qt::Key_PageDown: moveKeys(keyRow_ + page, -1); break;
        case Qt::Key_Home: moveKeys(0, -1); break;
        case Qt::Key_End: moveKeys(rowCount() - 1, -1); break;
        case Qt::Key_Left: moveKeys(keyRow_, std::max(-1, keyButton_ - 1)); break;
        case Qt::Key_Right: moveKeys(keyRow_, keyButton_ + 1); break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (keyButton_ < 0) {
                pressAccessibleItem(keyRow_);
                QAccessible::State selected;
                selected.selected = true;
                Accessibility::itemStateChanged(this, keyRow_, selected);
            } else {
                pressAccessibleItemButton(keyRow_, keyButton_);
            }
            // The press may have given the row its steps, renamed a button or taken the word out
            // of the list, so the stored place is repaired at once.
            refresh();
            break;
        default: return QAbstractScrollArea::keyPressEvent(event);
    }
    event->accept();
}

// Returning true tells Qt that the Tab was used here. With four buttons Tab goes through -1, 0, 1,
// 2 and 3 before the base class moves the focus on; Shift+Tab counts down to -1 before it leaves.
bool HistoryVocabularyList::focusNextPrevChild(bool next) {
    // Tab goes through the word's buttons before it leaves the list, Shift+Tab back to the word.
    if (hasFocus() && rowCount() > 0) {
        const int buttons = static_cast<int>(accessibleItemButtons(keyRow_).size());
        if (next && keyButton_ + 1 < buttons) {
            moveKeys(keyRow_, keyButton_ + 1);
            return true;
        }
        if (!next && keyButton_ >= 0) {
            moveKeys(keyRow_, keyButton_ - 1);
            return true;
        }
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void HistoryVocabularyList::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Tab arrives on a word, Shift+Tab on the last button of the word it left from; otherwise the selected word.
    if (event->reason() != Qt::BacktabFocusReason) keyButton_ = -1;
    const auto& filtered = model_.filtered();
    // After Shift+Tab the loop changes nothing, which keeps the row the keys left from. With no
    // selected word in the list the old row stays as well.
    for (std::size_t index = 0; index < filtered.size(); ++index) {
        if (event->reason() != Qt::BacktabFocusReason &&
            model_.isSelected(HistoryWordStatsPanelModel::navigationKey(*filtered[index])))
            keyRow_ = static_cast<int>(index);
    }
    if (rowCount() == 0) return;
    keyRow_ = std::clamp(keyRow_, 0, rowCount() - 1);
    keyWord_ = HistoryWordStatsPanelModel::navigationKey(*filtered[static_cast<std::size_t>(keyRow_)]);
    // Can only be set here, since the number of buttons depends on the row settled above.
    if (event->reason() == Qt::BacktabFocusReason)
        keyButton_ = static_cast<int>(accessibleItemButtons(keyRow_).size()) - 1;
    toldButtonName_ = keyboardButtonName();
    if (keyButton_ < 0) {
        Accessibility::itemFocusedAfterControl(this, keyRow_);
    } else {
        // As the row's: once the list's own focus was told.
        QTimer::singleShot(0, this, [this] {
            // The focus may have moved on, or the button gone, before the event loop gets here, so
            // both are checked again. With the list as its context the call is dropped if the list
            // is destroyed first.
            if (hasFocus() && keyButton_ >= 0) Accessibility::itemButtonFocused(this, keyRow_, keyButton_);
        });
    }
    viewport()->update();
}

// The ring is painted only while the list has focus, so losing it needs a repaint.
void HistoryVocabularyList::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}


// Scrolling ends where the bottom padding meets the bottom of the view: content of 620.5 in a view
// of 200 gives 621 - 200 = 421. Content lower than the view gives 0. Qt pulls a scroll value
// outside the new range back in, so a list that shrank does not stay scrolled past its end.
void HistoryVocabularyList::updateScrollRange() {
    const double content = rowCount() == 0 ? 0 : verticalPadding * 2 + rowCount() * rowHeight;
    const int viewportHeight = viewport()->height();
    verticalScrollBar()->setPageStep(viewportHeight);
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content)) - viewportHeight));
}

// Only the range depends on the stored height; the rows' widths are worked out afresh whenever
// they are asked for.
void HistoryVocabularyList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// No pixels are shifted: rows take their place from the scroll value when painted, so a repaint is
// enough.
void HistoryVocabularyList::scrollContentsBy(int, int) { viewport()->update(); }

double HistoryVocabularyList::rowsRight() const {
    // The scroll bar lies over the trailing padding rather than narrowing the rows, as an overlay indicator does:
    // a word is shortened only when the list itself is too narrow for it.
    return std::min(width() - horizontalPadding, static_cast<double>(viewport()->width()));
}

// In viewport coordinates, so a row scrolled out at the top has a negative y.
QRectF HistoryVocabularyList::rowRect(int index) const {
    return {horizontalPadding, verticalPadding + index * rowHeight - verticalScrollBar()->value(),
            rowsRight() - horizontalPadding, rowHeight};
}

// Lays the row out anew on each call. Nothing is cached, so the rectangles follow a selection or a
// pending mark without having to be invalidated.
QRectF HistoryVocabularyList::partRect(int index, Part part) const {
    if (index < 0 || index >= rowCount()) return {};
    const QRectF row = rowRect(index);
    const auto layout = wspv::layoutRow(row, model_, *model_.filtered()[static_cast<std::size_t>(index)]);
    switch (part) {
        case Part::row: return row;
        case Part::word: return layout.word;
        case Part::count: return layout.count;
        case Part::previous: return layout.previous;
        case Part::position: return layout.position;
        case Part::next: return layout.next;
        case Part::dictionary: return layout.dictionary;
        case Part::favorite: return layout.favorite;
        case Part::mastered: return layout.mastered;
        case Part::none: return {};
    }
    return {};
}

std::pair<int, HistoryVocabularyList::Part> HistoryVocabularyList::hit(QPointF point) const {
    const double y = point.y() + verticalScrollBar()->value() - verticalPadding;
    // Points above the first row must be caught before the division: the cast rounds towards zero
    // and would place a y of -5 in row 0.
    if (y < 0 || point.x() < horizontalPadding || point.x() > rowsRight()) {
        return {-1, Part::none};
    }
    const int index = static_cast<int>(y / rowHeight);
    if (index >= rowCount()) return {-1, Part::none};
    // The parts are tried before the row, which gets whatever lies between them.
    for (const Part part : {Part::word, Part::previous, Part::next, Part::dictionary, Part::favorite, Part::mastered,
                            Part::count, Part::position}) {
        if (partRect(index, part).contains(point)) return {index, part};
    }
    return {index, Part::row};
}

namespace {
// The row's buttons a screen reader finds, left to right.
constexpr HistoryVocabularyList::Part vocabularyRowActionParts[] = {
    HistoryVocabularyList::Part::word, HistoryVocabularyList::Part::previous, HistoryVocabularyList::Part::next,
    HistoryVocabularyList::Part::dictionary, HistoryVocabularyList::Part::favorite,
    HistoryVocabularyList::Part::mastered};
}  // namespace

// The rectangle is moved from viewport to list coordinates. The row counts as focused only while
// no button is reached; otherwise that button carries the focus.
AccessibleControl::Item HistoryVocabularyList::accessibleItem(int index) const {
    if (index < 0 || index >= rowCount()) return {};
    const auto& entry = *model_.filtered()[static_cast<std::size_t>(index)];
    const QRectF row = rowRect(index).translated(viewport()->geometry().topLeft());
    return {.name = qt(entry.lemma) + QStringLiteral("，") + qt(HistoryWordStatsPanelModel::countText(entry.count)),
            .role = QAccessible::ListItem,
            .rect = row.toAlignedRect(),
            .selected = model_.isSelected(HistoryWordStatsPanelModel::navigationKey(entry)),
            .focused = hasFocus() && index == keyRow_ && keyButton_ < 0};
}

std::vector<AccessibleControl::ItemButton> HistoryVocabularyList::accessibleItemButtons(int index) const {
    std::vector<ItemButton> buttons;
    if (index < 0 || index >= rowCount()) return buttons;
    const auto& entry = *model_.filtered()[static_cast<std::size_t>(index)];
    const QPoint origin = viewport()->geometry().topLeft();
    for (const Part part : vocabularyRowActionParts) {
        const QRectF rect = partRect(index, part);
        if (rect.isEmpty()) continue;
        ItemButton button{.name = qt(tooltip(index, part)), .rect = rect.translated(origin).toAlignedRect()};
        // Heard away from its row, each button says the word it acts on; the word's own button names it already.
        if (part != Part::word) button.name += QStringLiteral("：") + qt(entry.lemma);
        if (part == Part::favorite || part == Part::mastered) {
            button.checkable = true;
            button.checked = part == Part::favorite ? model_.isFavorite(entry) : model_.isMastered(entry);
        }
        // Hidden parts were skipped, so the number of buttons collected so far is this button's
        // own number, the one keyButton_ refers to.
        button.focused = hasFocus() && index == keyRow_ && static_cast<int>(buttons.size()) == keyButton_;
        buttons.push_back(std::move(button));
    }
    return buttons;
}

// Numbers count only the parts shown, in the table's order, just as accessibleItemButtons assigns
// them. Button 1 is the dictionary on a row without steps and the previous step on a row with
// them. A number past the last button does nothing.
void HistoryVocabularyList::pressAccessibleItemButton(int index, int button) {
    int shown = 0;
    for (const Part part : vocabularyRowActionParts) {
        if (partRect(index, part).isEmpty()) continue;
        if (shown++ == button) {
            press(index, part);
            return;
        }
    }
}

// These texts also serve as the buttons' accessible names, and keyboardButtonName reads them, so a
// text that depends on state is what lets refresh notice and announce a change.
std::string HistoryVocabularyList::tooltip(int index, Part part) const {
    if (index < 0 || index >= rowCount()) return {};
    const auto& entry = *model_.filtered()[static_cast<std::size_t>(index)];
    const std::string key = HistoryWordStatsPanelModel::navigationKey(entry);
    const bool selected = model_.isSelected(key);
    switch (part) {
        case Part::row:
        case Part::position: return localized(selected ? "已选中" : "选中并跳到出现词次");
        case Part::count:
            // A selected row shows a count only when its entry has no occurrences, hence the
            // different text.
            if (selected) return localized("暂无词次定位");
            return localized("选中并跳到出现词次");
        case Part::word:
            return selected ? localizedFormat(localized("播放当前词形：%@"), {model_.displayToken(entry)})
                            : localizedFormat(localized("播放发音：%@"), {entry.lemma});
        case Part::previous: return localized("上一个词次");
        case Part::next: return localized("下一个词次");
        case Part::dictionary: return localized("打开词典");
        case Part::favorite: return localized(model_.isFavorite(entry) ? "取消收藏" : "收藏单词");
        case Part::mastered:
            // The pending mark is asked first, so the button reads as an undo while it lasts,
            // whatever isMastered says.
            if (model_.pendingMasteredDeadline(entry.lemma)) return localized("撤销标记");
            return localized(model_.isMastered(entry) ? "已掌握" : "标记为已掌握");
        case Part::none: return {};
    }
    return {};
}

// hit gives -1 for a point off the rows, and the range check drops it, so mouse code can pass on
// the result unchecked.
void HistoryVocabularyList::press(int index, Part part) {
    if (index < 0 || index >= rowCount()) return;
    // The entry lives in the statistics, which a press never replaces; the filtered list may change under it.
    const auto& entry = *model_.filtered()[static_cast<std::size_t>(index)];
    const bool selected = model_.isSelected(HistoryWordStatsPanelModel::navigationKey(entry));
    switch (part) {
        case Part::row:
        case Part::position: model_.selectRow(entry); break;
        case Part::count:
            if (selected) {
                model_.navigate(entry, HistoryWordStatsNavigationDirection::next);
            } else {
                model_.selectRow(entry);
            }
            break;
        case Part::word: play_(entry); break;
        case Part::previous: model_.navigate(entry, HistoryWordStatsNavigationDirection::previous); break;
        case Part::next: model_.navigate(entry, HistoryWordStatsNavigationDirection::next); break;
        case Part::dictionary: openDictionary_(entry); break;
        case Part::favorite: model_.toggleFavorite(entry); break;
        case Part::mastered: model_.toggleMastered(entry); break;
        case Part::none: break;
    }
}

// Rounded outwards to whole pixels. An index out of range gives an empty rectangle at the
// viewport's top-left corner on the screen.
QRect HistoryVocabularyList::wordButtonGlobalRect(int index) const {
    const QRect local = partRect(index, Part::word).toAlignedRect();
    return QRect(viewport()->mapToGlobal(local.topLeft()), local.size());
}

// One pointer move runs this twice, through viewportEvent and through mouseMoveEvent; comparing
// with hoveredWord_ keeps the model from being told twice. A jump from one word straight to
// another reports only the new word's hoverEntered, and hoverLeft follows once the pointer is on
// no word.
void HistoryVocabularyList::hoverAt(QPointF point) {
    const auto [index, part] = hit(point);
    if (part == Part::word) {
        const std::string key =
            HistoryWordStatsPanelModel::navigationKey(*model_.filtered()[static_cast<std::size_t>(index)]);
        // Only entering the word sets it: a popover closed by a click stays closed until the pointer comes back.
        if (hoveredWord_ != key) {
            hoveredWord_ = key;
            model_.hoverEntered(key);
        }
        setCursor(Qt::PointingHandCursor);
        return;
    }
    if (!hoveredWord_.empty()) {
        model_.hoverLeft(hoveredWord_);
        hoveredWord_.clear();
    }
    setCursor(part == Part::none || part == Part::row || part == Part::count || part == Part::position
                  ? Qt::ArrowCursor
                  : Qt::PointingHandCursor);
}

// The list takes its left presses (the release acts on the row), so none falls through to move the window.
void HistoryVocabularyList::mousePressEvent(QMouseEvent* event) { event->setAccepted(event->button() == Qt::LeftButton); }

void HistoryVocabularyList::mouseMoveEvent(QMouseEvent* event) { hoverAt(event->position()); }

// The pointer can leave the list directly from a word, with no move over another part first, so
// the hover has to end here too.
void HistoryVocabularyList::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    if (!hoveredWord_.empty()) {
        model_.hoverLeft(hoveredWord_);
        hoveredWord_.clear();
    }
}

// The part is looked up where the button is released; the press only claims the event.
void HistoryVocabularyList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto [index, part] = hit(event->position());
    press(index, part);
}

bool HistoryVocabularyList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto [index, part] = hit(help->pos());
        const std::string text = tooltip(index, part);
        // Empty text takes down a tip left from another part. The rectangle given to showText
        // makes Qt hide the tip when the pointer leaves that part, so the next part can show its
        // own.
        if (text.empty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), qt(text), viewport(), partRect(index, part).toAlignedRect());
        }
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        hoverAt(static_cast<QMouseEvent*>(event)->position());
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void HistoryVocabularyList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // Starts from zero at each paint, so it holds the number of rows the latest one drew.
    paintedRows_ = 0;
    if (rowCount() == 0) {
        paintEmpty(painter);
        return;
    }
    const double top = verticalScrollBar()->value();
    // Only rows that touch the view are painted. With padding of 8 and rows of 60, a view 200 high
    // scrolled to 300 would run from 292 / 60, row 4, to 492 / 60, row 8, both cut down to whole
    // rows.
    const int first = std::max(0, static_cast<int>((top - verticalPadding) / rowHeight));
    const int last = std::min(rowCount() - 1, static_cast<int>((top + viewport()->height() - verticalPadding) / rowHeight));
    for (int index = first; index <= last; ++index) {
        paintRow(painter, index, rowRect(index));
        ++paintedRows_;
    }
    // Where the keys stand, while the keyboard brought the focus here.
    if (hasFocus() && KeyboardFocusRing::surrounds(this)) {
        // Rows adjoin without a gap, so the ring around a whole row is drawn 3 inside its edges,
        // while a button's ring uses the button's frame as it is.
        const QRectF reached = keyboardRect();
        if (!reached.isEmpty()) KeyboardFocusRing::paint(painter, keyButton_ < 0 ? reached.adjusted(3, 3, -3, -3) : reached);
    }
}

// Stacks icon, title and optional note from the top, with `y` moving on by each height plus 8.
// Below the padding the icon starts at 34 and the title at 34 + 17 + 8 = 59.
void HistoryVocabularyList::paintEmpty(QPainter& painter) {
    const auto empty = model_.emptyVocabularyResult();
    const QFont titleFont = Theme::font(12.5, wspv::W::semibold);
    const QFont noteFont = Theme::font(11, wspv::W::medium);
    const double width = viewport()->width();
    double y = verticalPadding + 34;
    SymbolImages::draw(painter, empty.systemImage, QRectF(width / 2 - 8.5, y, 17, 17), Theme::txQuat());
    y += 17 + 8;
    wspv::drawText(painter, QRectF(0, y, width, wspv::textHeight(titleFont)), qt(empty.title), titleFont,
                   Theme::txSecondary(), Qt::AlignHCenter | Qt::AlignVCenter);
    y += wspv::textHeight(titleFont) + 8;
    if (empty.note) {
        wspv::drawText(painter, QRectF(0, y, width, wspv::textHeight(noteFont)), qt(*empty.note), noteFont,
                       Theme::txTertiary(), Qt::AlignHCenter | Qt::AlignVCenter);
    }
}

namespace {
// A row's icon, centred in its button's frame.
QRectF vocabularyRowIconSquare(const QRectF& frame) {
    return QRectF(frame.center().x() - 6.5, frame.center().y() - 6.5, 13, 13);
}
}  // namespace

// Paints from back to front: the row's tint, the word, the count or the steps, then the buttons,
// each background before its icon. The pen is cleared again before the later shapes, since the
// text and icons drawn in between may have set one that would outline them.
void HistoryVocabularyList::paintRow(QPainter& painter, int index, const QRectF& row) {
    const auto& entry = *model_.filtered()[static_cast<std::size_t>(index)];
    const std::string key = HistoryWordStatsPanelModel::navigationKey(entry);
    const bool selected = model_.isSelected(key);
    const bool pending = model_.pendingMasteredDeadline(entry.lemma).has_value();
    const bool favorite = model_.isFavorite(entry);
    const bool mastered = model_.isMastered(entry);
    const QColor tint = wspv::inactiveTint();
    const auto layout = wspv::layoutRow(row, model_, entry);

    painter.setPen(Qt::NoPen);
    if (selected || pending) {
        // A row both selected and pending gets the stronger tint of the selection.
        painter.setBrush(wspv::withOpacity(Theme::accent(), selected ? 0.1 : 0.08));
        painter.drawRoundedRect(row, 8, 8);
    }
    if (!selected) {
        // A selected row goes without the separator. The line lies inside the row's last half
        // unit, from 10 after its left edge to 14 before its right.
        painter.fillRect(QRectF(row.left() + 10, row.bottom() - 0.5, row.width() - 24, 0.5), Theme::lineSoft());
    }

    paintRowWord(painter, entry, layout.word, selected);

    // The count, or the steps through the occurrences.
    if (layout.navigation) {
        // The chevron is 10 high but its frame is 26, so the area that takes a press is taller
        // than the drawing.
        SymbolImages::draw(painter, "chevron.left", QRectF(layout.previous.left(), layout.previous.center().y() - 5, 8, 10),
                           Theme::accentHi());
        const int total = static_cast<int>(entry.occurrences.size());
        wspv::drawText(painter, layout.position,
                       qt(HistoryWordStatsPanelModel::positionText(model_.navigationPosition(key, total), total)),
                       wspv::positionFont(), Theme::txPrimary(), Qt::AlignRight | Qt::AlignVCenter);
        SymbolImages::draw(painter, "chevron.right", QRectF(layout.next.left(), layout.next.center().y() - 5, 8, 10),
                           Theme::accentHi());
    } else {
        wspv::drawText(painter, layout.count, qt(HistoryWordStatsPanelModel::countText(entry.count)), wspv::countFont(),
                       tint, Qt::AlignRight | Qt::AlignVCenter);
    }

    LucideIcon::draw(painter, LucideIconKind::externalLink, vocabularyRowIconSquare(layout.dictionary), tint);

    painter.setPen(Qt::NoPen);
    if (favorite) {
        painter.setBrush(Theme::accentSoft());
        painter.drawRoundedRect(layout.favorite, 6, 6);
    }
    LucideIcon::draw(painter, favorite ? LucideIconKind::starFill : LucideIconKind::star,
                     vocabularyRowIconSquare(layout.favorite), favorite ? Theme::accentHi() : tint);

    paintRowMastered(painter, entry, layout.mastered, pending, mastered);
}

// The frame was sized for word and badge together, so the badge and its gap come off before the
// word is drawn: 80 wide with a badge of 20 leaves 80 - 20 - 3 = 57. Without a badge the word has
// the whole frame.
void HistoryVocabularyList::paintRowWord(QPainter& painter, const HistoryWordStats::VocabularyEntry& entry,
                                         QRectF wordRect, bool selected) {
    const QString token = qt(model_.displayToken(entry));
    const QFont word = wspv::wordFont();
    QString badge;
    double badgeWidth = 0;
    if (selected && entry.forms.size() >= 2) {
        badge = qt(HistoryWordStatsPanelModel::formsBadgeText(entry));
        badgeWidth = wspv::textWidth(wspv::badgeFont(), badge);
        wordRect.setWidth(std::max(0.0, wordRect.width() - badgeWidth - 3));
    }
    wspv::drawText(painter, wordRect, token, word, selected ? Theme::accentHi() : Theme::txPrimary());
    if (!badge.isEmpty()) {
        // The badge stands right after a short word, and at the end of the word's space when the
        // text is wider than that.
        const double x = wordRect.left() + std::min(wordRect.width(), wspv::textWidth(word, token)) + 3;
        wspv::drawText(painter, QRectF(x, wordRect.top(), badgeWidth, wordRect.height()), badge, wspv::badgeFont(),
                       Theme::txSecondary());
    }
}

// The label is centred in the frame layoutRow made: 50 in 54 while pending, 22 in 24 otherwise.
// The remaining count is read while painting, so the number shown moves on only when the row is
// painted again.
void HistoryVocabularyList::paintRowMastered(QPainter& painter, const HistoryWordStats::VocabularyEntry& entry,
                                             const QRectF& frame, bool pending, bool mastered) {
    if (pending) {
        const QRectF label(frame.center().x() - 25, frame.top(), 50, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wspv::withOpacity(Theme::accentSoft(), 0.9));
        painter.drawRoundedRect(label, 6, 6);
        const std::string text =
            localizedFormat(localized("撤销 %lld"), {model_.pendingMasteredRemaining(entry.lemma)});
        wspv::drawText(painter, label, qt(text), wspv::undoFont(), Theme::accentHi(), Qt::AlignCenter);
    } else {
        const QRectF label(frame.center().x() - 11, frame.top(), 22, 22);
        if (mastered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::accentSoft());
            painter.drawRoundedRect(label, 6, 6);
        }
        SymbolImages::draw(painter, mastered ? "checkmark.circle.fill" : "checkmark.circle", vocabularyRowIconSquare(label),
                           mastered ? Theme::accentHi() : wspv::inactiveTint());
    }
}

}  // namespace lumenvale
