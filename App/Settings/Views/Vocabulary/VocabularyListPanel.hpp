#pragma once
#include <QWidget>
#include <optional>
#include <vector>

#include "App/Settings/Vocabulary/VocabularyWordEntry.hpp"
#include "App/Settings/Vocabulary/VocabularyWordRow.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"

class QLineEdit;

namespace lumenvale {

class PaintedAreaButton;

class VocabularyPane;

// The vocabulary pane's word list: the header (title, description, count pill, search box), a divider, then the
// rows or the empty state. The list scrolls with the pane, so the panel is as tall as all its rows; row values are
// computed only for the rows a paint or a click reaches. A screen reader finds each word as a list item with its
// row's buttons as its children.
class VocabularyListPanel final : public QWidget, public AccessibleControl {
public:
    explicit VocabularyListPanel(VocabularyPane& pane, QWidget* parent = nullptr);

    // Takes the pane's current texts and its filtered entries.
    void refresh(std::vector<VocabularyWordEntry> entries);

    const std::vector<VocabularyWordEntry>& entries() const { return entries_; }
    QLineEdit* searchField() const { return searchField_; }
    bool showsClearButton() const { return showsClear_; }
    QRectF clearButtonRect() const;
    // The control over the painted clear button ("清空搜索"), shown with it.
    PaintedAreaButton* clearButton() const { return clearButton_; }
    QRectF rowRect(std::size_t index) const;
    // The row's buttons, left to right, in this widget's coordinates.
    std::vector<QRectF> rowButtonRects(std::size_t index) const;
    // The rows a paint of `area` builds.
    std::pair<std::size_t, std::size_t> rowsIn(const QRectF& area) const;
    // Rows built by paints so far (the benchmark and tests check that only the part in view is built).
    std::size_t rowsBuilt() const { return rowsBuilt_; }

    static constexpr double rowHeight = 58;

    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
    int accessibleItemCount() const override { return static_cast<int>(entries_.size()); }
    Item accessibleItem(int index) const override;
    std::vector<ItemButton> accessibleItemButtons(int index) const override;
    void pressAccessibleItemButton(int index, int button) override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Hit {
        std::size_t row = 0;
        std::size_t button = 0;
        bool operator==(const Hit&) const = default;
    };
    std::optional<Hit> hitAt(QPointF point) const;
    double headerHeight() const;
    double emptyStateHeight() const;
    double titleBlockHeight() const;
    QRectF searchBoxRect() const;
    void paintHeader(QPainter& painter);
    void paintEmptyState(QPainter& painter, double top);
    void paintRow(QPainter& painter, const VocabularyWordRow& row, const QRectF& rect);

    VocabularyPane& pane_;
    QLineEdit* searchField_;
    PaintedAreaButton* clearButton_;
    std::vector<VocabularyWordEntry> entries_;
    QString title_;
    QString subtitle_;
    QString countText_;
    QString emptySymbolName_;
    QString emptyHeading_;
    QString emptySubtitle_;
    bool showsClear_ = false;
    std::optional<Hit> pressed_;
    std::size_t rowsBuilt_ = 0;
};

}  // namespace lumenvale
