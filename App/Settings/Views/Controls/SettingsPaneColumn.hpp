#pragma once
#include <QScrollArea>

class QVBoxLayout;

namespace lumenvale {

// The scrolling column a settings pane stacks its groups in: no spacing, 12 px at the sides and top, 48 px below,
// at most 720 px wide and kept to the left of a wider window.
namespace SettingsPaneColumn {

inline constexpr int horizontalInset = 12;
inline constexpr int topInset = 12;
inline constexpr int bottomInset = 48;
inline constexpr int maximumWidth = 720;

// Makes `area` scroll vertically over a new column and returns the column's layout for the groups.
QVBoxLayout* install(QScrollArea& area);

}  // namespace SettingsPaneColumn

}  // namespace lumenvale
