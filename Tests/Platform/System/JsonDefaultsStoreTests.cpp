/*
 * Runs a settings store against real files in a temporary folder. Changes are held in memory and
 * reach the JSON file on a flush or when the store is destroyed; opening a second store on the
 * same path plays the part of a restart. A file that cannot be read is renamed and kept, the store
 * starts empty, and the cause is reported through an event, the log and a notice for the person.
 * Size limits hold for writing as well as reading, so that a saved file can be opened again.
 */
#include "Platform/System/JsonDefaultsStore.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Core/Runtime/Json/Json.hpp"
#include "Tests/Core/Log/RecordingLogBackend.hpp"
#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// One report a store made through the callback given to it in open().
struct Event {
    std::string name;
    nlohmann::json fields;
    bool important;
};

class JsonDefaultsStoreTests : public ::testing::Test {
protected:
    fs::path file() const { return folder.path() / "Lumenvale" / "defaults.json"; }

    // Makes a new store on the same path with each call, so it reads whatever the file holds at
    // that moment. The callback refers to the fixture, and the reports of all stores opened in a
    // test land in the same list.
    std::unique_ptr<JsonDefaultsStore> open() {
        return std::make_unique<JsonDefaultsStore>(
            file(), [this](std::string_view name, const nlohmann::json& fields, bool important, std::source_location) {
                events.push_back({std::string(name), fields, important});
            });
    }

    // Finds the renamed files by the prefix of their names. The settings folder must exist
    // already, since the directory iterator throws on a missing one.
    std::vector<fs::path> setAsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(file().parent_path())) {
            if (entry.path().filename().string().starts_with("defaults.json.unreadable-")) found.push_back(entry.path());
        }
        return found;
    }

    TemporaryFolder folder;
    ScopedRecordingLog log;
    std::vector<Event> events;
};

TEST_F(JsonDefaultsStoreTests, DefaultPathFollowsXdgConfigHome) {
    ScopedEnvironment config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(JsonDefaultsStore::defaultPath(), fs::path("/cfg/Lumenvale/defaults.json"));
}

TEST_F(JsonDefaultsStoreTests, KeepsEveryKindApartAcrossARestart) {
    {
        // No flush is called in this block: the store's destruction at its end is what writes the
        // file read below.
        auto store = open();
        EXPECT_FALSE(store->value("keepOnTop"));
        store->set("keepOnTop", true);
        store->set("smoothPaceMS", 150);
        store->set("freezeStableSeconds", 2.0);
        store->set("translationBackend", "苹果");
        store->set("smoothPaceMS", 120);
        // Until written, reads come from memory.
        EXPECT_EQ(store->value("smoothPaceMS"), DefaultsValue(120));
    }
    const auto text = TemporaryFolder::readAll(file());
    // Keys are sorted and not in the order they were set, and the repeated key appears once with
    // its last value. The 2.0 keeps its fraction so that it comes back as a double and not as an
    // integer.
    EXPECT_EQ(text,
              "{\n  \"freezeStableSeconds\" : 2.0,\n  \"keepOnTop\" : true,\n  \"smoothPaceMS\" : 120,\n"
              "  \"translationBackend\" : \"苹果\"\n}\n");
    auto reopened = open();
    EXPECT_EQ(reopened->value("keepOnTop"), DefaultsValue(true));
    EXPECT_EQ(reopened->value("smoothPaceMS"), DefaultsValue(120));
    EXPECT_EQ(reopened->value("freezeStableSeconds"), DefaultsValue(2.0));
    EXPECT_EQ(reopened->value("translationBackend"), DefaultsValue("苹果"));
    EXPECT_FALSE(reopened->setAsidePath());
    EXPECT_TRUE(events.empty());
}

TEST_F(JsonDefaultsStoreTests, ReadsForeignKindsWithoutConvertingAndKeepsThem) {
    // The value of "c" is 2^64 - 1, more than a signed 64-bit integer holds; the array and the
    // null are kinds a setting cannot have.
    TemporaryFolder::writeAll(file(), R"({"a": 2.5, "b": "5", "c": 18446744073709551615, "d": [1, 2], "e": null})");
    auto store = open();
    EXPECT_EQ(store->value("a"), DefaultsValue(2.5));
    EXPECT_EQ(store->value("b"), DefaultsValue("5"));
    EXPECT_FALSE(store->value("c")->asInteger());
    EXPECT_EQ(store->value("d"), DefaultsValue(DefaultsValue::Other{}));
    EXPECT_EQ(store->value("e"), DefaultsValue(DefaultsValue::Other{}));
    store->set("f", false);
    store->flush();
    const auto written = Json::parse(TemporaryFolder::readAll(file()));
    ASSERT_TRUE(written);
    // Saving another key rewrites the whole file, so values the store cannot interpret have to be
    // carried along unchanged.
    EXPECT_EQ((*written)["d"], nlohmann::json::array({1, 2}));
    EXPECT_TRUE((*written)["e"].is_null());
    EXPECT_EQ((*written)["f"], false);
}

TEST_F(JsonDefaultsStoreTests, UnreadableFileIsMovedAsideAndNeverOverwritten) {
    // Arrays nested 50,000 deep under an unknown key: refused before anything walks them.
    const std::string deep = "{\"unknown\": " + std::string(50000, '[') + std::string(50000, ']') + "}";
    // In turn: JSON cut off in the middle, valid JSON whose root is not an object, bytes that are
    // not UTF-8, and nesting that is too deep.
    for (const std::string& bad : {std::string("{\"keepOnTop\": tru"), std::string("[1, 2]"), std::string("\xff\xfe"), deep}) {
        SCOPED_TRACE(bad.substr(0, 40));
        events.clear();
        // Clears the file set aside in the previous round; otherwise setAsideFiles() would find
        // more than the one expected.
        fs::remove_all(file().parent_path());
        TemporaryFolder::writeAll(file(), bad);
        auto store = open();
        ASSERT_TRUE(store->setAsidePath());
        EXPECT_EQ(setAsideFiles(), std::vector<fs::path>{*store->setAsidePath()});
        EXPECT_EQ(TemporaryFolder::readAll(*store->setAsidePath()), bad);
        EXPECT_FALSE(fs::exists(file()));
        EXPECT_FALSE(store->value("keepOnTop"));

        store->set("keepOnTop", false);
        store->flush();
        // The new settings go into a fresh file, and the one set aside keeps its bytes.
        EXPECT_EQ(TemporaryFolder::readAll(*store->setAsidePath()), bad);
        // This second store reads a good file, so it adds no event and the count below remains
        // one.
        EXPECT_EQ(open()->value("keepOnTop"), DefaultsValue(false));

        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "settings.defaults.unreadable");
        EXPECT_TRUE(events[0].important);
        EXPECT_EQ(events[0].fields["movedTo"], store->setAsidePath()->string());
    }
    const auto entries = log.backend().entries();
    // Guards the call to back(), which is undefined on an empty list.
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().type, LogMessageType::error);
}

TEST_F(JsonDefaultsStoreTests, SecondUnreadableFileInTheSameSecondGetsItsOwnName) {
    TemporaryFolder::writeAll(file(), "first");
    auto first = open();
    TemporaryFolder::writeAll(file(), "second");
    // The first file was moved away, so the path is free for another bad one. The two set-aside
    // names must differ, or the second move would replace the first file.
    auto second = open();
    ASSERT_TRUE(first->setAsidePath() && second->setAsidePath());
    EXPECT_NE(*first->setAsidePath(), *second->setAsidePath());
    EXPECT_EQ(TemporaryFolder::readAll(*first->setAsidePath()), "first");
    EXPECT_EQ(TemporaryFolder::readAll(*second->setAsidePath()), "second");
}

// A file larger than any settings of ours is kept aside whole and the person is told in Chinese; a value that
// would make the file larger than its reader takes is never written, so the settings in the file survive.
TEST_F(JsonDefaultsStoreTests, NeverWritesAFileItCouldNotReadBackAndKeepsATooLargeOneAside) {
    auto store = open();
    EXPECT_FALSE(store->unreadableNotice());
    store->set("keepOnTop", true);
    // The text alone is as long as the whole file may be, so with its key and quotes it cannot
    // fit.
    store->set("translationLanguage", std::string(JsonDefaultsStore::maxFileBytes, 'x'));
    // A change after the refused one must still be saved.
    store->set("fontSize", std::int64_t{18});
    store->flush();
    // The refused value is dropped from memory too, so reads agree with what a restart will find.
    EXPECT_FALSE(store->value("translationLanguage"));
    EXPECT_LE(fs::file_size(file()), JsonDefaultsStore::maxFileBytes);
    auto reopened = open();
    EXPECT_FALSE(reopened->setAsidePath());
    EXPECT_EQ(reopened->value("keepOnTop"), DefaultsValue(true));
    EXPECT_EQ(reopened->value("fontSize"), DefaultsValue(std::int64_t{18}));
    EXPECT_FALSE(reopened->value("translationLanguage"));
    // A store may write when it is destroyed, so both are gone before the file is replaced by
    // hand.
    reopened.reset();
    store.reset();

    // Valid JSON, one byte over the limit: set aside unread, byte for byte, with a notice that says why.
    std::string large = "{\"keepOnTop\": true, \"padding\": \"";
    // The padding brings the text to one byte under the limit, and the two closing characters then
    // take it to one byte over.
    large += std::string(JsonDefaultsStore::maxFileBytes - large.size() - 1, ' ');
    large += "\"}";
    ASSERT_EQ(large.size(), JsonDefaultsStore::maxFileBytes + 1);
    TemporaryFolder::writeAll(file(), large);
    auto tooLarge = open();
    ASSERT_TRUE(tooLarge->setAsidePath());
    EXPECT_EQ(fs::file_size(*tooLarge->setAsidePath()), large.size());
    EXPECT_FALSE(tooLarge->value("keepOnTop"));
    const auto notice = tooLarge->unreadableNotice();
    ASSERT_TRUE(notice);
    EXPECT_EQ(*notice, "设置文件太大，无法读取，已原样保留为“" + tooLarge->setAsidePath()->filename().string() +
                           "”。本次使用默认设置。");
}

// The writer holds the file to the size the reader takes, in whichever form fits: a file under the cap only when
// compact keeps every later change, and a change that fits in neither form is told at once.
TEST_F(JsonDefaultsStoreTests, ASettingThatFitsCompactIsSavedAndOneThatFitsNoFormIsToldAtOnce) {
    // A million one-digit numbers with their commas take about 2 MB in compact form. The two
    // assertions below hold the premise of the test: this form is under the limit and the indented
    // one is over it.
    std::string compact = "{\"junk\":[";
    for (int i = 0; i < 1'000'000; ++i) compact += i == 0 ? "0" : ",0";
    compact += "],\"translationEnabled\":true}";
    ASSERT_LT(compact.size(), JsonDefaultsStore::maxFileBytes);
    ASSERT_GT(Json::encodePrettySorted(*Json::parse(compact))->size(), JsonDefaultsStore::maxFileBytes);
    TemporaryFolder::writeAll(file(), compact);

    std::vector<std::string> refusals;
    auto store = open();
    store->onSaveRefused = [&](const std::string& text) { refusals.push_back(text); };
    ASSERT_FALSE(store->setAsidePath());
    store->set("translationEnabled", false);
    store->flush();
    // The indented form did not fit, yet nothing was refused, because the compact form was written
    // instead.
    EXPECT_TRUE(refusals.empty());
    EXPECT_LE(fs::file_size(file()), JsonDefaultsStore::maxFileBytes);
    auto reopened = open();
    EXPECT_FALSE(reopened->setAsidePath());
    EXPECT_EQ(reopened->value("translationEnabled"), DefaultsValue(false));

    store->set("translationLanguage", std::string(JsonDefaultsStore::maxFileBytes, 'x'));
    // The refusal is reported from within set(), before any flush, so the person hears of it at
    // the moment of the change.
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0], "设置改动无法保存：设置文件“" + file().string() +
                               "”会超过 4 MB 的上限。把它移到别处后重新启动 Lumenvale，设置会恢复为默认值。");
    EXPECT_FALSE(store->value("translationLanguage"));
}

// Valid JSON under the cap that the reader still refuses is set aside with the reason it was refused for.
TEST_F(JsonDefaultsStoreTests, AFileRefusedForItsContentNamesThatCauseNotDamage) {
    // A million empty objects come to about 3 MB, under the size limit. A million plain numbers
    // were accepted in the test above, so the number of elements alone is not what gets this file
    // refused.
    std::string many = "{\"junk\":[";
    for (int i = 0; i < 1'000'000; ++i) many += i == 0 ? "{}" : ",{}";
    many += "]}";
    // A hundred levels are already too many, although the text is only a few hundred bytes long.
    const std::string deep = "{\"junk\":" + std::string(100, '[') + std::string(100, ']') + "}";
    const struct {
        std::string text;
        std::string said;
    } cases[] = {
        {many, "设置文件里的内容太多，无法读取"},
        {deep, "设置文件的层次嵌套太深，无法读取"},
        {"{\"keepOnTop\": tru", "设置文件已损坏，无法读取"},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.said);
        // Shows that the size cannot be the cause, so the notice has to name another.
        ASSERT_LT(refused.text.size(), JsonDefaultsStore::maxFileBytes);
        TemporaryFolder::writeAll(file(), refused.text);
        auto store = open();
        ASSERT_TRUE(store->setAsidePath());
        // Only the opening words depend on the cause; the name of the kept file and the closing
        // sentence are the same for each.
        EXPECT_EQ(store->unreadableNotice(), refused.said + "，已原样保留为“" +
                                                 store->setAsidePath()->filename().string() + "”。本次使用默认设置。");
    }
}

// JSON has no notation for NaN or infinity, so set() has to turn them away before they can reach
// the file.
TEST_F(JsonDefaultsStoreTests, NonFiniteDoubleIsRefusedAndTheStoredValueKept) {
    auto store = open();
    store->set("freezeStableSeconds", 0.6);
    store->set("freezeStableSeconds", std::numeric_limits<double>::quiet_NaN());
    store->set("duplicateCommitWindowSeconds", std::numeric_limits<double>::infinity());
    store->flush();
    // The refused NaN leaves the earlier 0.6 in place, while the infinity, which had no earlier
    // value, leaves its key absent.
    EXPECT_EQ(store->value("freezeStableSeconds"), DefaultsValue(0.6));
    EXPECT_FALSE(store->value("duplicateCommitWindowSeconds"));
    // A fresh store reads the file itself, which shows that the 0.6 was written and not just kept
    // in memory.
    EXPECT_EQ(open()->value("freezeStableSeconds"), DefaultsValue(0.6));
}

}  // namespace
}  // namespace lumenvale
