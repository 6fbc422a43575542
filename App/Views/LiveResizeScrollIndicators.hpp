#pragma once

class QAbstractScrollArea;

namespace lumenvale {

// Hides the scroll bars of `area` while any window of the application is being resized by the user, and gives
// them back their automatic policy when that resize ends. Lasts as long as the area.
void hidesScrollIndicatorsDuringLiveResize(QAbstractScrollArea& area);

}  // namespace lumenvale
