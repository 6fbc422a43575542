#pragma once
#include <string>
#include <string_view>

namespace lumenvale {

// The text as the stem of a suggested file name, one rule for every file the program offers to save: letters,
// marks, numbers, "-" and "_" stay; every other run of characters (spaces, slashes, quotes, emoji) becomes one
// "-", and no "-" is left at either end. Empty when nothing of the text stays.
std::string fileNameStem(std::string_view text);

}  // namespace lumenvale
