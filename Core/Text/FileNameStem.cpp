#include "Core/Text/FileNameStem.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace lumenvale {

namespace {

bool keptInFileNameStem(UChar32 scalar) {
    if (scalar == '-' || scalar == '_') return true;
    return scalar >= 0 && (U_GET_GC_MASK(scalar) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace

std::string fileNameStem(std::string_view text) {
    std::string stem;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 scalar = 0;
        U8_NEXT(bytes, at, length, scalar);
        // Variation selectors and joiners show nothing of their own: a name must not keep them invisibly.
        if (scalar >= 0 && u_hasBinaryProperty(scalar, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) continue;
        // Runs of "-", made or written, become one.
        if (keptInFileNameStem(scalar) && scalar != '-') {
            stem.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
        } else if (stem.empty() || stem.back() != '-') {
            stem += '-';
        }
    }
    const auto first = stem.find_first_not_of('-');
    if (first == std::string::npos) return {};
    return stem.substr(first, stem.find_last_not_of('-') - first + 1);
}

}  // namespace lumenvale
