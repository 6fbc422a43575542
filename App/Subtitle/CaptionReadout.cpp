#include "App/Subtitle/CaptionReadout.hpp"

namespace lumenvale {

CaptionReadout::Change CaptionReadout::update(const LiveCaptionDisplayFrame& frame) {
    if (frame.sourceTextTail.empty()) {
        if (!id_) return Change::none;
        id_.reset();
        sentence_.clear();
        translation_.clear();
        return Change::cleared;
    }
    const LiveCaptionDisplaySegment& newest = frame.sourceTextTail[frame.sourceTextTail.size() - 1];
    // A sentence of a translation unit gets its translation on the unit's merged row, which carries the id of the
    // unit's last sentence.
    std::string translation = newest.translatedText;
    if (translation.empty() && !frame.mergedBilingualSourceTail.empty()) {
        const auto& merged = frame.mergedBilingualSourceTail[frame.mergedBilingualSourceTail.size() - 1];
        if (merged.id == newest.id) translation = merged.translatedText;
    }
    if (id_ != newest.id || sentence_ != newest.sourceText) {
        id_ = newest.id;
        sentence_ = newest.sourceText;
        translation_ = std::move(translation);
        return Change::sentence;
    }
    if (translation == translation_) return Change::none;
    translation_ = std::move(translation);
    return Change::translation;
}

std::string CaptionReadout::text() const {
    if (translation_.empty()) return sentence_;
    return sentence_ + "\n" + translation_;
}

}  // namespace lumenvale
