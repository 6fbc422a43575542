/*
 * Converts a pane tab to its text value and back, and gives the localised title shown for it.
 */
#include "App/Settings/Vocabulary/VocabularyPaneTab.hpp"

#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

std::string_view toString(VocabularyPaneTab tab) {
    switch (tab) {
        case VocabularyPaneTab::mastered:
            return "mastered";
        case VocabularyPaneTab::favorites:
            return "favorites";
        case VocabularyPaneTab::progress:
            return "progress";
    }
    return "mastered";
}

// Compares with toString() for the tabs in allVocabularyPaneTabs, so a tab left out of that array
// cannot be read back. The match is exact: "Mastered" gives nothing.
std::optional<VocabularyPaneTab> vocabularyPaneTabFromString(std::string_view text) {
    for (const auto tab : allVocabularyPaneTabs) {
        if (toString(tab) == text) return tab;
    }
    return std::nullopt;
}

// The progress tab's title depends on the library, so a new library needs a case in the inner
// switch; without one the title is empty.
std::string title(VocabularyPaneTab tab, VocabularyProgressLibrary progressLibrary) {
    switch (tab) {
        case VocabularyPaneTab::mastered:
            return localized("已掌握");
        case VocabularyPaneTab::favorites:
            return localized("收藏词");
        case VocabularyPaneTab::progress:
            switch (progressLibrary) {
                case VocabularyProgressLibrary::core:
                    return localized("高频词");
            }
    }
    return {};
}

}  // namespace lumenvale
