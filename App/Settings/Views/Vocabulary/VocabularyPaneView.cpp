/*
 * Builds the vocabulary pane's page as one scrolling column of five panels and keeps it in step
 * with the pane object it owns. User actions go from a panel through a callback, or a direct call
 * in the list's case, to the pane or its preferences. The pane's changed signal then runs
 * render(), which reads the state anew and pushes it into the panels. The panels hold references
 * to the pane, so they must be destroyed before it.
 */
#include "App/Settings/Views/Vocabulary/VocabularyPaneView.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Settings/Views/Vocabulary/VocabularyAddField.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyHeroPanel.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyListPanel.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyPreferencesPanel.hpp"
#include "App/Settings/Views/Vocabulary/VocabularyTabStrip.hpp"
#include "App/Views/Accessibility/Accessibility.hpp"
#include "App/Views/Controls/OverlayScrollBar.hpp"
#include "App/Views/QtString.hpp"
#include "App/Words/VocabularyPreferences.hpp"
#include "App/Words/VocabularyStore.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

VocabularyPaneView::VocabularyPaneView(VocabularyStore& store, VocabularyPreferences& preferences,
                                       Executor& mainExecutor, QWidget* parent)
    : QWidget(parent),
      pane_(std::make_unique<VocabularyPane>(store, preferences, mainExecutor)),
      scroll_(new QScrollArea(this)) {
    scroll_->setFrameShape(QFrame::NoFrame);
    installOverlayScrollBar(*scroll_);
    // The column takes the viewport's width, while its height follows the panels; the list's fixed
    // height is what makes the page scroll.
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);

    // The callbacks capture this reference, not the smart pointer. It stays valid because pane_ is
    // set once, in the initialiser list, and the panels are deleted first.
    VocabularyPane& pane = *pane_;
    auto* column = new QWidget;
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(16, 14, 16, 42);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignTop);
    hero_ = new VocabularyHeroPanel;
    preferencesPanel_ = new VocabularyPreferencesPanel(
        {[&pane](VocabularyDictionaryProvider provider) { pane.preferences().setDictionaryProvider(provider); },
         [&pane](VocabularyPronunciationSource source) { pane.preferences().setPronunciationSource(source); }});
    tabStrip_ = new VocabularyTabStrip([&pane](std::size_t index) {
        // The strip reports a position, which fits this array because render() builds the titles
        // in the same order.
        if (index < allVocabularyPaneTabs.size()) pane.clickTab(allVocabularyPaneTabs[index]);
    });
    addField_ = new VocabularyAddField(
        {[&pane](const QString& text) { pane.setDraftWord(text.toStdString()); },
         [this, &pane] {
             // Read before the add, since a successful add empties the draft and would leave
             // nothing to announce. A draft that normalises to nothing, or one still there
             // afterwards, is not announced.
             const std::string word = VocabularyStore::normalizedWord(pane.draftWord());
             pane.addDraftWord();
             // Only the field empties under the focus: a screen reader hears that the word went in.
             if (!word.empty() && pane.draftWord().empty())
                 Accessibility::announce(this, qt(localized("已添加")) + QStringLiteral("：") + qt(word));
         }});
    listPanel_ = new VocabularyListPanel(pane);
    // The panels were made without a parent; adding them to the column's layout hands them to the
    // column, in the order shown from top to bottom.
    stack->addWidget(hero_);
    stack->addWidget(preferencesPanel_);
    stack->addWidget(tabStrip_);
    stack->addWidget(addField_);
    stack->addWidget(listPanel_);
    scroll_->setWidget(column);
    // The window's backdrop shows through: setWidget turns the column's background on.
    column->setAutoFillBackground(false);

    // Connected once all five panels exist, because render() touches each of them. The direct call
    // after it fills the page before any change arrives.
    changed_ = pane.changed.connect([this] { render(); });
    render();
}

// Members are destroyed before QWidget deletes its children, so without this the panels would
// briefly outlive pane_. Deleting the scroll area takes the column and the panels with it.
VocabularyPaneView::~VocabularyPaneView() {
    // The panels call into the pane: they go before it does.
    delete scroll_;
}

void VocabularyPaneView::resizeEvent(QResizeEvent*) { scroll_->setGeometry(rect()); }

// Pushes the whole state each time instead of tracking what changed, so it can run after any
// change, in any state.
void VocabularyPaneView::render() {
    const VocabularyPane& pane = *pane_;
    const VocabularyStore& store = pane.store();
    const VocabularyProgressLibrary library = pane.progressLibrary();
    const auto summary = pane.progressMasterySummary();
    hero_->setContent({{qt(localized("已掌握")), qt(localized("收藏词")), qt(localized("高频词"))},
                       {static_cast<long long>(store.masteredWords.get().size()),
                        static_cast<long long>(store.favoriteWords.get().size()),
                        static_cast<long long>(store.coreWords.get().size())},
                       qt(masteryTitle(library)),
                       qt(pane.masteryCountLine(summary)),
                       qt(VocabularyPane::percentText(summary.fraction)),
                       summary.fraction});
    preferencesPanel_->setSelection(pane.preferences().dictionaryProvider().get(),
                                    pane.preferences().pronunciationSource().get());

    std::vector<QString> titles;
    // Stays at the first tab if none matches the pane's selection.
    std::size_t selected = 0;
    for (std::size_t i = 0; i < allVocabularyPaneTabs.size(); ++i) {
        titles.push_back(qt(title(allVocabularyPaneTabs[i], library)));
        if (allVocabularyPaneTabs[i] == pane.selectedTab()) selected = i;
    }
    tabStrip_->setTabs(std::move(titles), selected);

    // A hidden widget takes no room and no spacing in the column.
    addField_->setVisible(pane.showsAddField());
    // The draft is written just while the field shows; the next render that shows it brings it up
    // to date.
    if (pane.showsAddField()) {
        addField_->setContent(qt(pane.draftWord()), qt(pane.addPlaceholder()), pane.canAddDraftWord());
    }
    // Hands over the entries already filtered; the list reads its texts from the pane itself and
    // sets its new height, which the column then follows.
    listPanel_->refresh(pane.displayedWordEntries());
}

}  // namespace lumenvale
