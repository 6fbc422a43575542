#pragma once
#include <mutex>
#include <string_view>

#include "Core/Caption/EmojiFlagSupport.hpp"

namespace lumenvale {

// Decides once which flag stands for Traditional Chinese, asking the glyph probe on first use; the answer then
// stays. The process keeps one (EmojiFlagSupport::traditionalChineseFlag); tests make their own with the probe
// they need, so no test depends on which one read the process's flag first.
class TraditionalChineseFlagDecision {
public:
    explicit TraditionalChineseFlagDecision(EmojiFlagSupport::GlyphProbe probe);

    // Safe from any thread.
    std::string_view flag();

private:
    EmojiFlagSupport::GlyphProbe probe_;
    std::once_flag decided_;
    std::string_view flag_;
};

}  // namespace lumenvale
