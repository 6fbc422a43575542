#pragma once
#include <string_view>
#include <vector>

#include "App/Recordings/RecordingMetadata.hpp"

namespace lumenvale {

// Reads what damaged index bytes still hold, entry by entry: every object with an identifier and a file path that
// is whole where it stands, however the bytes around it were cut, spoilt or wrapped. One pass over the bytes with a
// fresh start after each error; nothing larger than one object's plain members is held, and nothing deeper than
// Json::maxParseDepth is followed.
namespace RecordingIndexSalvage {

// The entries in the order they stand. An object that decodes as a whole entry comes back whole; otherwise its
// identifier, file path, start, end, duration and note as far as each has the right type.
std::vector<RecordingMetadata> entries(std::string_view bytes);

}  // namespace RecordingIndexSalvage

}  // namespace lumenvale
