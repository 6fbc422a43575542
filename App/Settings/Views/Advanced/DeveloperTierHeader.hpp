#pragma once
#include <QAbstractButton>

class QLabel;

namespace lumenvale {

class SettingsSymbol;

// The plain header that folds the advanced pane's developer tier: a chevron (right while folded, down while open),
// the title and one explaining line, over the full width; the whole rectangle takes the click.
class DeveloperTierHeader final : public QAbstractButton {
public:
    explicit DeveloperTierHeader(QWidget* parent = nullptr);

    void setExpanded(bool expanded);
    SettingsSymbol* chevron() const { return chevron_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subLabel() const { return sub_; }

    QSize sizeHint() const override;

    static constexpr int itemSpacing = 8;
    static constexpr int lineSpacing = 2;
    static constexpr int horizontalInset = 4;
    static constexpr int verticalInset = 10;
    static constexpr int bottomSpace = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsSymbol* chevron_;
    QLabel* title_;
    QLabel* sub_;
};

}  // namespace lumenvale
