#pragma once

class QComboBox;
class QMenu;

namespace lumenvale::Accessibility {

// Has a menu tell a screen reader of every item: the arrows stop on a disabled item too (read as unavailable, not
// skipped unsaid), and the menu opens on its checked item, else its first, so the reader names where it stands.
void readEveryItem(QMenu& menu);

// The same for a combo box's open list: the arrows stop on a disabled entry too, which a reader hears by its text
// (saying why it cannot be picked), and Return there picks nothing.
void readEveryItem(QComboBox& box);

}  // namespace lumenvale::Accessibility
