#include "App/Subtitle/Views/CaptionReadoutView.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <utility>
#include <vector>

#include "Tests/App/Subtitle/SubtitleCaptionFixtures.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class CaptionReadoutViewTests : public ::testing::Test {
protected:
    CaptionReadoutViewTests() { testing::qtTestApplication(); }

    // What the view told a screen reader: each change as (inserted text, removed text).
    std::vector<std::pair<QString, QString>> said;
    CaptionReadoutView::Announcer announcer() {
        return [this](QWidget*, int, const QString& removed, const QString& inserted) {
            said.emplace_back(inserted, removed);
        };
    }
};

// Partial words say nothing; a committed sentence is one announcement, its translation one more, and the text a
// screen reader reads holds both.
TEST_F(CaptionReadoutViewTests, EachCommittedSentenceIsAnnouncedOnceAndReadWithItsTranslation) {
    CaptionReadoutView view(nullptr, announcer());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("最新字幕"));
    EXPECT_EQ(node->role(), QAccessible::StaticText);

    LiveCaptionDisplayFrame frame;
    for (const char* words : {"Good", "Good morning", "Good morning every"}) {
        frame.liveTailRows = {testing::captionFixtureSegment(words, "", CaptionSegmentState::partial)};
        view.render(frame);
    }
    EXPECT_TRUE(said.empty());

    frame.liveTailRows.clear();
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("Good morning everyone."));
    view.render(frame);
    view.render(frame);
    frame.sourceTextTail.edit(0).translatedText = "大家早上好。";
    view.render(frame);
    view.render(frame);
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("Let us begin.", "我们开始吧。"));
    view.render(frame);

    using Said = std::pair<QString, QString>;
    EXPECT_EQ(said,
              (std::vector<Said>{{QStringLiteral("Good morning everyone."), QString()},
                                 {QStringLiteral("\n大家早上好。"), QString()},
                                 {QStringLiteral("Let us begin.\n我们开始吧。"),
                                  QStringLiteral("Good morning everyone.\n大家早上好。")}}));
    QAccessibleTextInterface* text = node->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("Let us begin.\n我们开始吧。"));
}

}  // namespace
}  // namespace lumenvale
