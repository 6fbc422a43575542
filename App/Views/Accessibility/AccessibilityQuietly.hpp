#pragma once
#include <functional>

namespace lumenvale::Accessibility {

// Runs `change` without telling a screen reader of the names and values it sets: a view's own motion (a transcript
// following the playback) or controls not yet shown are news to no one, and each change told costs the reader time.
void quietly(const std::function<void()>& change);

}  // namespace lumenvale::Accessibility
