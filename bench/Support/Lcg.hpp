#pragma once
#include <cstdint>

namespace lumenvale {
namespace {

// A linear congruential generator with a fixed seed: deterministic, so every run of a bench sees the same input.
class Lcg {
public:
    std::uint32_t next() { return state_ = state_ * 1664525u + 1013904223u; }
    int between(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1)); }

private:
    std::uint32_t state_ = 12345;
};

}  // namespace
}  // namespace lumenvale
