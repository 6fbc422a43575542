#include "App/Subtitle/Views/CaptionReadoutView.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QKeyEvent>
#include <vector>

#include "Tests/App/Subtitle/SubtitleCaptionFixtures.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

class CaptionReadoutViewTests : public ::testing::Test {
protected:
    CaptionReadoutViewTests() { testing::qtTestApplication(); }

    // What the view had a screen reader speak, in order.
    std::vector<QString> said;
    CaptionReadoutView::Announcer announcer() {
        return [this](QWidget*, const QString& message) { said.push_back(message); };
    }
};

// Partial words say nothing; a committed sentence is spoken once and its translation once more after it, also when
// both come in one frame; the skip-ahead notice is spoken when it appears.
TEST_F(CaptionReadoutViewTests, EachCommittedSentenceIsSpokenOnceThenItsTranslation) {
    CaptionReadoutView view(nullptr, announcer());
    LiveCaptionDisplayFrame frame;
    for (const char* words : {"Good", "Good morning", "Good morning every"}) {
        frame.liveTailRows = {testing::captionFixtureSegment(words, "", CaptionSegmentState::partial)};
        ++frame.sourceRevision;
        view.render(frame);
    }
    EXPECT_TRUE(said.empty());

    frame.liveTailRows.clear();
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("Good morning everyone."));
    ++frame.sourceRevision;
    view.render(frame);
    view.render(frame);
    frame.sourceTextTail.edit(0).translatedText = "Buenos días a todos.";
    ++frame.translationRevision;
    view.render(frame);
    view.render(frame);
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("Let us begin.", "Empecemos."));
    ++frame.sourceRevision;
    view.render(frame);
    frame.recognitionNotice = "识别跟不上，已跳过一段";
    view.render(frame);
    view.render(frame);

    EXPECT_EQ(said, (std::vector<QString>{QStringLiteral("Good morning everyone."),
                                          QStringLiteral("Buenos días a todos."), QStringLiteral("Let us begin."),
                                          QStringLiteral("Empecemos."), QStringLiteral("识别跟不上，已跳过一段")}));
}

// Earlier rows stay readable: a read-only text named 字幕记录 holds every committed row with its translation, Tab
// reaches it, and the arrow keys move a reader's caret from line to line.
TEST_F(CaptionReadoutViewTests, EveryCommittedRowIsAReadOnlyTextReadLineByLine) {
    CaptionReadoutView view(nullptr, announcer());
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("字幕记录"));
    EXPECT_EQ(node->role(), QAccessible::EditableText);
    EXPECT_TRUE(node->state().readOnly);
    EXPECT_TRUE((view.focusPolicy() & Qt::TabFocus) != 0);

    LiveCaptionDisplayFrame frame;
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("One.", "Uno."));
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("Two."));
    ++frame.sourceRevision;
    view.render(frame);
    QAccessibleTextInterface* text = node->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("One.\nUno.\nTwo."));

    // A translation that comes later is in the text at once.
    frame.sourceTextTail.edit(1).translatedText = "Dos.";
    ++frame.translationRevision;
    view.render(frame);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("One.\nUno.\nTwo.\nDos."));

    const auto lineAtCaret = [&] {
        int start = 0;
        int end = 0;
        return text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end).trimmed();
    };
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&view, &event);
    };
    EXPECT_EQ(lineAtCaret(), QStringLiteral("One."));
    press(Qt::Key_Down);
    EXPECT_EQ(lineAtCaret(), QStringLiteral("Uno."));
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(lineAtCaret(), QStringLiteral("Dos."));
    press(Qt::Key_Down);
    EXPECT_EQ(lineAtCaret(), QStringLiteral("Dos."));
    press(Qt::Key_Up);
    EXPECT_EQ(lineAtCaret(), QStringLiteral("Two."));
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(lineAtCaret(), QStringLiteral("One."));
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(lineAtCaret(), QStringLiteral("Dos."));

    // Cleared captions leave the caret inside the text.
    frame.sourceTextTail = {};
    ++frame.sourceRevision;
    view.render(frame);
    EXPECT_EQ(text->characterCount(), 0);
    EXPECT_EQ(text->cursorPosition(), 0);
}

}  // namespace
}  // namespace lumenvale
