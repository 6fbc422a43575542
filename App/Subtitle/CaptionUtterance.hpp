#pragma once
#include <string>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// One thing the live captions have a screen reader say: a committed sentence, its translation, or a notice of the
// session's (the recogniser skipping ahead). A sentence and its translation share the sentence's id.
struct CaptionUtterance {
    enum class Kind { sentence, translation, notice };

    std::string text;
    Kind kind = Kind::sentence;
    Uuid sentence;

    friend bool operator==(const CaptionUtterance&, const CaptionUtterance&) = default;
};

}  // namespace lumenvale
