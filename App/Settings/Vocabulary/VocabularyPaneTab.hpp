#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "App/Words/VocabularyProgressLibrary.hpp"

namespace lumenvale {

// Which word list the vocabulary pane shows, stored by its text value; allVocabularyPaneTabs is the strip's order.
enum class VocabularyPaneTab {
    mastered,
    favorites,
    progress,
};

inline constexpr std::array<VocabularyPaneTab, 3> allVocabularyPaneTabs = {
    VocabularyPaneTab::mastered, VocabularyPaneTab::favorites, VocabularyPaneTab::progress};

std::string_view toString(VocabularyPaneTab tab);
std::optional<VocabularyPaneTab> vocabularyPaneTabFromString(std::string_view text);

// The tab's localised title; the progress tab is named after the library it counts against.
std::string title(VocabularyPaneTab tab, VocabularyProgressLibrary progressLibrary);

}  // namespace lumenvale
