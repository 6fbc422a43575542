#pragma once
#include <string>

namespace lumenvale::testing {

// "w1 w2 … wN": words that are easy to count and to find in a result.
inline std::string numberedWords(int count, const std::string& separator = " ") {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        if (i > 1) text += separator;
        text += "w" + std::to_string(i);
    }
    return text;
}

}  // namespace lumenvale::testing
