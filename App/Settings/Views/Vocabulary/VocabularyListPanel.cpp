/*
 * Paints a searchable word list by hand: a header with a count pill, then rows of one fixed height
 * or an empty state. refresh() copies the pane's texts and entries into members, sets the widget's
 * height from them and places the search field; painting, hit testing and accessibility then work
 * from those members. Values for a row are asked of the pane when a paint, click, tooltip or
 * screen reader needs them, and searches and button actions go back to the pane. The painted
 * buttons are not widgets, so paintRow and rowButtonRects must keep the same sums for clicks to
 * land on what is drawn.
 */
#include "App/Settings/Views/Vocabulary/VocabularyListPanel.hpp"

#include <QFontDatabase>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>

#include "App/Settings/Views/Usage/UsageFittedText.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyPaint.hpp"
#include "App/Settings/Vocabulary/VocabularyPane.hpp"
#include "App/Views/Controls/PaintedAreaButton.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

namespace vocabulary_list_panel {

// Used on all four sides of the header, and headerHeight counts it twice, above the title and
// below the search box.
constexpr double kHeaderPadding = 14;
constexpr double kSearchHeight = 34;
// Row content starts 16 in from the panel's edge: 12 here plus the 4 of kRowPaddingX inside the
// row.
constexpr double kListPaddingX = 12;
constexpr double kListPaddingY = 4;
constexpr double kRowPaddingX = 4;
constexpr double kOrdinalWidth = 34;
constexpr double kRowSpacing = 10;
constexpr double kButtonHeight = 28;
constexpr double kButtonSpacing = 7;
// Also the height of the word's own line, so the word and its badges share one vertical centre.
constexpr double kBadgeHeight = 20;
constexpr double kEmptyPadding = 42;
// Measuring and painting the empty state both wrap at this width; if they differed, the line count
// behind the panel's height would not match the lines drawn.
constexpr double kEmptyTextWidth = 280;
// Larger than the 11.5 symbol drawn inside it, which leaves 3.25 of pressable margin on each side.
constexpr double kClearSide = 18;

// These fonts serve both measuring and painting. A size changed here moves heights and widths
// along with the text, while a font built separately at a call site would let them drift apart.
QFont titleFont() { return Theme::font(15, Theme::Weight::semibold); }
QFont subtitleFont() { return Theme::font(12); }
QFont pillFont() { return Theme::font(12, Theme::Weight::semibold); }
QFont wordFont() { return Theme::font(16, Theme::Weight::semibold); }
QFont badgeFont() { return Theme::font(10.5, Theme::Weight::bold); }
QFont rowSubtitleFont() { return Theme::font(11.5, Theme::Weight::medium); }
QFont buttonFont() { return Theme::font(12, Theme::Weight::semibold); }
QFont headingFont() { return Theme::font(12.5, Theme::Weight::semibold); }
QFont emptyTextFont() { return Theme::font(11.5, Theme::Weight::medium); }

// Digits of a fixed-width font share one advance, so the right-aligned ordinals line up digit
// under digit from row to row.
QFont ordinalFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(Theme::textPixels(12));
    font.setWeight(QFont::DemiBold);
    return font;
}

// Button and badge tints both pass through here, so one tint gives the same colour in either
// place.
QColor tintColor(VocabularyRowTint tint) {
    switch (tint) {
        case VocabularyRowTint::accentHi:
            return Theme::accentHi();
        case VocabularyRowTint::danger:
            return Theme::danger();
        case VocabularyRowTint::secondary:
            return Theme::txSecondary();
        case VocabularyRowTint::favorite:
            return Theme::rgb(255, 212, 90);
        case VocabularyRowTint::progress:
            return Theme::rgb(100, 210, 255);
    }
    // The switch has no default, so just a value outside its five cases reaches this line.
    return Theme::txSecondary();
}

// Left padding, symbol, gap, title, right padding. A title 24 wide gives 9 + 11.5 + 5 + 24 + 9 =
// 58.5. paintRow places the symbol and title with the same numbers, so a change here needs one
// there.
double buttonWidth(const VocabularyWordRow::Button& button) {
    return 9 + 11.5 + 5 + VocabularyPaint::textWidth(qt(button.title), buttonFont()) + 9;
}

// The height plays no part: a text 22 wide gives a capsule of 7 + 22 + 7 = 36.
double badgeWidth(const VocabularyWordRow::Badge& badge) {
    return 7 + VocabularyPaint::textWidth(qt(badge.text), badgeFont()) + 7;
}

// The explanation wrapped within its width, each line with 2 points of extra spacing.
std::vector<std::pair<QString, double>> wrappedLines(const QString& text, double width) {
    QTextLayout layout(text, emptyTextFont());
    layout.beginLayout();
    std::vector<std::pair<QString, double>> lines;
    // A line has no text range until setLineWidth has run, so the width is set before textStart
    // and textLength are read. createLine returns an invalid line once the text is used up, which
    // ends the loop. Lines get no position here, because the caller places them.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The length of a wrapped line includes the space at the break; left in, it would push the
        // centred text off its middle.
        lines.emplace_back(text.mid(line.textStart(), line.textLength()).trimmed(), line.naturalTextWidth());
    }
    layout.endLayout();
    return lines;
}

}  // namespace vocabulary_list_panel

// The panel keeps a reference to the pane and calls it from its handlers and paints, so the pane
// must outlive the panel. Title, counts and entries stay empty until the first refresh().
VocabularyListPanel::VocabularyListPanel(VocabularyPane& pane, QWidget* parent)
    : QWidget(parent),
      pane_(pane),
      searchField_(new QLineEdit(this)),
      clearButton_(new PaintedAreaButton(qt(localized("清空搜索")), this)) {
    VocabularyPaint::styleField(*searchField_, Theme::font(12.5, Theme::Weight::medium));
    searchField_->setPlaceholderText(qt(localized("搜索单词")));
    Accessibility::name(searchField_, searchField_->placeholderText());
    // textEdited fires for the user's typing but not for setText, so the text that refresh()
    // writes into the field is not sent back to the pane as a new search.
    connect(searchField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { pane_.setSearchText(text.toStdString()); });
    // Hidden until resizeEvent applies showsClear_, which starts false and is set by refresh().
    clearButton_->hide();
    connect(clearButton_, &QAbstractButton::clicked, this, [this] {
        // The keyboard stays in the search box rather than on a button that goes away.
        if (clearButton_->hasFocus()) searchField_->setFocus(Qt::OtherFocusReason);
        pane_.setSearchText({});
    });
}

// The texts are stored before the height is worked out, because emptyStateHeight() wraps
// emptySubtitle_. Both the row count and the empty text can change the height, so this must run
// whenever either does.
void VocabularyListPanel::refresh(std::vector<VocabularyWordEntry> entries) {
    entries_ = std::move(entries);
    title_ = qt(pane_.listTitle());
    subtitle_ = qt(pane_.listSubtitle());
    countText_ = qt(VocabularyPane::countPillText(entries_.size()));
    emptySymbolName_ = qt(pane_.emptySymbol());
    emptyHeading_ = qt(pane_.emptyHeading());
    emptySubtitle_ = qt(pane_.emptySubtitle());
    showsClear_ = pane_.searchIsActive();
    const QString search = qt(pane_.searchText());
    // Writing an equal text would still move the cursor to the end, which would disturb someone
    // editing in the middle of the word.
    if (searchField_->text() != search) searchField_->setText(search);

    // Three rows take 2 * 4 + 58 * 3 = 182. The 1 added below is the divider between header and
    // body.
    const double body =
        entries_.empty() ? emptyStateHeight()
                         : 2 * vocabulary_list_panel::kListPaddingY + rowHeight * static_cast<double>(entries_.size());
    // Rounded up because a widget's height is a whole number, and rounding down could cut the last
    // row's hairline.
    setFixedHeight(static_cast<int>(std::ceil(headerHeight() + 1 + body)));
    // Qt sends a resize just when the size changes, yet the clear button can come or go at the
    // same height. The handler ignores its argument, so null is fine here.
    resizeEvent(nullptr);
    update();
}

// The floor of 26 is the height of the count pill that paintHeader draws beside the title, so
// small fonts cannot shrink the block below the pill.
double VocabularyListPanel::titleBlockHeight() const {
    return std::max(VocabularyPaint::lineHeight(vocabulary_list_panel::titleFont()) + 3 +
                        VocabularyPaint::lineHeight(vocabulary_list_panel::subtitleFont()),
                    26.0);
}

// With the title block at its floor of 26 this is 14 + 26 + 10 + 34 + 14 = 98. The divider then
// covers 98 to 99, and the first row starts at 103 after the list padding.
double VocabularyListPanel::headerHeight() const {
    return vocabulary_list_panel::kHeaderPadding + titleBlockHeight() + 10 + vocabulary_list_panel::kSearchHeight +
           vocabulary_list_panel::kHeaderPadding;
}

// Adds up the same steps that paintEmptyState walks down; a gap changed in one must change in the
// other.
double VocabularyListPanel::emptyStateHeight() const {
    const auto lines = vocabulary_list_panel::wrappedLines(emptySubtitle_, vocabulary_list_panel::kEmptyTextWidth);
    // The 2 of spacing falls between lines, so the last one is taken off: three lines of 14 give 3
    // * 16 - 2 = 46. With no lines the result would be -2, which the max below lifts to zero.
    const double textHeight =
        static_cast<double>(lines.size()) * (VocabularyPaint::lineHeight(vocabulary_list_panel::emptyTextFont()) + 2) -
        2;
    return vocabulary_list_panel::kEmptyPadding + 18 + 8 +
           VocabularyPaint::lineHeight(vocabulary_list_panel::headingFont()) + 8 + std::max(0.0, textHeight) +
           vocabulary_list_panel::kEmptyPadding;
}

// The painted box, the text field and the clear button are all placed from this rectangle, so they
// move together when the width or the title fonts change.
QRectF VocabularyListPanel::searchBoxRect() const {
    return {vocabulary_list_panel::kHeaderPadding, vocabulary_list_panel::kHeaderPadding + titleBlockHeight() + 10,
            width() - 2 * vocabulary_list_panel::kHeaderPadding, vocabulary_list_panel::kSearchHeight};
}

// Centres the 18-point square on the 11.5 symbol, whose right edge sits 10 inside the box. The
// centre is 15.75 from the box's right edge, whether taken from the symbol (10 + 11.5 / 2) or from
// this square.
QRectF VocabularyListPanel::clearButtonRect() const {
    const QRectF box = searchBoxRect();
    return {box.right() - 10 - 11.5 - (vocabulary_list_panel::kClearSide - 11.5) / 2,
            box.center().y() - vocabulary_list_panel::kClearSide / 2, vocabulary_list_panel::kClearSide,
            vocabulary_list_panel::kClearSide};
}

// An index outside the entries gets a default item, so an index kept from a longer list does no
// harm. The rectangle is widened to whole pixels so that it still covers the row.
AccessibleControl::Item VocabularyListPanel::accessibleItem(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return {};
    const auto at = static_cast<std::size_t>(index);
    return {.name = qt(entries_[at].word), .role = QAccessible::ListItem, .rect = rowRect(at).toAlignedRect()};
}

// Names and rectangles come from separate calls that build the same button order; the double bound
// keeps the pairing inside both lists.
std::vector<AccessibleControl::ItemButton> VocabularyListPanel::accessibleItemButtons(int index) const {
    std::vector<ItemButton> buttons;
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return buttons;
    const auto at = static_cast<std::size_t>(index);
    const auto rects = rowButtonRects(at);
    const auto titles = pane_.row(entries_[at]).buttons();
    for (std::size_t button = 0; button < titles.size() && button < rects.size(); ++button)
        buttons.push_back({.name = qt(titles[button].title), .rect = rects[button].toAlignedRect()});
    return buttons;
}

// The button number is a position in row.buttons(), the order accessibleItemButtons reports.
// Numbers out of range are ignored, and a valid one runs the same pane action as a mouse click.
void VocabularyListPanel::pressAccessibleItemButton(int index, int button) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size() || button < 0) return;
    const VocabularyWordRow row = pane_.row(entries_[static_cast<std::size_t>(index)]);
    const auto buttons = row.buttons();
    if (static_cast<std::size_t>(button) < buttons.size())
        pane_.perform(row, buttons[static_cast<std::size_t>(button)].action);
}

// Pure arithmetic with no bounds check, so callers keep the index inside entries_. Taking the
// header as 98 high, row 2 starts at 98 + 1 + 4 + 116 = 219.
QRectF VocabularyListPanel::rowRect(std::size_t index) const {
    return {vocabulary_list_panel::kListPaddingX,
            headerHeight() + 1 + vocabulary_list_panel::kListPaddingY + rowHeight * static_cast<double>(index),
            width() - 2 * vocabulary_list_panel::kListPaddingX, rowHeight};
}

// Returns a half-open range, first included and last not. With rows starting at 103, an area from
// 161 to 261 gives floor(58 / 58) = 1 and ceil(158 / 58) = 3, so rows 1 and 2. The clamp comes
// before the cast because a negative double cannot be turned into an unsigned index.
std::pair<std::size_t, std::size_t> VocabularyListPanel::rowsIn(const QRectF& area) const {
    if (entries_.empty()) return {0, 0};
    const double top = headerHeight() + 1 + vocabulary_list_panel::kListPaddingY;
    const double first = std::floor((area.top() - top) / rowHeight);
    const double last = std::ceil((area.bottom() - top) / rowHeight);
    const auto clamp = [&](double value) {
        return static_cast<std::size_t>(std::clamp(value, 0.0, static_cast<double>(entries_.size())));
    };
    return {clamp(first), clamp(last)};
}

// Works from the right edge inwards, since the buttons are right-aligned, but stores each
// rectangle at its own index so the result reads left to right. With the edge at 500 and widths 60
// and 50, the second spans 450 to 500 and the first 383 to 443.
std::vector<QRectF> VocabularyListPanel::rowButtonRects(std::size_t index) const {
    if (index >= entries_.size()) return {};
    const auto buttons = pane_.row(entries_[index]).buttons();
    const QRectF row =
        rowRect(index).adjusted(vocabulary_list_panel::kRowPaddingX, 0, -vocabulary_list_panel::kRowPaddingX, 0);
    std::vector<QRectF> rects(buttons.size());
    double right = row.right();
    // The test reads i and then lowers it, so the body sees size - 1 down to 0 and an empty list
    // never wraps the unsigned index.
    for (std::size_t i = buttons.size(); i-- > 0;) {
        const double width = vocabulary_list_panel::buttonWidth(buttons[i]);
        rects[i] = QRectF(right - width, row.center().y() - vocabulary_list_panel::kButtonHeight / 2, width,
                          vocabulary_list_panel::kButtonHeight);
        right -= width + vocabulary_list_panel::kButtonSpacing;
    }
    return rects;
}

// Gives the button under the point, or nothing for the space around buttons, the header and the
// area below the rows. Just the rows near the point are asked for their values, however long the
// list is.
std::optional<VocabularyListPanel::Hit> VocabularyListPanel::hitAt(QPointF point) const {
    const auto [first, last] = rowsIn(QRectF(point, QSizeF(0, 0)));
    // The end is included here, unlike in paintEvent. A point exactly on a row's top edge has
    // equal floor and ceil, so the half-open range would be empty and the row missed.
    for (std::size_t row = first; row <= last && row < entries_.size(); ++row) {
        if (!rowRect(row).contains(point)) continue;
        const auto rects = rowButtonRects(row);
        for (std::size_t button = 0; button < rects.size(); ++button) {
            if (rects[button].contains(point)) return Hit{row, button};
        }
    }
    return std::nullopt;
}

// The field starts 10 + 11.5 + 7 = 28.5 inside the box, past the magnifier, and stops 10 short of
// its right edge, or 28.5 while the clear symbol shows. In a box 300 wide that leaves 243 with the
// symbol. The max keeps the width from going negative in a very narrow panel.
void VocabularyListPanel::resizeEvent(QResizeEvent*) {
    const QRectF box = searchBoxRect();
    const double left = box.left() + 10 + 11.5 + 7;
    const double right = box.right() - 10 - (showsClear_ ? 11.5 + 7 : 0);
    const int fieldHeight = searchField_->sizeHint().height();
    searchField_->setGeometry(static_cast<int>(left), static_cast<int>(box.center().y() - fieldHeight / 2.0),
                              std::max(0, static_cast<int>(right - left)), fieldHeight);
    clearButton_->setGeometry(clearButtonRect().toAlignedRect());
    clearButton_->setVisible(showsClear_);
}

// Painted buttons have no tooltips of their own, so the tip is looked up under the pointer. Off
// the buttons it stays empty, which hides a tip still showing from before.
bool VocabularyListPanel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip;
        if (const auto hit = hitAt(help->pos())) {
            tip = qt(pane_.row(entries_[hit->row]).buttons()[hit->button].title);
        }
        VocabularyPaint::showToolTip(*help, tip, this);
        return true;
    }
    return QWidget::event(event);
}

// Pressing another mouse button clears a pending left press, so the left release that follows does
// nothing.
void VocabularyListPanel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? hitAt(event->position()) : std::nullopt;
}

// A click counts when press and release hit the same button of the same row, so dragging off
// cancels it. The fresh hit test also proves both indexes fit the current entries, even if a
// refresh came in between.
void VocabularyListPanel::mouseReleaseEvent(QMouseEvent* event) {
    const auto pressed = std::exchange(pressed_, std::nullopt);
    if (event->button() != Qt::LeftButton) return;
    if (!pressed || hitAt(event->position()) != pressed) return;
    const VocabularyWordRow row = pane_.row(entries_[pressed->row]);
    const auto buttons = row.buttons();
    pane_.perform(row, buttons[pressed->button].action);
}

// Everything down to the border is clipped to the rounded card, so row content cannot show at its
// corners. The header is drawn on every paint, but rows just where they meet the exposed area,
// which keeps a long list cheap to scroll.
void VocabularyListPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath clip;
    clip.addRoundedRect(bounds, 13, 13);
    painter.setClipPath(clip);
    painter.fillPath(clip, Theme::white(0.035));

    paintHeader(painter);
    const double dividerTop = headerHeight();
    painter.fillRect(QRectF(0, dividerTop, width(), 1), Theme::line());

    if (entries_.empty()) {
        paintEmptyState(painter, dividerTop + 1);
    } else {
        const auto [first, last] = rowsIn(QRectF(event->rect()));
        for (std::size_t i = first; i < last; ++i) {
            paintRow(painter, pane_.row(entries_[i]), rowRect(i));
            ++rowsBuilt_;
        }
    }

    // The clip follows the card's edge and would cut into the thin outline along its curve, so it
    // is lifted first.
    painter.setClipping(false);
    VocabularyPaint::box(painter, bounds, 13, Qt::transparent, Theme::line(), 0.5);
}

// The pill is measured first because the title and subtitle are elided to what it leaves, less a
// gap of 8.
void VocabularyListPanel::paintHeader(QPainter& painter) {
    const double titleHeight = VocabularyPaint::lineHeight(vocabulary_list_panel::titleFont());
    const QFontMetricsF pillMetrics(vocabulary_list_panel::pillFont());
    const double pillWidth = 10 + VocabularyPaint::textWidth(countText_, vocabulary_list_panel::pillFont()) + 10;
    const double textWidth = std::max(0.0, width() - 2 * vocabulary_list_panel::kHeaderPadding - pillWidth - 8);
    VocabularyPaint::line(
        painter,
        QRectF(vocabulary_list_panel::kHeaderPadding, vocabulary_list_panel::kHeaderPadding, textWidth, titleHeight),
        title_, vocabulary_list_panel::titleFont(), Theme::txPrimary());
    VocabularyPaint::line(
        painter,
        QRectF(vocabulary_list_panel::kHeaderPadding, vocabulary_list_panel::kHeaderPadding + titleHeight + 3,
               textWidth, VocabularyPaint::lineHeight(vocabulary_list_panel::subtitleFont())),
        subtitle_, vocabulary_list_panel::subtitleFont(), Theme::txTertiary());
    // The pill's text sits on the title's baseline.
    const double baseline =
        vocabulary_list_panel::kHeaderPadding + QFontMetricsF(vocabulary_list_panel::titleFont()).ascent();
    // Text centred in the 26-high pill has its baseline at top + (26 - height) / 2 + ascent; this
    // solves for the top. With a title ascent of 15, a pill ascent of 12 and a pill text height of
    // 15, it is 29 - 12 - 5.5 = 11.5.
    const double pillTop = baseline - pillMetrics.ascent() - (26 - pillMetrics.height()) / 2;
    const QRectF pill(width() - vocabulary_list_panel::kHeaderPadding - pillWidth, pillTop, pillWidth, 26);
    VocabularyPaint::box(painter, pill, 13, Theme::white(0.055));
    VocabularyPaint::line(painter, pill, countText_, vocabulary_list_panel::pillFont(), Theme::txSecondary(),
                          Qt::AlignCenter);

    const QRectF box = searchBoxRect();
    VocabularyPaint::box(painter, box, 8, QColor(0, 0, 0, 33));
    VocabularyPaint::symbol(painter, "magnifyingglass", QRectF(box.left() + 10, box.top(), 11.5, box.height()), 11.5,
                            Theme::txTertiary());
    // Just the symbol is drawn here; clearButton_ lies over it, takes the press, and is shown by
    // the same flag.
    if (showsClear_) {
        VocabularyPaint::symbol(painter, "xmark.circle.fill", clearButtonRect(), 11.5, Theme::txTertiary());
    }
}

// `top` is the first point below the divider. Each step down matches a term of emptyStateHeight(),
// so the closing padding ends at the panel's bottom.
void VocabularyListPanel::paintEmptyState(QPainter& painter, double top) {
    double y = top + vocabulary_list_panel::kEmptyPadding;
    VocabularyPaint::symbol(painter, emptySymbolName_.toStdString(), QRectF(0, y, width(), 18), 18, Theme::txQuat());
    y += 18 + 8;
    const double headingHeight = VocabularyPaint::lineHeight(vocabulary_list_panel::headingFont());
    VocabularyPaint::line(painter, QRectF(0, y, width(), headingHeight), emptyHeading_,
                          vocabulary_list_panel::headingFont(), Theme::txSecondary(), Qt::AlignCenter);
    y += headingHeight + 8;
    const double lineHeight = VocabularyPaint::lineHeight(vocabulary_list_panel::emptyTextFont());
    for (const auto& [text, natural] :
         vocabulary_list_panel::wrappedLines(emptySubtitle_, vocabulary_list_panel::kEmptyTextWidth)) {
        VocabularyPaint::line(painter, QRectF(0, y, width(), lineHeight), text, vocabulary_list_panel::emptyTextFont(),
                              Theme::txTertiary(), Qt::AlignCenter);
        y += lineHeight + 2;
    }
}

// Space is given out from both ends: the ordinal takes the left, the buttons the right, and the
// word column gets the rest. A narrow panel thus shortens the word and its subtitle, never the
// buttons.
void VocabularyListPanel::paintRow(QPainter& painter, const VocabularyWordRow& row, const QRectF& rect) {
    const QRectF content =
        rect.adjusted(vocabulary_list_panel::kRowPaddingX, 0, -vocabulary_list_panel::kRowPaddingX, 0);
    UsageFittedText ordinal{QString::number(row.ordinal), vocabulary_list_panel::ordinalFont(),
                            VocabularyPaint::withOpacity(Theme::txTertiary(), 0.82), 0.75,
                            Qt::AlignRight | Qt::AlignVCenter};
    ordinal.draw(painter,
                 QRectF(content.left(), content.top(), vocabulary_list_panel::kOrdinalWidth, content.height()));

    const auto buttons = row.buttons();
    double buttonsWidth = 0;
    for (const auto& button : buttons) buttonsWidth += vocabulary_list_panel::buttonWidth(button);
    // Gaps lie between buttons, so three buttons have two. The test for zero matters because
    // size() - 1 is unsigned and would wrap to a huge number for a row without buttons.
    buttonsWidth +=
        vocabulary_list_panel::kButtonSpacing * static_cast<double>(buttons.size() > 0 ? buttons.size() - 1 : 0);

    const double columnLeft =
        content.left() + vocabulary_list_panel::kOrdinalWidth + vocabulary_list_panel::kRowSpacing;
    // With content from 0 to 600 and 200 of buttons, the column runs from 44 to 390 and is 346
    // wide.
    const double columnWidth =
        std::max(0.0, content.right() - buttonsWidth - vocabulary_list_panel::kRowSpacing - columnLeft);
    const double subtitleHeight = VocabularyPaint::lineHeight(vocabulary_list_panel::rowSubtitleFont());
    // Centres the word line, a gap of 6 and the subtitle as one block. A subtitle 14 high makes 40
    // in all, which starts 9 below the top of a 58-high row.
    const double lineTop = content.center().y() - (vocabulary_list_panel::kBadgeHeight + 6 + subtitleHeight) / 2;

    const auto badges = row.badges();
    double badgesWidth = 0;
    for (const auto& badge : badges) badgesWidth += 7 + vocabulary_list_panel::badgeWidth(badge);
    // Badges keep their full width and the word gives way. In a column of 200 with badges of 40
    // and 30, the gaps of 7 bring them to 84, so the word is elided beyond 116. A shorter word
    // takes just its own width, and the badges follow right after it.
    const double wordWidth = std::min(VocabularyPaint::textWidth(qt(row.word), vocabulary_list_panel::wordFont()),
                                      std::max(0.0, columnWidth - badgesWidth));
    VocabularyPaint::line(painter, QRectF(columnLeft, lineTop, wordWidth, vocabulary_list_panel::kBadgeHeight),
                          qt(row.word), vocabulary_list_panel::wordFont(), Theme::txPrimary());
    double x = columnLeft + wordWidth;
    for (const auto& badge : badges) {
        x += 7;
        const QColor tint = vocabulary_list_panel::tintColor(badge.tint);
        const QRectF capsule(x, lineTop, vocabulary_list_panel::badgeWidth(badge), vocabulary_list_panel::kBadgeHeight);
        VocabularyPaint::box(painter, capsule, vocabulary_list_panel::kBadgeHeight / 2,
                             VocabularyPaint::withOpacity(tint, 0.15));
        VocabularyPaint::line(painter, capsule, qt(badge.text), vocabulary_list_panel::badgeFont(), tint,
                              Qt::AlignCenter);
        x += capsule.width();
    }
    VocabularyPaint::line(
        painter, QRectF(columnLeft, lineTop + vocabulary_list_panel::kBadgeHeight + 6, columnWidth, subtitleHeight),
        qt(row.rowSubtitle()), vocabulary_list_panel::rowSubtitleFont(), Theme::txTertiary());

    // Left to right from the summed width, this reaches the same places that rowButtonRects finds
    // from the right.
    double buttonLeft = content.right() - buttonsWidth;
    for (const auto& button : buttons) {
        const double width = vocabulary_list_panel::buttonWidth(button);
        const QRectF box(buttonLeft, content.center().y() - vocabulary_list_panel::kButtonHeight / 2, width,
                         vocabulary_list_panel::kButtonHeight);
        const QColor tint = vocabulary_list_panel::tintColor(button.tint);
        VocabularyPaint::box(painter, box, 8, Theme::white(0.055));
        VocabularyPaint::symbol(painter, button.systemImage, QRectF(box.left() + 9, box.top(), 11.5, box.height()),
                                11.5, tint);
        // The title gets its measured width plus 1, slack that keeps it from being elided when it
        // fits exactly.
        VocabularyPaint::line(painter,
                              QRectF(box.left() + 9 + 11.5 + 5, box.top(), width - 9 - 11.5 - 5 - 9 + 1, box.height()),
                              qt(button.title), vocabulary_list_panel::buttonFont(), tint);
        buttonLeft += width + vocabulary_list_panel::kButtonSpacing;
    }

    // Drawn inside the row's last half point, so the next row, painted afterwards, does not
    // overlap it.
    painter.fillRect(QRectF(rect.left() + vocabulary_list_panel::kRowPaddingX, rect.bottom() - 0.5,
                            rect.width() - vocabulary_list_panel::kRowPaddingX, 0.5),
                     Theme::lineSoft());
}

}  // namespace lumenvale
