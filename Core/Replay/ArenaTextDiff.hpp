#pragma once
#include <string_view>
#include <vector>

#include "Core/Replay/DiffToken.hpp"

namespace lumenvale {

// Describes a compare text as runs kept from, inserted into or removed from a base text, by a longest common
// subsequence of user-perceived characters (two characters are equal when canonically equivalent). Adjacent
// tokens always differ in type; where a gap both removes and inserts, the removed run comes first. A kept run
// carries the base text's bytes. Time and memory grow with the product of the two lengths.
namespace ArenaTextDiff {

std::vector<DiffToken> tokens(std::string_view base, std::string_view compare);

}  // namespace ArenaTextDiff

}  // namespace lumenvale
