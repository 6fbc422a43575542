#pragma once
#include <string>

namespace lumenvale {

// Texts the live session shows its user.
namespace LiveCaptionUserMessages {

// "没有听到系统声音", localised once on first use.
const std::string& silentTitle();

}  // namespace LiveCaptionUserMessages

}  // namespace lumenvale
