#include "App/Settings/Views/Controls/SettingsPaneColumn.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "App/Views/Controls/OverlayScrollBar.hpp"

namespace lumenvale::SettingsPaneColumn {

QVBoxLayout* install(QScrollArea& area) {
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    // Tab goes to the pane's controls, never to the pane itself; the area still scrolls to the one focused.
    area.setFocusPolicy(Qt::NoFocus);
    installOverlayScrollBar(area);
    area.viewport()->setAutoFillBackground(false);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* column = new QWidget;
    column->setObjectName("settingsPaneColumn");
    column->setMaximumWidth(maximumWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(horizontalInset, topInset, horizontalInset, bottomInset);
    layout->setSpacing(0);
    row->addWidget(column, 1, Qt::AlignTop);
    row->addStretch(0);
    area.setWidget(content);
    return layout;
}

}  // namespace lumenvale::SettingsPaneColumn
