#pragma once

namespace lumenvale {

// What happened to a run of characters between a base text and a compare text.
enum class DiffType { keep, insert, remove };

}  // namespace lumenvale
