#pragma once
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;

namespace lumenvale {

// A titled card of settings rows, followed by 16 px of space so that a pane stacks its groups without spacing of its
// own. The rows stand directly under each other: a line appears only where the pane placed a RowDivider.
class SGroup final : public QWidget {
public:
    // An empty title leaves out the heading and its gap. The group takes the rows.
    SGroup(const QString& title, const std::vector<QWidget*>& content, QWidget* parent = nullptr);

    // Null when the title is empty.
    QLabel* titleLabel() const { return title_; }
    QWidget* card() const { return card_; }

    static constexpr double titleSize = 13;
    static constexpr int titleHorizontalPadding = 4;
    static constexpr int titleGap = 9;
    static constexpr int bottomPadding = 16;
    static constexpr double cornerRadius = 12;

private:
    QLabel* title_ = nullptr;
    QWidget* card_;
};

}  // namespace lumenvale
