#pragma once
#include <optional>
#include <string>

#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// What a screen reader reads of the live captions: the newest committed sentence and, once it has arrived, its
// translation. Partial words never reach it, so each sentence is announced once, and its translation once more
// when it comes.
class CaptionReadout {
public:
    // What one frame changed.
    enum class Change {
        none,
        // A sentence replaced the one before (its translation with it when both came in one frame).
        sentence,
        // The shown sentence's translation arrived or changed.
        translation,
        // The captions were cleared.
        cleared,
    };

    Change update(const LiveCaptionDisplayFrame& frame);

    const std::string& sentence() const { return sentence_; }
    const std::string& translation() const { return translation_; }
    // The sentence, and the translation on a line of its own.
    std::string text() const;

private:
    std::optional<Uuid> id_;
    std::string sentence_;
    std::string translation_;
};

}  // namespace lumenvale
