#pragma once
#include <QAbstractScrollArea>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "App/History/WordStats/HistoryWordStats.hpp"
#include "App/History/WordStats/HistoryWordStatsPanelModel.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"

class QPainter;

namespace lumenvale {

// The scrolling vocabulary list: draws only the rows in view and answers clicks, hovers and tooltips by the parts
// of the row under the pointer. With nothing to list it shows the empty result. A screen reader finds each word as a
// list item whose press selects it, with the row's buttons as its children. The keys reach them too: Up and Down go
// from word to word, Tab and Right through the word's buttons (Tab past the last leaves the list), Shift+Tab and
// Left back, Space and Return press what they reached.
class HistoryVocabularyList final : public QAbstractScrollArea, public AccessibleControl {
public:
    enum class Part { none, row, word, count, previous, position, next, dictionary, favorite, mastered };

    HistoryVocabularyList(HistoryWordStatsPanelModel& model,
                          std::function<void(const HistoryWordStats::VocabularyEntry&)> play,
                          std::function<void(const HistoryWordStats::VocabularyEntry&)> openDictionary,
                          QWidget* parent);

    static constexpr double rowHeight = 62;
    static constexpr double horizontalPadding = 14;
    static constexpr double verticalPadding = 6;

    // Re-reads the model's filtered list.
    void refresh();
    int rowCount() const { return static_cast<int>(model_.filtered().size()); }
    // The rows the last paint drew.
    int paintedRowCount() const { return paintedRows_; }
    // In viewport coordinates.
    QRectF rowRect(int index) const;
    // Where the rows end: the list's width less its padding, the scroll bar lying over that padding.
    double rowsRight() const;
    QRectF partRect(int index, Part part) const;
    std::pair<int, Part> hit(QPointF viewportPoint) const;
    // The tooltip of a part of a row.
    std::string tooltip(int index, Part part) const;
    // Presses the part, as a click on it does.
    void press(int index, Part part);
    // The word button's rectangle in global coordinates (the popover hangs from its bottom edge).
    QRect wordButtonGlobalRect(int index) const;

    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
    int accessibleItemCount() const override { return rowCount(); }
    Item accessibleItem(int index) const override;
    void pressAccessibleItem(int index) override { press(index, Part::row); }
    std::vector<ItemButton> accessibleItemButtons(int index) const override;
    void pressAccessibleItemButton(int index, int button) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void updateScrollRange();
    void hoverAt(QPointF point);
    void paintRow(QPainter& painter, int index, const QRectF& rect);
    // The word in `wordRect`, and the number of its forms while selected.
    void paintRowWord(QPainter& painter, const HistoryWordStats::VocabularyEntry& entry, QRectF wordRect,
                      bool selected);
    // The mastered mark in `frame`, or the undo while a mastered mark waits to be committed.
    void paintRowMastered(QPainter& painter, const HistoryWordStats::VocabularyEntry& entry, const QRectF& frame,
                          bool pending, bool mastered);
    void paintEmpty(QPainter& painter);
    // Moves the keys to a row and one of its buttons (-1: the row), scrolls it into view and tells a screen reader.
    void moveKeys(int row, int button);
    // The rectangle the keys stand on, in viewport coordinates.
    QRectF keyboardRect() const;
    // The name of the button the keys stand on; empty on a row.
    QString keyboardButtonName() const;

    HistoryWordStatsPanelModel& model_;
    std::function<void(const HistoryWordStats::VocabularyEntry&)> play_;
    std::function<void(const HistoryWordStats::VocabularyEntry&)> openDictionary_;
    int paintedRows_ = 0;
    std::string hoveredWord_;  // the key of the word button under the pointer
    // Where the keys stand: a row, and one of its buttons (accessibleItemButtons), -1 for the row itself.
    int keyRow_ = 0;
    int keyButton_ = -1;
    std::string keyWord_;  // the navigation key of the word under the keys
    // The focused button's name as last told, so a press that renames it (收藏单词 turning into 取消收藏) is said.
    QString toldButtonName_;
};

}  // namespace lumenvale
