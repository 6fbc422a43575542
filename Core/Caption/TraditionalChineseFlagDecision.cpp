/*
 * Resolves the flag from one probe answer under std::call_once; if the probe throws, nothing is
 * settled and the next call asks again.
 */
#include "Core/Caption/TraditionalChineseFlagDecision.hpp"

namespace lumenvale {

TraditionalChineseFlagDecision::TraditionalChineseFlagDecision(EmojiFlagSupport::GlyphProbe probe)
    : probe_(std::move(probe)) {}

std::string_view TraditionalChineseFlagDecision::flag() {
    std::call_once(decided_, [this] {
        flag_ = EmojiFlagSupport::resolveTraditionalChineseFlag(probe_(EmojiFlagSupport::taiwanFlag));
    });
    return flag_;
}

}  // namespace lumenvale
