#pragma once
#include <QWidget>

namespace lumenvale {

// A hairline across the whole width of a settings card, placed by a pane between two rows.
class RowDivider final : public QWidget {
public:
    explicit RowDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace lumenvale
