/*
 * Checks the autostart entry from both sides: the text written for a program path, and whether an
 * entry found on disk counts as starting this program. A small reader written here undoes the Exec
 * escaping independently, so the writer is not tested against itself. The later tests run
 * registration, status and removal on real files in a temporary folder, including an entry under a
 * former file name. registerItem() and unregisterItem() return a failure if there is one, so
 * EXPECT_FALSE on them means success.
 */
#include "Platform/System/XdgAutostartLoginItem.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Tests/Support/ScopedEnvironment.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;
using LoginStatus = LoginItemService::Status;

// What a desktop reads back from an Exec value: string escapes first, then field codes, then quoting.
std::vector<std::string> parseExec(const std::string& value) {
    // The order of the three passes matters, as each undoes one layer of the writer's work. A
    // quote in the path stands in the file as two backslashes and a quote; this pass leaves one
    // backslash and the quote, and the last pass leaves the quote alone.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            unescaped += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next == 's' ? ' ' : next;
        } else {
            unescaped += value[i];
        }
    }
    std::string expanded;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        // A literal percent sign is written twice, so "100%%" gives "100%". A single one would
        // start a field code such as %u and be replaced by the desktop.
        if (unescaped[i] == '%') {
            // These checks do not stop the loop. With a percent sign at the very end, index size()
            // still reads the string's closing null character, so the lines below stay in bounds.
            EXPECT_LT(i + 1, unescaped.size());
            EXPECT_EQ(unescaped[i + 1], '%') << "a field code would be expanded";
            ++i;
        }
        expanded += unescaped[i];
    }
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false;
    bool inArgument = false;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        const char c = expanded[i];
        if (inQuotes) {
            if (c == '"') {
                // Closing the quote does not end the argument; a blank or the end of the text
                // does.
                inQuotes = false;
            } else if (c == '\\' && i + 1 < expanded.size() && std::string("\"`$\\").find(expanded[i + 1]) != std::string::npos) {
                current += expanded[++i];
            } else {
                // A backslash gets here if the character after it is not one of the four that may
                // be escaped, and that counts as an error too.
                EXPECT_TRUE(c != '"' && c != '`' && c != '$' && c != '\\') << "unescaped reserved character";
                current += c;
            }
        } else if (c == ' ') {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            // Setting inArgument here makes an empty pair of quotes count as an argument.
            inQuotes = inArgument = true;
        } else {
            // Stricter than a desktop would be: the writer is expected to quote the whole path, so
            // bare text is a failure.
            ADD_FAILURE() << "character outside quotes: " << c;
        }
    }
    EXPECT_FALSE(inQuotes);
    if (inArgument) arguments.push_back(current);
    return arguments;
}

// The raw value of `key` in an entry.
std::string keyValue(const std::string& entry, const std::string& key) {
    // The leading line break ties the match to the start of a line, so looking for Exec does not
    // hit TryExec. It also means a key on the very first line is not found; that line holds the
    // group header.
    const auto start = entry.find("\n" + key + "=");
    EXPECT_NE(start, std::string::npos) << key;
    if (start == std::string::npos) return {};
    // The 2 covers the line break and the equals sign: for Exec the value starts 6 characters
    // after the match. If no line break follows, substr runs to the end of the text.
    const auto from = start + key.size() + 2;
    return entry.substr(from, entry.find('\n', from) - from);
}

std::string execValue(const std::string& entry) { return keyValue(entry, "Exec"); }

// The same path appears in two forms. TryExec holds it with its quotes as they are, while Exec
// wraps it in quotes and escapes the inner ones twice, once for quoting and once as a string
// value.
TEST(XdgAutostartLoginItemTests, EntryNamesTheApplicationItsIconAndQuotesAPathWithABlankAndAQuote) {
    const auto entry = XdgAutostartLoginItem::desktopEntry("/opt/My Apps/Lumen \"Vale\"/lumenvale");
    EXPECT_EQ(entry,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Lumenvale\n"
              "Comment=Live captions and on-device translation\n"
              "Comment[zh_CN]=实时字幕与本机翻译\n"
              "Icon=app.lumenvale.captions\n"
              "TryExec=/opt/My Apps/Lumen \"Vale\"/lumenvale\n"
              "Exec=\"/opt/My Apps/Lumen \\\\\"Vale\\\\\"/lumenvale\"\n"
              "Terminal=false\n"
              "StartupWMClass=Lumenvale\n");
}

TEST(XdgAutostartLoginItemTests, ExecLineStartsExactlyThePathWhateverItHolds) {
    // Between them the paths hold blanks, the four characters reserved inside quotes, a percent
    // sign, shell operators, a line break and a tab.
    const std::string paths[] = {
        "/usr/bin/lumenvale",
        "/home/a b/Lumen \"Vale\"/lumenvale",
        "/tmp/back\\slash/$HOME/`id`/100%/x",
        "/tmp/it's; rm -rf ~ &/|>/lumenvale",
        "/tmp/new\nline/tab\there/lumenvale",
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto entry = XdgAutostartLoginItem::desktopEntry(path);
        const auto exec = execValue(entry);
        EXPECT_EQ(exec.find('\n'), std::string::npos);
        // One argument equal to the path means nothing was split, expanded or lost. A raw line
        // break would cut the value short in keyValue and fail here.
        EXPECT_EQ(parseExec(exec), std::vector<std::string>{path});
    }
}

TEST(XdgAutostartLoginItemTests, TryExecNamesTheSameFileSoALoginAfterTheRemovalSkipsTheEntry) {
    // A string value, unquoted: only the backslash and control characters are escaped.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/lumenvale", "/usr/bin/lumenvale"},
        {"/home/a b/Lumen \"Vale\"/100%/lumenvale", "/home/a b/Lumen \"Vale\"/100%/lumenvale"},
        {"/tmp/back\\slash/lumenvale", "/tmp/back\\\\slash/lumenvale"},
        {"/tmp/new\nline/tab\there/lumenvale", "/tmp/new\\nline/tab\\there/lumenvale"},
    };
    // keyValue does not unescape, so the expected side is the text as it stands in the file. The
    // percent sign stays single, unlike in Exec.
    for (const auto& [path, value] : cases) {
        EXPECT_EQ(keyValue(XdgAutostartLoginItem::desktopEntry(path), "TryExec"), value) << path;
    }
}

TEST(XdgAutostartLoginItemTests, RegistersAndUnregistersTheEntryUnderXdgConfigHome) {
    TemporaryFolder folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.path().c_str());
    const auto entryPath = XdgAutostartLoginItem::defaultEntryPath();
    EXPECT_EQ(entryPath, folder.path() / "autostart" / "app.lumenvale.captions.desktop");

    XdgAutostartLoginItem item(entryPath, "/opt/Lumen Vale/lumenvale");
    EXPECT_EQ(item.status(), LoginStatus::notRegistered);
    // The test does not create the autostart folder, so registering has to.
    EXPECT_FALSE(item.registerItem());
    EXPECT_EQ(item.status(), LoginStatus::enabled);
    EXPECT_EQ(TemporaryFolder::readAll(entryPath), XdgAutostartLoginItem::desktopEntry("/opt/Lumen Vale/lumenvale"));
    EXPECT_FALSE(item.unregisterItem());
    EXPECT_EQ(item.status(), LoginStatus::notRegistered);
    EXPECT_FALSE(fs::exists(entryPath));
    // Nothing to remove is no failure.
    EXPECT_FALSE(item.unregisterItem());
}

TEST(XdgAutostartLoginItemTests, AnEntryCountsOnlyWhenItStartsThisProgramAndIsNotHidden) {
    TemporaryFolder folder;
    const auto entryPath = folder.path() / "app.lumenvale.captions.desktop";
    const std::string ours = XdgAutostartLoginItem::desktopEntry("/opt/Lumen Vale/lumenvale");
    struct Case {
        std::string entry;
        LoginStatus expected;
    };
    // Hidden counts inside the [Desktop Entry] group, with or without blanks around the equals
    // sign, but not in an action group further down. Arguments after the program do not matter.
    // The program is compared as a whole path, so neither "lumenvale-old" nor the unquoted
    // "/opt/Lumen" matches.
    const std::vector<Case> cases = {
        {ours, LoginStatus::enabled},
        {ours + "Hidden=false\n", LoginStatus::enabled},
        {ours + "Hidden=true\n", LoginStatus::notRegistered},
        {ours + "Hidden = true\n", LoginStatus::notRegistered},
        {ours + "[Desktop Action quit]\nHidden=true\nExec=/usr/bin/other\n", LoginStatus::enabled},
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/Lumen Vale/lumenvale\" --hidden %u\n", LoginStatus::enabled},
        {"[Desktop Entry]\nType=Application\nExec=/usr/bin/other-program\n", LoginStatus::notRegistered},
        {"[Desktop Entry]\nType=Application\nExec=\"/opt/Lumen Vale/lumenvale-old\"\n", LoginStatus::notRegistered},
        {"[Desktop Entry]\nType=Application\nExec=/opt/Lumen\n", LoginStatus::notRegistered},
        {"[Desktop Entry]\nType=Application\n", LoginStatus::notRegistered},
        {"[Other Group]\nExec=\"/opt/Lumen Vale/lumenvale\"\n", LoginStatus::notRegistered},
    };
    // One item serves all the cases while the file changes under it, so status() has to read the
    // file on each call.
    XdgAutostartLoginItem item(entryPath, "/opt/Lumen Vale/lumenvale");
    for (const auto& c : cases) {
        TemporaryFolder::writeAll(entryPath, c.entry);
        EXPECT_EQ(item.status(), c.expected) << c.entry;
    }
    // A path without blanks may stand unquoted, as people write it by hand.
    TemporaryFolder::writeAll(entryPath, "[Desktop Entry]\nExec=/usr/bin/lumenvale\n");
    EXPECT_EQ(XdgAutostartLoginItem(entryPath, "/usr/bin/lumenvale").status(), LoginStatus::enabled);
    // What registering writes reads back as this program, whatever the path holds.
    for (const std::string path :
         {"/home/a b/Lumen \"Vale\"/lumenvale", "/tmp/back\\slash/$HOME/`id`/100%/x", "/tmp/new\nline/tab\there/x"}) {
        // The entry path is the same in each round, so registering also has to replace the entry
        // left by the round before.
        XdgAutostartLoginItem registered(entryPath, path);
        ASSERT_FALSE(registered.registerItem());
        EXPECT_EQ(registered.status(), LoginStatus::enabled) << path;
        // One more character at the end of the path is already another program.
        EXPECT_EQ(XdgAutostartLoginItem(entryPath, path + "2").status(), LoginStatus::notRegistered) << path;
    }
}

// Earlier builds wrote "lumenvale.desktop", pointing into the build folder of the day.
TEST(XdgAutostartLoginItemTests, TheFormerEntryStandsInUntilRegisteringOrUnregisteringRemovesIt) {
    TemporaryFolder folder;
    const auto entryPath = folder.path() / "app.lumenvale.captions.desktop";
    // The former name is looked up in the same folder as the present entry.
    const auto former = XdgAutostartLoginItem::formerEntryPath(entryPath);
    EXPECT_EQ(former, folder.path() / "lumenvale.desktop");
    const std::string oldBuild = "/home/u/clone/build/bin/lumenvale";
    const std::string formerEntry =
        "[Desktop Entry]\nType=Application\nName=Lumen Vale\nExec=\"" + oldBuild + "\"\nTerminal=false\n";

    // The program has moved: the former entry starts the old path, so this one is not registered yet.
    TemporaryFolder::writeAll(former, formerEntry);
    XdgAutostartLoginItem installed(entryPath, "/usr/bin/lumenvale");
    EXPECT_EQ(installed.status(), LoginStatus::notRegistered);
    EXPECT_FALSE(installed.registerItem());
    EXPECT_EQ(installed.status(), LoginStatus::enabled);
    // Registering removed the former entry although it starts another path than the installed
    // program. Left in place, it would start the old build at login as well.
    EXPECT_FALSE(fs::exists(former));

    // The program that wrote the former entry still counts it as its registration, and unregistering ends both.
    TemporaryFolder::writeAll(former, formerEntry);
    // Drops the entry registered above, so the former file alone decides the status.
    fs::remove(entryPath);
    XdgAutostartLoginItem fromBuild(entryPath, oldBuild);
    EXPECT_EQ(fromBuild.status(), LoginStatus::enabled);
    EXPECT_FALSE(fromBuild.unregisterItem());
    EXPECT_EQ(fromBuild.status(), LoginStatus::notRegistered);
    EXPECT_FALSE(fs::exists(former));

    // A "lumenvale.desktop" that starts something else is the user's own and stays.
    const std::string someoneElses = "[Desktop Entry]\nType=Application\nExec=/usr/bin/lumenvale-notes\n";
    TemporaryFolder::writeAll(former, someoneElses);
    // Registering and unregistering both look at the former file, so both run before its text is
    // compared.
    EXPECT_FALSE(installed.registerItem());
    EXPECT_FALSE(installed.unregisterItem());
    EXPECT_EQ(TemporaryFolder::readAll(former), someoneElses);
}

TEST(XdgAutostartLoginItemTests, ReportsAFolderThatCannotBeMade) {
    TemporaryFolder folder;
    // A plain file takes the folder's name, so creating the folder fails whatever rights the test
    // runs with.
    TemporaryFolder::writeAll(folder.path() / "autostart", "a file where the folder should be");
    XdgAutostartLoginItem item(folder.path() / "autostart" / "app.lumenvale.captions.desktop", "/usr/bin/lumenvale");
    const auto failure = item.registerItem();
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->description.find("autostart"), std::string::npos);
    // Asking for the status below a path that is not a folder has to give an answer, not an error.
    EXPECT_EQ(item.status(), LoginStatus::notRegistered);
}

// The literal is the file name of the test binary, so renaming that program means changing it
// here.
TEST(XdgAutostartLoginItemTests, CurrentExecutableIsThisTestProgram) {
    EXPECT_EQ(XdgAutostartLoginItem::currentExecutable().filename(), "LumenvalePlatformTests");
}

}  // namespace
}  // namespace lumenvale
