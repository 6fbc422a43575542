/*
 * Checks the recording pane's two switches, the text that follows one of them, and the pane's
 * layout. A click writes to the settings and updates the pane at once, while a change made in the
 * settings reaches it through a refresh queued on the executor. That refresh shows only after
 * runUntilIdle, so tests of outside changes drain the executor before they look. The fixture's
 * record of writes shows which option a click stored.
 */
#include "App/Settings/Views/Recording/RecordingPane.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "App/Settings/Views/Controls/RowDivider.hpp"
#include "App/Settings/Views/Controls/SGroup.hpp"
#include "App/Settings/Views/Controls/SRow.hpp"
#include "App/Settings/Views/Controls/SettingsRowText.hpp"
#include "App/Settings/Views/Controls/WrappingText.hpp"
#include "App/Views/Controls/SwitchToggle.hpp"
#include "App/Views/Look/Theme.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Tests/App/Preferences/AppSettingsTestSupport.hpp"
#include "Tests/App/Support/QtScreenshots.hpp"
#include "Tests/App/Support/QtTestApplication.hpp"

namespace lumenvale {
namespace {

// The texts under the lossless switch: this one while it is on, the next while it is off.
const QString recordingPaneKeepsWav = QStringLiteral("保存 WAV/PCM 原始音频，文件更大，保留完整采集质量。");
const QString recordingPaneCompresses = QStringLiteral("实时采集仍先写 WAV；停止收尾时压缩为 M4A/AAC，历史记录只保留压缩音频。");

class RecordingPaneTests : public AppSettingsFixture {
protected:
    RecordingPaneTests() { testing::qtTestApplication(); }

    // Builds and shows a pane over freshly loaded settings. Options that are not seeded keep their
    // defaults, and both switches are on by default.
    std::unique_ptr<RecordingPane> makePane(SeededDefaults seeded = {}) {
        // Has to come first, since the pane is built on the settings that this loads.
        load(std::move(seeded));
        auto pane = std::make_unique<RecordingPane>(*settings, executor);
        pane->resize(480, 400);
        pane->show();
        // Lets Qt finish showing and laying out the pane, so that sizes can be read by the caller.
        QApplication::processEvents();
        return pane;
    }

    static QString losslessText(const RecordingPane& pane) {
        return pane.losslessRow()->text()->subText()->text();
    }

    // Runs nothing until told to. As a fixture member it outlives the pane that a test holds, and
    // can still be drained after that pane is gone.
    ManualExecutor executor;
};

TEST_F(RecordingPaneTests, TheLosslessTextFollowsItsSwitchWhetherOrNotRecordingIsOn) {
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "recording on" : "recording off");
        auto pane = makePane({{"recordWhileCaptioning", DefaultsValue(recording)}});
        EXPECT_EQ(pane->recordToggle()->isChecked(), recording);
        // Not seeded, so this is the default, and it holds with recording off too.
        EXPECT_TRUE(pane->losslessToggle()->isChecked());
        EXPECT_EQ(losslessText(*pane), recordingPaneKeepsWav);
        EXPECT_TRUE(pane->losslessToggle()->isEnabled());

        pane->losslessToggle()->click();
        EXPECT_FALSE(settings->recordLosslessAudio.get());
        EXPECT_EQ(losslessText(*pane), recordingPaneCompresses) << "at once, without a round through the executor";
        // The longer text takes a second line: the row has grown to show all of it after one turn of the loop.
        QApplication::processEvents();
        const WrappingText* sub = pane->losslessRow()->text()->subText();
        // Two lines at the width the label really has; the height check that follows makes sure
        // that neither is cut off.
        EXPECT_EQ(sub->lineCount(sub->width()), 2);
        EXPECT_EQ(sub->height(), sub->heightForWidth(sub->width()));
        pane->losslessToggle()->click();
        EXPECT_TRUE(settings->recordLosslessAudio.get());
        EXPECT_EQ(losslessText(*pane), recordingPaneKeepsWav);
        // One write for each click, in order. The list starts empty again in the second round,
        // because makePane loads the settings anew.
        EXPECT_EQ(writesTo("recordLosslessAudio"), (std::vector<DefaultsValue>{false, true}));
        EXPECT_EQ(settings->recordWhileCaptioning.get(), recording) << "the switches are independent";
        EXPECT_TRUE(writesTo("recordWhileCaptioning").empty());
    }
}

TEST_F(RecordingPaneTests, TheRecordSwitchWritesItsOptionAndBothFollowAChangeMadeElsewhere) {
    auto pane = makePane({{"recordLosslessAudio", DefaultsValue(false)}});
    // Only the lossless option was seeded, so the record switch shows its default.
    EXPECT_TRUE(pane->recordToggle()->isChecked());
    EXPECT_FALSE(pane->losslessToggle()->isChecked());
    EXPECT_EQ(losslessText(*pane), recordingPaneCompresses);

    pane->recordToggle()->click();
    // Exactly one write: updating the switch does not store the value a second time.
    EXPECT_EQ(writesTo("recordWhileCaptioning"), (std::vector<DefaultsValue>{false}));
    EXPECT_FALSE(pane->recordToggle()->isChecked());

    // A preset or another window writes the store while the pane is on screen.
    settings->recordWhileCaptioning = true;
    settings->recordLosslessAudio = true;
    // Delivers the queued refreshes. The switches are compared only after this, since these
    // changes did not come from a click.
    executor.runUntilIdle();
    EXPECT_TRUE(pane->recordToggle()->isChecked());
    EXPECT_TRUE(pane->losslessToggle()->isChecked());
    EXPECT_EQ(losslessText(*pane), recordingPaneKeepsWav);

    // A refresh queued before the pane went away finds it gone.
    settings->recordLosslessAudio = false;
    // Destroys the pane while the refresh for the line above is still waiting in the executor.
    pane.reset();
    EXPECT_NO_FATAL_FAILURE(executor.runUntilIdle());
}

TEST_F(RecordingPaneTests, OneUntitledCardWithTwoRowsAndOneDividerInsideTheFixedPadding) {
    auto pane = makePane();
    EXPECT_EQ(pane->findChildren<QScrollArea*>().size(), 0);
    EXPECT_EQ(pane->group()->titleLabel(), nullptr);
    const QMargins margins = pane->layout()->contentsMargins();
    EXPECT_EQ(margins, QMargins(24, 22, 24, 28));
    EXPECT_EQ(pane->group()->geometry().topLeft(), QPoint(24, 22));
    // The side margins are 24 px each, so the card group gets 480 - 48 = 432 px.
    EXPECT_EQ(pane->group()->width(), pane->width() - 48);

    std::vector<QWidget*> rows;
    // Looks at direct children only, so widgets nested inside a row are not counted as rows of the
    // card.
    for (QWidget* child : pane->group()->card()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (dynamic_cast<SRow*>(child) != nullptr || dynamic_cast<RowDivider*>(child) != nullptr) rows.push_back(child);
    }
    // findChildren does not promise order on screen, so the widgets are sorted from top to bottom
    // before they are compared by index.
    std::ranges::sort(rows, {}, [](QWidget* row) { return row->y(); });
    // Stops the test if the number is wrong, because the lines below index all three entries.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], pane->recordRow());
    EXPECT_NE(dynamic_cast<RowDivider*>(rows[1]), nullptr);
    EXPECT_EQ(rows[2], pane->losslessRow());
    EXPECT_EQ(pane->recordRow()->text()->titleLabel()->text(), QStringLiteral("生成字幕同时录音"));
    EXPECT_EQ(pane->recordRow()->text()->subText()->text(),
              QStringLiteral("开启后，每次实时字幕会话会保留一份音频，供历史回放、导出和后续分析使用。"));
    EXPECT_EQ(pane->losslessRow()->text()->titleLabel()->text(), QStringLiteral("录制无损音频"));
    for (SRow* row : {pane->recordRow(), pane->losslessRow()}) {
        EXPECT_EQ(row->checkMark(), nullptr);
        EXPECT_EQ(row->helpButton(), nullptr);
    }
}

TEST_F(RecordingPaneTests, Screenshots) {
    auto pane = makePane({{"recordWhileCaptioning", DefaultsValue(false)}});
    // Paints the window colour behind the pane, which otherwise has no window of its own look to
    // stand on in the picture.
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, Theme::bgWindow());
    pane->setPalette(palette);
    pane->resize(480, 300);
    QApplication::processEvents();
    EXPECT_TRUE(testing::saveScreenshots(*pane, "recording-pane-lossless"));
    // The pane started with recording off and lossless on, so the two clicks swap both, and the
    // second picture shows the opposite state with the longer text.
    pane->losslessToggle()->click();
    pane->recordToggle()->click();
    QApplication::processEvents();
    EXPECT_TRUE(testing::saveScreenshots(*pane, "recording-pane-compressed"));
}

}  // namespace
}  // namespace lumenvale
