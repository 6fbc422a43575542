#pragma once
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "App/Preferences/CaptionReadAloud.hpp"
#include "App/Session/Display/LiveCaptionDisplayFrame.hpp"
#include "App/Subtitle/CaptionUtterance.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// What a screen reader hears of the live captions: each committed sentence once, and its translation once when it
// comes, even after later sentences. Partial words never reach it.
class CaptionReadout {
public:
    // What the frame has a reader speak, in order: translations that came for sentences spoken before, then each
    // sentence committed since the last frame, followed by its translation when that came with it; only the kinds
    // `readAloud` names.
    std::vector<CaptionUtterance> update(const LiveCaptionDisplayFrame& frame, CaptionReadAloud readAloud = CaptionReadAloud::both);

    // Every committed row the captions hold, oldest first: each sentence, and its translation on a line of its own.
    static std::string transcript(const LiveCaptionDisplayFrame& frame);

    // How many spoken sentences wait for their translation at most; an older one is no longer news.
    static constexpr std::size_t awaitedTranslations = 8;
    // How far from the newest row a sentence's translation is looked for.
    static constexpr std::size_t translationReach = 64;

private:
    static std::string translationOf(const LiveCaptionDisplayFrame& frame, const Uuid& id);

    std::optional<Uuid> newest_;
    std::string newestText_;
    std::deque<Uuid> awaiting_;
    int translationRevision_ = 0;
};

}  // namespace lumenvale
