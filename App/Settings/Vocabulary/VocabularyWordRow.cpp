/*
 * Builds one word's row from the store and derives its badges, subtitle and buttons from the flags
 * taken at that moment. A button carries an action, which perform() turns into a store call on the
 * row's word. The row itself stays unchanged, so it has to be rebuilt to show the result.
 */
#include "App/Settings/Vocabulary/VocabularyWordRow.hpp"

#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

VocabularyWordRow VocabularyWordRow::make(int ordinal, std::string word, VocabularyPaneTab tab,
                                          VocabularyProgressLibrary library, const VocabularyStore& store) {
    VocabularyWordRow row;
    row.ordinal = ordinal;
    row.selectedTab = tab;
    row.progressLibrary = library;
    row.isMastered = store.isMastered(word);
    row.isFavorite = store.isFavorite(word);
    // Every word of the progress tab is a library word; elsewhere it is one more membership test.
    row.isProgressWord = tab == VocabularyPaneTab::progress || contains(library, word, store);
    // Moved last, because the membership tests above still read the word.
    row.word = std::move(word);
    return row;
}

// Badges are independent and keep this order, so a word that is mastered, a favourite and in the
// library gets all three.
std::vector<VocabularyWordRow::Badge> VocabularyWordRow::badges() const {
    std::vector<Badge> found;
    if (isMastered) found.push_back({localized("已掌握"), VocabularyRowTint::accentHi});
    if (isFavorite) found.push_back({localized("收藏"), VocabularyRowTint::favorite});
    if (isProgressWord) found.push_back({localized("高频"), VocabularyRowTint::progress});
    return found;
}

// The progress tab is tested first because its rows also have isProgressWord set and would
// otherwise take the "also belongs to" text.
std::string VocabularyWordRow::rowSubtitle() const {
    if (selectedTab == VocabularyPaneTab::progress) return localized("内置高频词");
    if (isProgressWord) {
        return localizedFormat(localized("同时属于%@"), {title(VocabularyPaneTab::progress, progressLibrary)});
    }
    return localized("个人词库");
}

std::vector<VocabularyWordRow::Button> VocabularyWordRow::buttons() const {
    // There is no un-mastering from these tabs: a mastered word's button only says so.
    const Button mastery =
        isMastered ? Button{localized("已掌握"), "checkmark", VocabularyRowTint::accentHi, VocabularyRowAction::master}
                   : Button{localized("掌握"), "checkmark", VocabularyRowTint::secondary, VocabularyRowAction::master};
    // The mastered tab offers removal in place of the mastery button, which the other two tabs
    // share.
    switch (selectedTab) {
        case VocabularyPaneTab::mastered:
            return {{localized("移除"), "trash", VocabularyRowTint::danger, VocabularyRowAction::removeMastered}};
        case VocabularyPaneTab::favorites:
            return {mastery,
                    {localized("取消收藏"), "star.slash", VocabularyRowTint::secondary,
                     VocabularyRowAction::removeFavorite}};
        case VocabularyPaneTab::progress:
            return {mastery};
    }
    return {};
}

// Does not check that buttons() offers the action for this row's tab; the caller passes one that
// came from a button.
void VocabularyWordRow::perform(VocabularyRowAction action, VocabularyStore& store) const {
    switch (action) {
        case VocabularyRowAction::master:
            store.markMastered(word);
            break;
        case VocabularyRowAction::removeMastered:
            store.removeMastered(word);
            break;
        case VocabularyRowAction::removeFavorite:
            store.removeFavorite(word);
            break;
    }
}

}  // namespace lumenvale
