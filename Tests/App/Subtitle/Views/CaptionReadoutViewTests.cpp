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
    // The view's clock: each frame comes long after the one before, so the reader has said everything handed.
    double seconds = 0;
    CaptionReadoutView::Now clock() {
        return [this] { return seconds += 30; };
    }
};

// Partial words say nothing; a committed sentence is spoken once and its translation once more after it, also when
// both come in one frame; the skip-ahead notice is spoken when it first appears in a session, not when it comes
// back, and again in the next session.
TEST_F(CaptionReadoutViewTests, EachCommittedSentenceIsSpokenOnceThenItsTranslation) {
    CaptionReadoutView view(nullptr, announcer(), clock());
    LiveCaptionDisplayFrame frame;
    frame.sessionPhase = LiveSessionPhase::listening;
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
    frame.recognitionNotice.clear();
    view.render(frame);
    frame.recognitionNotice = "识别跟不上，已跳过一段";
    view.render(frame);

    EXPECT_EQ(said, (std::vector<QString>{QStringLiteral("Good morning everyone."),
                                          QStringLiteral("Buenos días a todos."), QStringLiteral("Let us begin."),
                                          QStringLiteral("Empecemos."), QStringLiteral("识别跟不上，已跳过一段")}));

    said.clear();
    frame.recognitionNotice.clear();
    frame.sessionPhase = LiveSessionPhase::idle;
    view.render(frame);
    frame.sessionPhase = LiveSessionPhase::listening;
    frame.recognitionNotice = "识别跟不上，已跳过一段";
    view.render(frame);
    EXPECT_EQ(said, std::vector<QString>{QStringLiteral("识别跟不上，已跳过一段")});
}

// Captions that come faster than a reader says them: the reader is handed the first at once and the rest as it
// finishes (the view comes back by itself), and when they pile up the newest is said after a short word of the
// skip. What is read aloud follows the person's choice.
TEST_F(CaptionReadoutViewTests, CaptionsArePacedForTheReaderAndFollowTheChoiceOfWhatIsRead) {
    double now = 0;
    CaptionReadoutView view(nullptr, announcer(), [&] { return now; });
    LiveCaptionDisplayFrame frame;
    frame.sessionPhase = LiveSessionPhase::listening;
    frame.sourceTextTail.push_back(testing::captionFixtureSegment("The first sentence of the talk.", "La primera."));
    view.render(frame);
    EXPECT_EQ(said, (std::vector<QString>{QStringLiteral("The first sentence of the talk.")}));
    // The translation follows once the reader has about said the sentence: the view's own timer brings it.
    now = 10;
    ASSERT_TRUE(testing::processEventsUntil([&] { return said.size() == 2; }));
    EXPECT_EQ(said.back(), QStringLiteral("La primera."));

    said.clear();
    view.setReadAloud(CaptionReadAloud::translation);
    for (const char* words : {"Second.", "Third.", "Fourth."}) {
        frame.sourceTextTail.push_back(testing::captionFixtureSegment(words, std::string("Es ") + words));
        view.render(frame);
    }
    // Held while the reader speaks; once the oldest waited too long, the newest is said after the skip.
    EXPECT_EQ(said, std::vector<QString>{});
    now = 30;
    ASSERT_TRUE(testing::processEventsUntil([&] { return said.size() >= 2; }));
    EXPECT_EQ(said, (std::vector<QString>{QStringLiteral("跳过 2 句"), QStringLiteral("Es Fourth.")}));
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
