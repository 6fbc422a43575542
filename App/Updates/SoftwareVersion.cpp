/*
 * Turns dotted version texts into numbers and compares them part by part, so "2.10" is newer than
 * "2.9" although it sorts lower as text.
 */
#include "App/Updates/SoftwareVersion.hpp"

#include <algorithm>

namespace lumenvale::SoftwareVersion {

namespace {
constexpr std::size_t maximumParts = 8;
constexpr std::size_t maximumDigits = 9;  // keeps every part inside 32 bits
}  // namespace

std::optional<std::vector<std::uint32_t>> parts(std::string_view text) {
    std::vector<std::uint32_t> numbers;
    std::size_t start = 0;
    while (true) {
        // After the last dot find returns npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        // An empty part rejects "", "1..2" and "1.2.". The length is tested before the digits are
        // added up, so value never passes 999999999.
        if (part.empty() || part.size() > maximumDigits || numbers.size() == maximumParts) return std::nullopt;
        std::uint32_t value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
        numbers.push_back(value);
        if (end == text.size()) return numbers;
        start = end + 1;
    }
}

bool isNewer(std::string_view candidate, std::string_view current) {
    const auto a = parts(candidate);
    const auto b = parts(current);
    // An unreadable version on either side counts as not newer, so it never leads to an offer.
    if (!a || !b) return false;
    for (std::size_t i = 0; i < std::max(a->size(), b->size()); ++i) {
        const std::uint32_t x = i < a->size() ? (*a)[i] : 0;
        const std::uint32_t y = i < b->size() ? (*b)[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace lumenvale::SoftwareVersion
