#pragma once

class QWidget;

namespace lumenvale {

// Gives the history window its first-show frame on its screen (else the primary screen) before it shows.
namespace QtHistoryWindowLayout {

void applyFirstShowFrame(QWidget& window, bool hasRecordings);

}  // namespace QtHistoryWindowLayout

}  // namespace lumenvale
