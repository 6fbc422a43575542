#pragma once
#include <QWidget>
#include <memory>

#include "App/Settings/Vocabulary/VocabularyPane.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QScrollArea;

namespace lumenvale {

class VocabularyAddField;
class VocabularyHeroPanel;
class VocabularyListPanel;
class VocabularyPreferencesPanel;
class VocabularyTabStrip;

// The settings window's vocabulary section: hero, preferences, tabs, add field and word list in one scrolling
// column over the pane's state. It redraws from the store and the preferences after each of their changes.
class VocabularyPaneView final : public QWidget {
public:
    VocabularyPaneView(VocabularyStore& store, VocabularyPreferences& preferences, Executor& mainExecutor,
                       QWidget* parent = nullptr);
    ~VocabularyPaneView() override;

    VocabularyPane& pane() { return *pane_; }
    QScrollArea* scrollArea() const { return scroll_; }
    VocabularyHeroPanel* hero() const { return hero_; }
    VocabularyPreferencesPanel* preferencesPanel() const { return preferencesPanel_; }
    VocabularyTabStrip* tabStrip() const { return tabStrip_; }
    VocabularyAddField* addField() const { return addField_; }
    VocabularyListPanel* listPanel() const { return listPanel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    std::unique_ptr<VocabularyPane> pane_;
    QScrollArea* scroll_;
    VocabularyHeroPanel* hero_;
    VocabularyPreferencesPanel* preferencesPanel_;
    VocabularyTabStrip* tabStrip_;
    VocabularyAddField* addField_;
    VocabularyListPanel* listPanel_;
    Subscription changed_;
};

}  // namespace lumenvale
