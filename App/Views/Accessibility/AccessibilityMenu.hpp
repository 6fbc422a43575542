#pragma once

class QMenu;

namespace lumenvale::Accessibility {

// Has a menu tell a screen reader of every item: the arrows stop on a disabled item too (read as unavailable, not
// skipped unsaid), and the menu opens on its checked item, else its first, so the reader names where it stands.
void readEveryItem(QMenu& menu);

}  // namespace lumenvale::Accessibility
