#pragma once

namespace lumenvale {

// Whether a committed translation failure may pass by itself or needs the user.
enum class CommittedTranslationFailureSeverity { recoverable, actionable };

}  // namespace lumenvale
