/*
 * Hands literal XML strings to QtAppcastParser and compares the optional it returns. An accepted
 * feed gives a vector of AppcastItem, which may be empty, and a rejected feed gives std::nullopt
 * with no partial list. The string builders nest, fields into item() and items into feed(), so a
 * broken case can be a good feed with one thing changed.
 */
#include <gtest/gtest.h>

#include <string>

#include "App/Updates/QtAppcastParser.hpp"

namespace lumenvale {
namespace {

std::string feed(const std::string& items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<appcast>\n" + items + "</appcast>\n";
}

std::string item(const std::string& fields) {
    return "  <item>" + fields + "</item>\n";
}

const std::string version = "<version>0.2.0</version>";
const std::string displayVersion = "<displayVersion>0.2 预览版</displayVersion>";
const std::string notes = "<releaseNotes>https://lumenvale.example/notes/0.2</releaseNotes>";

TEST(QtAppcastParserTests, ReadsItemsInFeedOrderAndIgnoresUnknownElements) {
    // The first item carries a channel and an unknown element that itself has a child. The second
    // has its fields in another order, spaces around its link and no channel: the spaces must be
    // trimmed, "&amp;" must become "&", and the channel must be std::nullopt rather than an empty
    // string.
    const auto items = QtAppcastParser().parse(feed(
        "<title>Lumen Vale</title>\n" +
        item(version + displayVersion + "<channel>beta</channel>" + notes + "<size><b>12</b></size>") +
        item("\n    <releaseNotes> https://lumenvale.example/n?a=1&amp;b=2 </releaseNotes>\n"
             "    <displayVersion>0.1.1</displayVersion>\n    <version>0.1.1</version>\n")));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0], (AppcastItem{"0.2.0", "0.2 预览版", "beta", "https://lumenvale.example/notes/0.2"}));
    EXPECT_EQ((*items)[1], (AppcastItem{"0.1.1", "0.1.1", std::nullopt, "https://lumenvale.example/n?a=1&b=2"}));

    // A feed without items is valid: the result holds an empty vector, which is not the same as
    // the std::nullopt of a rejected feed.
    EXPECT_EQ(QtAppcastParser().parse(feed("")), std::vector<AppcastItem>{});
    EXPECT_EQ(QtAppcastParser().parse("<appcast/>"), std::vector<AppcastItem>{});
}

TEST(QtAppcastParserTests, RejectsTheWholeFeedForAnyBrokenItem) {
    const std::string good = item(version + displayVersion + notes);
    // Cases that put a good item before the bad one check that items already read are dropped too.
    // The "cut off" body keeps 60 characters: 39 for the XML declaration line, 10 for the root's
    // line, 8 for the indented item tag, and then "<ve", so it ends inside a tag.
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"empty body", ""},
        {"not XML", "{\"items\": []}"},
        {"cut off", feed(good).substr(0, 60)},
        {"other root", "<rss>" + good + "</rss>"},
        {"document type", "<!DOCTYPE appcast [<!ENTITY v \"0.2.0\">]>" + feed(good)},
        {"unknown entity", feed(item("<version>&v;</version>" + displayVersion + notes))},
        {"no version", feed(good + item(displayVersion + notes))},
        {"version twice", feed(item(version + version + displayVersion + notes))},
        {"version with a word", feed(item("<version>0.2.0-beta</version>" + displayVersion + notes))},
        {"element inside a field", feed(item("<version><b>0.2.0</b></version>" + displayVersion + notes))},
        {"no display version", feed(item(version + notes))},
        {"empty display version", feed(item(version + "<displayVersion> </displayVersion>" + notes))},
        {"display version with a line break", feed(item(version + "<displayVersion>0.2&#10;x</displayVersion>" + notes))},
        {"display version too long", feed(item(version + "<displayVersion>" + std::string(65, 'v') +
                                                "</displayVersion>" + notes))},
        {"no release notes", feed(item(version + displayVersion))},
        {"http release notes", feed(item(version + displayVersion +
                                         "<releaseNotes>http://lumenvale.example/notes</releaseNotes>"))},
        {"javascript release notes", feed(item(version + displayVersion +
                                               "<releaseNotes>javascript:alert(1)</releaseNotes>"))},
        {"release notes without a host", feed(item(version + displayVersion + "<releaseNotes>https:///x</releaseNotes>"))},
        {"channel with a space", feed(item(version + displayVersion + "<channel>be ta</channel>" + notes))},
        {"two roots", feed(good) + "<appcast/>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QtAppcastParser().parse(c.body), std::nullopt) << c.name;
    }
    // The unchanged item must pass, or the cases above could be failing for a fault in the parts
    // they share.
    EXPECT_TRUE(QtAppcastParser().parse(feed(good)));
}

}  // namespace
}  // namespace lumenvale
