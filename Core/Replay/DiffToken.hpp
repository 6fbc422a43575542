#pragma once
#include <string>

#include "Core/Replay/DiffType.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One run of a character diff. `id` is drawn when the token is made; only `text` grows afterwards.
struct DiffToken {
    Uuid id;
    DiffType type = DiffType::keep;
    std::string text;
};

}  // namespace lumenvale
