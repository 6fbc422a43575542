#pragma once

namespace lumenvale {

// The live hypothesis (partial) or a settled piece of text (final).
enum class CaptionSegmentState { partial, final };

}  // namespace lumenvale
