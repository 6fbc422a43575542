#include "App/History/Views/WordStats/HistoryWordStatsPanel.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>
#include <utility>

#include "App/Desktop/QtMainExecutor.hpp"
#include "App/Desktop/QtTimerService.hpp"
#include "App/Desktop/QtWorkspaceOpener.hpp"
#include "App/History/HistoryDetail.hpp"
#include "App/Views/ElidedLabel.hpp"
#include "App/Views/LoadingIndicator.hpp"
#include "App/Views/LucideIcon.hpp"
#include "App/Views/LucideIconImageCache.hpp"
#include "App/Views/OverlayScrollBar.hpp"
#include "App/Views/QtString.hpp"
#include "App/Views/SegmentedControl.hpp"
#include "App/Views/SymbolImages.hpp"
#include "App/Views/Theme.hpp"
#include "App/Words/QtAlertSound.hpp"
#include "App/Words/VocabularyPreferences.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Offload.hpp"
#include "Core/Runtime/SystemClock.hpp"
#include "Core/Runtime/TaskContext.hpp"
#include "Core/Runtime/ThreadPool.hpp"
#include "Core/Translation/LocalizedFormat.hpp"
#include "Platform/Audio/PulseAudioOutput.hpp"

namespace lumenvale {

namespace word_stats_panel_view {

using Model = HistoryWordStatsPanelModel;
using Entry = HistoryWordStats::VocabularyEntry;
using W = Theme::Weight;

QColor withOpacity(QColor color, double factor) {
    color.setAlphaF(static_cast<float>(color.alphaF() * factor));
    return color;
}

QColor inactiveTint() { return withOpacity(Theme::txSecondary(), 0.78); }

void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    painter.setFont(font);
    painter.setPen(color);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width() + 0.5);
    painter.drawText(rect, static_cast<int>(alignment) | Qt::TextSingleLine, shown);
}

double textWidth(const QFont& font, const QString& text) { return std::ceil(QFontMetricsF(font).horizontalAdvance(text)); }
double textHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

// A rounded tile: white 0.045 fill, white 0.06 border of 0.5 inside.
void drawTileBackground(QPainter& painter, const QRectF& rect, double radius, double borderOpacity = 0.06) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::white(0.045));
    painter.drawRoundedRect(rect, radius, radius);
    painter.setPen(QPen(Theme::white(borderOpacity), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
}

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A system symbol drawn at a fixed side.
class SymbolView final : public QWidget {
public:
    SymbolView(std::string symbol, double side, QColor color, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), side_(side), color_(std::move(color)) {
        setFixedSize(static_cast<int>(std::ceil(side)), static_cast<int>(std::ceil(side)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setSymbol(std::string symbol) {
        symbol_ = std::move(symbol);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolImages::draw(painter, symbol_, QRectF(0, 0, side_, side_), color_);
    }

private:
    std::string symbol_;
    double side_;
    QColor color_;
};

// The live, no-source and nothing-countable states.
class PlaceholderView final : public QWidget {
public:
    explicit PlaceholderView(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setSpacing(9);
        column->addStretch(1);
        symbol_ = new SymbolView("waveform", 20, Theme::txTertiary(), this);
        column->addWidget(symbol_, 0, Qt::AlignHCenter);
        title_ = plainLabel({}, Theme::font(13, W::semibold), Theme::txSecondary(), this);
        column->addWidget(title_, 0, Qt::AlignHCenter);
        subtitle_ = plainLabel({}, Theme::font(11.5, W::medium), Theme::txTertiary(), this);
        subtitle_->setWordWrap(true);
        subtitle_->setAlignment(Qt::AlignHCenter);
        subtitle_->setFixedWidth(190);
        column->addWidget(subtitle_, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    void show(const Model::Placeholder& placeholder) {
        symbol_->setSymbol(placeholder.systemImage);
        title_->setText(qt(placeholder.title));
        subtitle_->setText(qt(placeholder.subtitle));
        // Centred in the column, the label would get its one-line height: give it the wrapped one.
        subtitle_->setMinimumHeight(subtitle_->heightForWidth(190));
    }
    QLabel* title() const { return title_; }

private:
    SymbolView* symbol_;
    QLabel* title_;
    QLabel* subtitle_;
};

// The header column with its rule along the bottom edge.
class HeaderView final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Theme::line());
    }
};

// The clear button of the search field.
class ClearButton final : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(16, 16);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(qt(localized("清空搜索")));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolImages::draw(painter, "xmark.circle.fill", QRectF(2.25, 2.25, 11.5, 11.5), Theme::txTertiary());
    }
};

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
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    return font;
}
QFont countFont() { return Theme::font(12.5, W::semibold); }
QFont positionFont() { return Theme::font(14, W::semibold); }
QFont undoFont() { return Theme::font(10.5, W::bold); }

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
    layout.mastered = centred(right - (pending ? 54 : 24), pending ? 54 : 24, 22);
    right = layout.mastered.left() - 6;
    layout.favorite = centred(right - 22, 22, 22);
    right = layout.favorite.left() - 6;
    layout.dictionary = centred(right - 20, 20, 22);
    right = layout.dictionary.left() - 6;
    const int total = static_cast<int>(entry.occurrences.size());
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
    double wordWidth = textWidth(wordFont(), qt(model.displayToken(entry)));
    if (selected && entry.forms.size() >= 2) wordWidth += 3 + textWidth(badgeFont(), qt(Model::formsBadgeText(entry)));
    layout.word = centred(left, std::max(0.0, std::min(wordWidth, right - left)), 26);
    return layout;
}

}  // namespace word_stats_panel_view

namespace wspv = word_stats_panel_view;

// ---------------------------------------------------------------------------------------------------------------
// The list

HistoryVocabularyList::HistoryVocabularyList(HistoryWordStatsPanelModel& model,
                                             std::function<void(const HistoryWordStats::VocabularyEntry&)> play,
                                             std::function<void(const HistoryWordStats::VocabularyEntry&)> openDictionary,
                                             QWidget* parent)
    : QAbstractScrollArea(parent), model_(model), play_(std::move(play)), openDictionary_(std::move(openDictionary)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAttribute(Qt::WA_TranslucentBackground);
    verticalScrollBar()->setSingleStep(20);
    installOverlayScrollBar(*this);
}

void HistoryVocabularyList::refresh() {
    updateScrollRange();
    viewport()->update();
}

void HistoryVocabularyList::updateScrollRange() {
    const double content = rowCount() == 0 ? 0 : verticalPadding * 2 + rowCount() * rowHeight;
    const int viewportHeight = viewport()->height();
    verticalScrollBar()->setPageStep(viewportHeight);
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(content)) - viewportHeight));
}

void HistoryVocabularyList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void HistoryVocabularyList::scrollContentsBy(int, int) { viewport()->update(); }

double HistoryVocabularyList::rowsRight() const {
    // The scroll bar lies over the trailing padding rather than narrowing the rows, as an overlay indicator does:
    // a word is shortened only when the list itself is too narrow for it.
    return std::min(width() - horizontalPadding, static_cast<double>(viewport()->width()));
}

QRectF HistoryVocabularyList::rowRect(int index) const {
    return {horizontalPadding, verticalPadding + index * rowHeight - verticalScrollBar()->value(),
            rowsRight() - horizontalPadding, rowHeight};
}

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
    if (y < 0 || point.x() < horizontalPadding || point.x() > rowsRight()) {
        return {-1, Part::none};
    }
    const int index = static_cast<int>(y / rowHeight);
    if (index >= rowCount()) return {-1, Part::none};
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

AccessibleControl::Item HistoryVocabularyList::accessibleItem(int index) const {
    if (index < 0 || index >= rowCount()) return {};
    const auto& entry = *model_.filtered()[static_cast<std::size_t>(index)];
    const QRectF row = rowRect(index).translated(viewport()->geometry().topLeft());
    return {.name = qt(entry.lemma) + QStringLiteral("，") + qt(HistoryWordStatsPanelModel::countText(entry.count)),
            .role = QAccessible::ListItem,
            .rect = row.toAlignedRect(),
            .selected = model_.isSelected(HistoryWordStatsPanelModel::navigationKey(entry))};
}

std::vector<AccessibleControl::ItemButton> HistoryVocabularyList::accessibleItemButtons(int index) const {
    std::vector<ItemButton> buttons;
    if (index < 0 || index >= rowCount()) return buttons;
    const QPoint origin = viewport()->geometry().topLeft();
    for (const Part part : vocabularyRowActionParts) {
        const QRectF rect = partRect(index, part);
        if (!rect.isEmpty()) buttons.push_back({.name = qt(tooltip(index, part)), .rect = rect.translated(origin).toAlignedRect()});
    }
    return buttons;
}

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

std::string HistoryVocabularyList::tooltip(int index, Part part) const {
    if (index < 0 || index >= rowCount()) return {};
    const auto& entry = *model_.filtered()[static_cast<std::size_t>(index)];
    const std::string key = HistoryWordStatsPanelModel::navigationKey(entry);
    const bool selected = model_.isSelected(key);
    switch (part) {
        case Part::row:
        case Part::position: return localized(selected ? "已选中" : "选中并跳到出现词次");
        case Part::count:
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
            if (model_.pendingMasteredDeadline(entry.lemma)) return localized("撤销标记");
            return localized(model_.isMastered(entry) ? "已掌握" : "标记为已掌握");
        case Part::none: return {};
    }
    return {};
}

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

QRect HistoryVocabularyList::wordButtonGlobalRect(int index) const {
    const QRect local = partRect(index, Part::word).toAlignedRect();
    return QRect(viewport()->mapToGlobal(local.topLeft()), local.size());
}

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

void HistoryVocabularyList::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    if (!hoveredWord_.empty()) {
        model_.hoverLeft(hoveredWord_);
        hoveredWord_.clear();
    }
}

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
    paintedRows_ = 0;
    if (rowCount() == 0) {
        paintEmpty(painter);
        return;
    }
    const double top = verticalScrollBar()->value();
    const int first = std::max(0, static_cast<int>((top - verticalPadding) / rowHeight));
    const int last = std::min(rowCount() - 1, static_cast<int>((top + viewport()->height() - verticalPadding) / rowHeight));
    for (int index = first; index <= last; ++index) {
        paintRow(painter, index, rowRect(index));
        ++paintedRows_;
    }
}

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
        painter.setBrush(wspv::withOpacity(Theme::accent(), selected ? 0.1 : 0.08));
        painter.drawRoundedRect(row, 8, 8);
    }
    if (!selected) {
        painter.fillRect(QRectF(row.left() + 10, row.bottom() - 0.5, row.width() - 24, 0.5), Theme::lineSoft());
    }

    // The word, and the number of its forms while selected.
    const QString token = qt(model_.displayToken(entry));
    const QFont word = wspv::wordFont();
    QRectF wordRect = layout.word;
    QString badge;
    double badgeWidth = 0;
    if (selected && entry.forms.size() >= 2) {
        badge = qt(HistoryWordStatsPanelModel::formsBadgeText(entry));
        badgeWidth = wspv::textWidth(wspv::badgeFont(), badge);
        wordRect.setWidth(std::max(0.0, wordRect.width() - badgeWidth - 3));
    }
    wspv::drawText(painter, wordRect, token, word, selected ? Theme::accentHi() : Theme::txPrimary());
    if (!badge.isEmpty()) {
        const double x = wordRect.left() + std::min(wordRect.width(), wspv::textWidth(word, token)) + 3;
        wspv::drawText(painter, QRectF(x, wordRect.top(), badgeWidth, wordRect.height()), badge, wspv::badgeFont(),
                       Theme::txSecondary());
    }

    // The count, or the steps through the occurrences.
    if (layout.navigation) {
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

    LucideIconImageCache& icons = LucideIconImageCache::shared();
    const auto iconSquare = [](const QRectF& frame) {
        return QRectF(frame.center().x() - 6.5, frame.center().y() - 6.5, 13, 13);
    };
    LucideIcon::draw(painter, LucideIconKind::externalLink, iconSquare(layout.dictionary), tint, icons);

    painter.setPen(Qt::NoPen);
    if (favorite) {
        painter.setBrush(Theme::accentSoft());
        painter.drawRoundedRect(layout.favorite, 6, 6);
    }
    LucideIcon::draw(painter, favorite ? LucideIconKind::starFill : LucideIconKind::star, iconSquare(layout.favorite),
                     favorite ? Theme::accentHi() : tint, icons);

    if (pending) {
        const QRectF label(layout.mastered.center().x() - 25, layout.mastered.top(), 50, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wspv::withOpacity(Theme::accentSoft(), 0.9));
        painter.drawRoundedRect(label, 6, 6);
        const std::string text =
            localizedFormat(localized("撤销 %lld"), {model_.pendingMasteredRemaining(entry.lemma)});
        wspv::drawText(painter, label, qt(text), wspv::undoFont(), Theme::accentHi(), Qt::AlignCenter);
    } else {
        const QRectF label(layout.mastered.center().x() - 11, layout.mastered.top(), 22, 22);
        if (mastered) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::accentSoft());
            painter.drawRoundedRect(label, 6, 6);
        }
        SymbolImages::draw(painter, mastered ? "checkmark.circle.fill" : "checkmark.circle", iconSquare(label),
                           mastered ? Theme::accentHi() : tint);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Overview tiles

HistoryWordStatsOverview::HistoryWordStatsOverview(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

HistoryWordStatsOverview::Content HistoryWordStatsOverview::content(const HistoryWordStats& stats,
                                                                    const HistoryWordStatsPanelModel& model) {
    using M = HistoryWordStatsPanelModel;
    const auto rate = M::speechRate(stats);
    const auto hits = model.hitSummary();
    return {
        .tokens = {localized("总词次"), std::to_string(stats.tokenCount), localized("未过滤 token")},
        .unique = {localized("唯一词"), std::to_string(model.pending().size()), localized("已排除已掌握")},
        .rate = {localized("语速"), M::speechRateText(rate), M::speechRateBandText(rate)},
        .sentences = {localized("句子"), std::to_string(stats.sentenceCount),
                      M::averageTokensText(stats.averageTokensPerSentence)},
        .hitTitle = model.hitTitle(),
        .hitCount = hits.hitCount,
        .totalCount = hits.totalCount,
    };
}

void HistoryWordStatsOverview::setContent(Content content) {
    content_ = std::move(content);
    updateGeometry();
    update();
}

double HistoryWordStatsOverview::barFillWidth(double width, double ratio) {
    return ratio > 0 ? std::max(width * ratio, 5.0) : 0.0;
}

double HistoryWordStatsOverview::progressTileHeight() const {
    const QFontMetricsF title(Theme::font(10.5, wspv::W::medium));
    const QFontMetricsF detail(Theme::font(10, wspv::W::semibold));
    const QFontMetricsF percent(Theme::font(17, wspv::W::semibold));
    const double lift = std::max(0.0, percent.ascent() - title.ascent());
    const double top = std::max(lift + title.height() + 3 + detail.height(), lift + title.ascent() - percent.ascent() + percent.height());
    return std::max(58.0, std::ceil(9 + top + 7 + 5 + 9));
}

QSize HistoryWordStatsOverview::sizeHint() const {
    const double first = std::max(tileHeight(content_.tokens), tileHeight(content_.unique));
    const double second = std::max(tileHeight(content_.rate), tileHeight(content_.sentences));
    return {200, static_cast<int>(std::ceil(first + 12 + second + 12 + progressTileHeight()))};
}

void HistoryWordStatsOverview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = this->width();
    const double tileWidth = (width - 8) / 2;
    const QFont titleFont = Theme::font(10.5, wspv::W::medium);
    const QFont valueFont = Theme::font(16, wspv::W::semibold);
    const QFont captionFont = Theme::font(9.5, wspv::W::semibold);

    const auto drawTile = [&](const Tile& tile, double x, double rowTop, double rowHeight) {
        const double height = tileHeight(tile);
        const QRectF frame(x, rowTop + (rowHeight - height) / 2, tileWidth, height);
        wspv::drawTileBackground(painter, frame, 8);
        const double stack = wspv::textHeight(titleFont) + 4 + wspv::textHeight(valueFont) +
                             (tile.caption ? 4 + wspv::textHeight(captionFont) : 0);
        double y = frame.top() + (height - stack) / 2;
        const double inner = frame.width() - 18;
        wspv::drawText(painter, QRectF(frame.left() + 9, y, inner, wspv::textHeight(titleFont)), qt(tile.title),
                       titleFont, Theme::txTertiary());
        y += wspv::textHeight(titleFont) + 4;
        wspv::drawText(painter, QRectF(frame.left() + 9, y, inner, wspv::textHeight(valueFont)), qt(tile.value),
                       valueFont, Theme::txPrimary());
        y += wspv::textHeight(valueFont) + 4;
        if (tile.caption) {
            wspv::drawText(painter, QRectF(frame.left() + 9, y, inner, wspv::textHeight(captionFont)),
                           qt(*tile.caption), captionFont, Theme::txTertiary());
        }
    };
    double y = 0;
    const double first = std::max(tileHeight(content_.tokens), tileHeight(content_.unique));
    drawTile(content_.tokens, 0, y, first);
    drawTile(content_.unique, tileWidth + 8, y, first);
    y += first + 12;
    const double second = std::max(tileHeight(content_.rate), tileHeight(content_.sentences));
    drawTile(content_.rate, 0, y, second);
    drawTile(content_.sentences, tileWidth + 8, y, second);
    y += second + 12;

    // The library tile: title and detail, the percent at the right, the bar below.
    const QRectF frame(0, y, width, progressTileHeight());
    wspv::drawTileBackground(painter, frame, 8);
    const double ratio = HistoryWordStatsPanelModel::hitRatio(content_.hitCount, content_.totalCount);
    const QFont detailFont = Theme::font(10, wspv::W::semibold);
    const QFont percentFont = Theme::font(17, wspv::W::semibold);
    const QFontMetricsF title(titleFont);
    const QFontMetricsF percent(percentFont);
    const double lift = std::max(0.0, percent.ascent() - title.ascent());
    const double top = frame.top() + 9;
    const QString percentText = qt(HistoryWordStatsPanelModel::percentText(ratio));
    const double percentWidth = wspv::textWidth(percentFont, percentText);
    const double inner = frame.width() - 18;
    const double leftWidth = std::max(0.0, inner - percentWidth - 8);
    wspv::drawText(painter, QRectF(9, top + lift, leftWidth, title.height()), qt(content_.hitTitle), titleFont,
                   Theme::txTertiary());
    wspv::drawText(painter, QRectF(9, top + lift + title.height() + 3, leftWidth, wspv::textHeight(detailFont)),
                   qt(HistoryWordStatsPanelModel::hitDetailText(content_.hitCount, content_.totalCount)), detailFont,
                   Theme::txSecondary());
    wspv::drawText(painter,
                   QRectF(9 + inner - percentWidth, top + lift + title.ascent() - percent.ascent(), percentWidth,
                          percent.height()),
                   percentText, percentFont, Theme::txPrimary(), Qt::AlignRight | Qt::AlignVCenter);
    const QRectF bar(9, frame.bottom() - 9 - 5, inner, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::white(0.065));
    painter.drawRoundedRect(bar, 2.5, 2.5);
    if (const double fill = barFillWidth(bar.width(), ratio); fill > 0) {
        painter.setBrush(Theme::accentHi());
        painter.drawRoundedRect(QRectF(bar.left(), bar.top(), fill, 5), 2.5, 2.5);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Search field

HistoryVocabularySearchField::HistoryVocabularySearchField(HistoryWordStatsPanelModel& model, Executor& mainExecutor,
                                                           QWidget* parent)
    : QWidget(parent), model_(model), mainExecutor_(mainExecutor) {
    setFixedHeight(height);
    setCursor(Qt::IBeamCursor);
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(7);
    auto* icon = new wspv::SymbolView("magnifyingglass", 11.5, Theme::txTertiary(), this);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    const QFont font = Theme::font(12, wspv::W::medium);
    auto* placeholder = new ElidedLabel(this);
    placeholder->setFont(font);
    QPalette placeholderPalette = placeholder->palette();
    placeholderPalette.setColor(QPalette::WindowText, Theme::txTertiary());
    placeholder->setPalette(placeholderPalette);
    placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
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
    QObject::connect(edit_, &QLineEdit::textEdited, this,
                     [this](const QString& text) { model_.setVocabularySearch(text.toStdString()); });
    auto* clear = new wspv::ClearButton(this);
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
        if (alive.expired() || edit == nullptr) return;
        edit->setFocus(reason);
    });
}

void HistoryVocabularySearchField::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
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
        leavingBackward_ = static_cast<QFocusEvent*>(event)->reason() == Qt::BacktabFocusReason;
        model_.vocabularySearchFocusLost();
    } else if (watched == edit_ && event->type() == QEvent::MouseButtonPress) {
        beginEditing();
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryVocabularySearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    wspv::drawTileBackground(painter, QRectF(rect()), 7, 0.065);
}

// ---------------------------------------------------------------------------------------------------------------
// Forms popover

HistoryWordFormsPopover::HistoryWordFormsPopover(const HistoryWordStats::VocabularyEntry& entry, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    for (std::size_t i = 0; i < entry.forms.size() && i < HistoryWordStatsPanelModel::popoverFormLimit; ++i) {
        forms_.emplace_back(entry.forms[i].token, entry.forms[i].count);
    }
    more_ = HistoryWordStatsPanelModel::popoverMoreText(entry);
    const QFont heading = Theme::font(11, wspv::W::semibold);
    double height = 10 + wspv::textHeight(heading) + 7 + 1 + 28.0 * static_cast<double>(forms_.size());
    if (more_) height += 4 + wspv::textHeight(Theme::font(11, wspv::W::semibold)) + 8;
    setFixedSize(popoverWidth, static_cast<int>(std::ceil(height)));
}

void HistoryWordFormsPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Theme::bgElevated());
    const QFont heading = Theme::font(11, wspv::W::semibold);
    double y = 10;
    wspv::drawText(painter, QRectF(12, y, popoverWidth - 24, wspv::textHeight(heading)), qt(localized("词形变化")), heading,
                   Theme::txSecondary());
    y += wspv::textHeight(heading) + 7;
    painter.fillRect(QRectF(0, y, popoverWidth, 1), Theme::line());
    y += 1;
    const QFont token = Theme::font(12, wspv::W::medium);
    const QFont count = Theme::font(12, wspv::W::semibold);
    for (const auto& [form, occurrences] : forms_) {
        const QString number = QString::number(occurrences);
        const double numberWidth = wspv::textWidth(count, number);
        wspv::drawText(painter, QRectF(popoverWidth - 12 - numberWidth, y, numberWidth, 28), number, count, Theme::accentHi(),
                       Qt::AlignRight | Qt::AlignVCenter);
        wspv::drawText(painter, QRectF(12, y, std::max(0.0, popoverWidth - 24 - numberWidth - 8), 28), qt(form), token,
                       Theme::txPrimary());
        y += 28;
    }
    if (more_) {
        y += 4;
        wspv::drawText(painter, QRectF(12, y, popoverWidth - 24, wspv::textHeight(heading)), qt(*more_), heading,
                       Theme::txTertiary());
    }
    painter.setPen(QPen(Theme::line(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---------------------------------------------------------------------------------------------------------------
// The panel

HistoryWordStatsPanel::Environment HistoryWordStatsPanel::Environment::standard() {
    // Process-lived, like the store it writes: a mark commits although its panel has gone.
    static auto* committer = new HistoryMasteredMarkCommitter(QtTimerService::shared(), VocabularyStore::shared());
    return {
        .mainExecutor = QtMainExecutor::shared(),
        .timers = QtTimerService::shared(),
        .clock = SystemClock::shared(),
        .store = VocabularyStore::shared(),
        .preferences = VocabularyPreferences::shared(),
        .committer = *committer,
        .pronunciation = {.mainExecutor = QtMainExecutor::shared(),
                          .worker = ThreadPool::shared(),
                          .fetcher = HistoryPronunciationAudioPlayer::sharedFetcher(),
                          .makeOutput = PulseAudioOutput::factory(),
                          .alert = QtAlertSound::shared()},
        .opener = QtWorkspaceOpener::shared(),
    };
}

HistoryWordStatsPanel::HistoryWordStatsPanel(Environment environment, Arguments arguments, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      model_({.timers = environment.timers,
              .clock = environment.clock,
              .store = environment.store,
              .preferences = environment.preferences,
              .committer = environment.committer},
             std::move(arguments)),
      pronunciationAudio_(environment.pronunciation) {
    setAttribute(Qt::WA_TranslucentBackground);
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    placeholder_ = new wspv::PlaceholderView(this);
    loading_ = new LoadingIndicator(qt(localized("正在统计…")), 12.5, this);
    stats_ = new QWidget(this);
    auto* column = new QVBoxLayout(stats_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new wspv::HeaderView(stats_);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(14, 12, 14, 12);
    headerColumn->setSpacing(0);
    overview_ = new HistoryWordStatsOverview(header);
    headerColumn->addWidget(overview_);
    headerColumn->addSpacing(12);
    filter_ = new SegmentedControl({}, model_.filterSelection(), true, [this](int index) { model_.selectFilter(index); },
                                   header);
    Accessibility::name(filter_, qt(localized("词汇筛选")));
    headerColumn->addWidget(filter_);
    headerColumn->addSpacing(10);
    search_ = new HistoryVocabularySearchField(model_, environment_.mainExecutor, header);
    headerColumn->addWidget(search_);
    column->addWidget(header);
    list_ = new HistoryVocabularyList(
        model_, [this](const HistoryWordStats::VocabularyEntry& entry) { play(entry); },
        [this](const HistoryWordStats::VocabularyEntry& entry) { openDictionary(entry); }, stats_);
    Accessibility::name(list_, qt(localized("词汇列表")));
    column->addWidget(list_, 1);
    QObject::connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followPopover(); });

    stack_->addWidget(placeholder_);
    stack_->addWidget(loading_);
    stack_->addWidget(stats_);

    subscriptions_.push_back(model_.changed.connect([this] { scheduleRefresh(); }));
    subscriptions_.push_back(model_.ticked.connect([this] { refreshCountdowns(); }));
    refresh();
}

HistoryWordStatsPanel::~HistoryWordStatsPanel() {
    dictionaryTask_.cancel();
    qApp->removeEventFilter(this);
    delete popover_.data();
}

void HistoryWordStatsPanel::setArguments(Arguments arguments) { model_.setInputs(std::move(arguments)); }

QWidget* HistoryWordStatsPanel::formsPopover() const { return popover_.data(); }

void HistoryWordStatsPanel::scheduleRefresh() {
    // The store announces before it stores: draw once it has, on the next turn.
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        refreshQueued_ = false;
        refresh();
    }, Qt::QueuedConnection);
}

void HistoryWordStatsPanel::refresh() {
    const auto state = model_.displayState();
    if (const auto placeholder = model_.placeholder()) {
        static_cast<wspv::PlaceholderView*>(placeholder_)->show(*placeholder);
        stack_->setCurrentWidget(placeholder_);
    } else if (state == HistoryWordStatsPanelModel::DisplayState::loading) {
        stack_->setCurrentWidget(loading_);
    } else {
        stack_->setCurrentWidget(stats_);
        overview_->setContent(HistoryWordStatsOverview::content(*model_.inputs().stats, model_));
        QStringList items;
        for (const auto& item : model_.filterItems()) items << qt(item);
        filter_->setItems(items);
        filter_->setSelection(model_.filterSelection());
        search_->refresh();
        list_->refresh();
    }
    followPopover();
}

void HistoryWordStatsPanel::refreshCountdowns() {
    if (stack_->currentWidget() == stats_) list_->viewport()->update();
}

void HistoryWordStatsPanel::followPopover() {
    int index = -1;
    if (stack_->currentWidget() == stats_ && isVisible()) {
        const auto& filtered = model_.filtered();
        for (std::size_t i = 0; i < filtered.size(); ++i) {
            if (model_.showsFormsPopover(*filtered[i])) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    if (index < 0) {
        if (popover_ != nullptr) {
            qApp->removeEventFilter(this);
            delete popover_.data();
            popoverKey_.clear();
        }
        return;
    }
    const auto& entry = *model_.filtered()[static_cast<std::size_t>(index)];
    const std::string key = HistoryWordStatsPanelModel::navigationKey(entry);
    if (popover_ == nullptr || popoverKey_ != key) {
        delete popover_.data();
        popover_ = new HistoryWordFormsPopover(entry, this);
        popoverKey_ = key;
        qApp->installEventFilter(this);
    }
    const QRect word = list_->wordButtonGlobalRect(index);
    popover_->move(word.center().x() - HistoryWordFormsPopover::popoverWidth / 2, word.bottom() + 4);
    popover_->show();
}

bool HistoryWordStatsPanel::eventFilter(QObject* watched, QEvent* event) {
    // A click anywhere closes the popover and forgets the hovered word, as a transient popover does.
    if (event->type() == QEvent::MouseButtonPress && popover_ != nullptr && !popoverKey_.empty()) {
        const std::string key = popoverKey_;
        model_.hoverLeft(key);
    }
    return QWidget::eventFilter(watched, event);
}

void HistoryWordStatsPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.08f));
}

void HistoryWordStatsPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.setShown(true);
    if (pollProgress_) progressTimer_.start();
}

void HistoryWordStatsPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    model_.setShown(false);
    progressTimer_.stop();
    // Closing the inspector (not minimising the window) discards the panel's own state.
    if (!event->spontaneous()) {
        model_.discardOwnState();
        search_->textField()->clear();
    }
    followPopover();
}

void HistoryWordStatsPanel::play(const HistoryWordStats::VocabularyEntry& entry) {
    // The source is read at the press.
    pronunciationAudio_.play(environment_.preferences.pronunciationSource().get(), model_.displayToken(entry));
}

void HistoryWordStatsPanel::openDictionary(const HistoryWordStats::VocabularyEntry& entry) {
    // The first address built loads the parser's libraries from disk: on the worker, never here.
    dictionaryTask_.cancel();
    dictionaryTask_ = spawn(environment_.mainExecutor,
                            [this, build = model_.dictionaryURLBuilder(entry),
                             &worker = environment_.pronunciation.worker]() -> Task<void> {
                                const auto address = co_await offload(worker, build);
                                if (isCancelled() || !address) co_return;
                                environment_.opener.openURL(*address);
                            });
}

// ---------------------------------------------------------------------------------------------------------------
// The history detail's panel

HistoryWordStatsPanel::Arguments HistoryWordStatsPanel::arguments(HistoryDetail& detail,
                                                                  std::shared_ptr<const HistoryWordStats> stats) {
    HistoryWordStatsInspectorModel& model = detail.wordStats();
    const bool live = detail.row().live;
    const bool hasSourceText = !detail.transcriptPayload().sourceText.empty();
    return {
        .stats = std::move(stats),
        .isLoading = !live && hasSourceText && !model.wordStats(),
        .isLive = live,
        .hasSourceText = hasSourceText,
        .transcriptionProgress = detail.transcriptionProgressLine(),
        .activeNavigationKey = model.activeWordJumpKey(),
        .activeNavigationCursor = model.activeNavigationCursor(),
        .onVocabularyNavigate =
            [&model](const HistoryWordStats::VocabularyEntry& entry, HistoryWordStatsNavigationDirection direction) {
                model.focusOccurrence(HistoryWordStatsInspectorModel::vocabularyKey(entry), entry.occurrences,
                                      direction);
            },
        .onVocabularyClear =
            [&model](const HistoryWordStats::VocabularyEntry& entry) {
                model.clearOccurrenceFocus(HistoryWordStatsInspectorModel::vocabularyKey(entry));
            },
    };
}

HistoryWordStatsPanel* HistoryWordStatsPanel::forDetail(HistoryDetail& detail, Environment environment,
                                                        QWidget* parent) {
    // The statistics are copied once per build, not at every change of the pane.
    struct Shared {
        std::uint64_t version = 0;
        std::shared_ptr<const HistoryWordStats> stats;
    };
    auto shared = std::make_shared<Shared>();
    const auto current = [&detail, shared] {
        HistoryWordStatsInspectorModel& model = detail.wordStats();
        if (model.wordStatsVersion() != shared->version || (!shared->stats && model.wordStats())) {
            shared->version = model.wordStatsVersion();
            shared->stats = model.wordStats() ? std::make_shared<const HistoryWordStats>(*model.wordStats()) : nullptr;
        }
        return arguments(detail, shared->stats);
    };
    auto* panel = new HistoryWordStatsPanel(environment, current(), parent);
    const auto refresh = [panel, current] { panel->setArguments(current()); };
    panel->subscriptions_.push_back(detail.changed.connect(refresh));
    panel->subscriptions_.push_back(detail.wordStats().changed.connect(refresh));
    // A transcription's figures change without the pane changing: read again while the panel shows.
    panel->pollProgress_ = [panel, &detail] {
        if (detail.transcriptionProgressLine() != panel->currentArguments().transcriptionProgress) {
            auto arguments = panel->currentArguments();
            arguments.transcriptionProgress = detail.transcriptionProgressLine();
            panel->setArguments(std::move(arguments));
        }
    };
    panel->progressTimer_.setInterval(500);
    QObject::connect(&panel->progressTimer_, &QTimer::timeout, panel, [panel] { panel->pollProgress_(); });
    if (panel->isVisible()) panel->progressTimer_.start();
    return panel;
}

}  // namespace lumenvale
