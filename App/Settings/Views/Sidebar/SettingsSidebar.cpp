/*
 * Lays out the settings sections as headed groups of rows in a scrolling list, with an empty band
 * above and the history shortcut below. A click on a row only reports the section's id through the
 * select callback; the active mark is moved by setActiveSectionID, which the owner calls. The rows
 * of all groups are also kept in one flat list in display order, and the event filter on their
 * buttons walks it for the Up and Down keys.
 */
#include "App/Settings/Views/Sidebar/SettingsSidebar.hpp"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "App/Settings/SettingsSectionSelection.hpp"
#include "App/Settings/Views/Sidebar/SidebarHistoryShortcut.hpp"
#include "App/Settings/Views/Sidebar/SidebarRow.hpp"
#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/Look/Theme.hpp"
#include "App/Views/QtString.hpp"

namespace lumenvale {

namespace {

// The half-point line above the history shortcut.
class SidebarHairline final : public QWidget {
public:
    SidebarHairline() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Widget heights are whole numbers, so the widget is 1 high and only its upper half is
        // filled: one device pixel on a screen scaled by two.
        painter.fillRect(QRectF(0, 0, width(), 0.5), Theme::white(0.08));
    }
};

}  // namespace

SettingsSidebar::SettingsSidebar(const std::string& activeSectionID, std::function<void(const std::string& id)> select,
                                 std::function<void()> openHistory, QWidget* parent)
    : QWidget(parent), band_(new QWidget), list_(new QScrollArea), history_(new SidebarHistoryShortcut(std::move(openHistory))) {
    setFixedWidth(fixedWidth);
    band_->setFixedHeight(bandHeight);

    auto* content = new QWidget;
    auto* groups = new QVBoxLayout(content);
    groups->setContentsMargins(0, listPadding, 0, listPadding);
    groups->setSpacing(groupSpacing);
    for (const auto& group : SettingsSectionSelection::sidebarGroups()) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(rowSpacing);
        auto* heading = new QLabel(qt(group.name));
        heading->setFont(Theme::font(10, Theme::Weight::bold));
        QPalette palette = heading->palette();
        palette.setColor(QPalette::WindowText, Theme::txTertiary());
        heading->setPalette(palette);
        heading->setContentsMargins(24, 6, 24, 0);
        headings_.push_back(heading);
        stack->addWidget(heading);
        for (const SettingsSection* section : group.sections) {
            // The callback and the id are captured by value because the row keeps them after the
            // constructor's parameters are gone.
            auto* row = new SidebarRow(*section, section->id == activeSectionID, [select, id = section->id] {
                if (select) select(id);
            });
            row->label()->installEventFilter(this);
            rows_.push_back(row);
            stack->addWidget(row);
        }
        groups->addLayout(stack);
    }
    // Takes the spare height when the list is taller than its rows, so the groups stay together at
    // the top.
    groups->addStretch(1);

    list_->setWidget(content);
    list_->setWidgetResizable(true);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setFrameShape(QFrame::NoFrame);
    installOverlayScrollBar(*list_);
    list_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    list_->viewport()->setAutoFillBackground(false);
    // Must come after setWidget, which turns the automatic background of its widget on.
    content->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(band_);
    column->addWidget(list_, 1);
    column->addWidget(new SidebarHairline);
    column->addWidget(history_);
}

void SettingsSidebar::setActiveSectionID(const std::string& id) {
    // Each row is told, so the old mark is cleared in the same pass; an id that matches no row
    // leaves none active.
    for (SidebarRow* row : rows_) row->setActive(row->section().id == id);
}

bool SettingsSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const int step = key.key() == Qt::Key_Down ? 1 : key.key() == Qt::Key_Up ? -1 : 0;
    if (step == 0 || key.modifiers() != Qt::NoModifier) return QWidget::eventFilter(watched, event);
    const auto at = std::find_if(rows_.begin(), rows_.end(), [&](SidebarRow* row) { return row->label() == watched; });
    if (at == rows_.end()) return false;
    // Signed, so that Up on the first row gives -1 and not a huge index. Either end swallows the
    // key without wrapping round, and a step from the last row of one group lands on the first of
    // the next.
    const auto index = static_cast<std::ptrdiff_t>(at - rows_.begin()) + step;
    if (index < 0 || index >= static_cast<std::ptrdiff_t>(rows_.size())) return true;
    QAbstractButton* next = rows_[static_cast<std::size_t>(index)]->label();
    // An arrow key selects as well as moves: the click runs the select callback first, then the
    // focus follows, with the reason Tab would give.
    next->click();
    next->setFocus(Qt::TabFocusReason);
    return true;
}

}  // namespace lumenvale
