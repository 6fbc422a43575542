#pragma once
#include <string>
#include <vector>

#include "App/Settings/Vocabulary/VocabularyPaneTab.hpp"
#include "App/Words/VocabularyProgressLibrary.hpp"

namespace lumenvale {

class VocabularyStore;

// The colours a word row uses, named here so the row's rules stay free of any toolkit.
enum class VocabularyRowTint {
    accentHi,
    danger,
    secondary,
    favorite,  // (255, 212, 90)
    progress,  // (100, 210, 255)
};

// What a row button does to the store.
enum class VocabularyRowAction {
    master,
    removeMastered,
    removeFavorite,
};

// The values of one row of the vocabulary pane's word list, computed from the store's lists when the row is built.
struct VocabularyWordRow {
    struct Badge {
        std::string text;
        VocabularyRowTint tint;
        bool operator==(const Badge&) const = default;
    };
    struct Button {
        std::string title;
        std::string systemImage;
        VocabularyRowTint tint;
        VocabularyRowAction action;
        bool operator==(const Button&) const = default;
    };

    int ordinal = 0;
    std::string word;
    VocabularyPaneTab selectedTab = VocabularyPaneTab::mastered;
    VocabularyProgressLibrary progressLibrary = VocabularyProgressLibrary::core;
    bool isMastered = false;
    bool isFavorite = false;
    bool isProgressWord = false;

    static VocabularyWordRow make(int ordinal, std::string word, VocabularyPaneTab tab,
                                  VocabularyProgressLibrary library, const VocabularyStore& store);

    std::vector<Badge> badges() const;
    std::string rowSubtitle() const;
    std::vector<Button> buttons() const;

    // Runs the action on this row's word; the store saves before it returns.
    void perform(VocabularyRowAction action, VocabularyStore& store) const;
};

}  // namespace lumenvale
