#pragma once
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;

namespace lumenvale {

class SidebarHistoryShortcut;
class SidebarRow;

// The settings window's left column, 200 px wide: an empty 52 px band under the window buttons, the sections under
// their group headings in a list that scrolls when the window is too low, and the history shortcut fixed at the foot.
class SettingsSidebar final : public QWidget {
public:
    SettingsSidebar(const std::string& activeSectionID, std::function<void(const std::string& id)> select,
                    std::function<void()> openHistory, QWidget* parent = nullptr);

    void setActiveSectionID(const std::string& id);

    // In the order shown.
    const std::vector<SidebarRow*>& rows() const { return rows_; }
    const std::vector<QLabel*>& headings() const { return headings_; }
    SidebarHistoryShortcut* historyShortcut() const { return history_; }
    QScrollArea* list() const { return list_; }
    QWidget* topBand() const { return band_; }

    static constexpr int fixedWidth = 200;
    static constexpr int bandHeight = 52;
    static constexpr int groupSpacing = 14;
    static constexpr int listPadding = 8;
    static constexpr int rowSpacing = 4;

protected:
    // Up and Down on a section move to the one above or below and open it: the sections are one Tab stop.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* band_;
    QScrollArea* list_;
    SidebarHistoryShortcut* history_;
    std::vector<SidebarRow*> rows_;
    std::vector<QLabel*> headings_;
};

}  // namespace lumenvale
