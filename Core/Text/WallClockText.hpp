#pragma once
#include <string>

namespace lumenvale {

// Fixed-form texts of a wall-clock time (seconds since 1970), formatted by strftime's `format` at the whole second
// at or before the time; a time that is not finite reads as 1970. The forms are the caller's, never the locale's.
namespace WallClockText {

std::string utc(double secondsSince1970, const char* format);
// In the computer's current time zone.
std::string local(double secondsSince1970, const char* format);

}  // namespace WallClockText

}  // namespace lumenvale
