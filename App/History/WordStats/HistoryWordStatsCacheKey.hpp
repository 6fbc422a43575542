#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// What a word-statistics build depends on: the recording, its whole source text (by hash and length), the
// sentence count it was given and the duration.
struct HistoryWordStatsCacheKey {
    std::optional<Uuid> recordingID;
    std::size_t sourceHash = 0;
    std::int64_t sourceLength = 0;    // characters of the untrimmed text
    std::int64_t sentenceCount = -1;  // −1 when none was given
    std::int64_t durationMillis = 0;

    // The key of a build; the text is hashed as it is, untrimmed. A duration that is not finite or whose
    // milliseconds do not fit gets `unrepresentableDurationMillis`.
    static HistoryWordStatsCacheKey make(std::string_view sourceText, std::optional<int> sentenceCount,
                                         double durationSeconds, std::optional<Uuid> recordingID);
    static constexpr std::int64_t unrepresentableDurationMillis = std::numeric_limits<std::int64_t>::min();

    friend bool operator==(const HistoryWordStatsCacheKey&, const HistoryWordStatsCacheKey&) = default;
};

}  // namespace lumenvale

template <>
struct std::hash<lumenvale::HistoryWordStatsCacheKey> {
    std::size_t operator()(const lumenvale::HistoryWordStatsCacheKey& key) const noexcept;
};
