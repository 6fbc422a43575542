#pragma once
#include <functional>

namespace lumenvale {

// A numeric setting seen through its owner: reading asks the owner, writing hands the value over at once. An integer
// setting drops the fraction in `set`.
struct DoubleBinding {
    std::function<double()> get;
    std::function<void(double)> set;
};

}  // namespace lumenvale
