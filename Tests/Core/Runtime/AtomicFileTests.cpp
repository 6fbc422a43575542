/*
 * Checks that AtomicFile gathers content in a hidden temporary file and puts it in the target's
 * place only at commit. The order is open, any number of writes, then commit; discarding or
 * destroying the object before that leaves the target alone. Errors come back as optional values,
 * where nullopt means success. The folder is listed after each scenario to show that no temporary
 * file stays behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Core/Runtime/Files/AtomicFile.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

// Directory iteration has no fixed order, so the names are sorted. A leading dot sorts before
// letters, which lets a test expect the temporary file at index 0.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

TEST(AtomicFileTests, StreamedContentReplacesTheTargetOnlyAtCommitAndKeepsItsPermissions) {
    TemporaryFolder folder;
    const fs::path target = folder / "index.json";
    TemporaryFolder::writeAll(target, "old");
    // Narrower than the mode a new file usually gets, so a commit that did not carry the
    // permissions over would show.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);

    AtomicFile file(target);
    ASSERT_EQ(file.open(), std::nullopt);
    ASSERT_EQ(file.write("new "), std::nullopt);
    ASSERT_EQ(file.write("content"), std::nullopt);
    // The temporary file sits beside the target, hidden, and the target is the old one until the commit.
    const auto during = names(folder.path());
    ASSERT_EQ(during.size(), 2u);
    EXPECT_TRUE(during[0].starts_with(".index.json.tmp-")) << during[0];
    EXPECT_EQ(TemporaryFolder::readAll(target), "old");

    ASSERT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(TemporaryFolder::readAll(target), "new content");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"index.json"});
    // A successful commit also gives up the descriptor, so a writer must not keep using a copy of
    // it afterwards.
    EXPECT_EQ(file.descriptor(), -1);
}

TEST(AtomicFileTests, AWriterMaySeekInTheDescriptorBeforeTheCommit) {
    TemporaryFolder folder;
    const fs::path target = folder / "audio.m4a";
    AtomicFile file(target);
    ASSERT_EQ(file.open(), std::nullopt);
    ASSERT_EQ(file.write("size=????;payload"), std::nullopt);
    // A container writer goes back to fill in a size it only knows at the end.
    ASSERT_EQ(::pwrite(file.descriptor(), "0007", 4, 5), 4);
    ASSERT_EQ(file.commit(), std::nullopt);
    EXPECT_EQ(TemporaryFolder::readAll(target), "size=0007;payload");
}

TEST(AtomicFileTests, WithoutACommitTheTargetStaysAndNothingIsLeftBehind) {
    TemporaryFolder folder;
    const fs::path target = folder / "settings.json";
    TemporaryFolder::writeAll(target, "kept");
    {
        // Leaving this scope without a commit makes the destructor do the cleaning up.
        AtomicFile dropped(target);
        ASSERT_EQ(dropped.open(), std::nullopt);
        ASSERT_EQ(dropped.write("lost"), std::nullopt);
    }
    AtomicFile discarded(target);
    ASSERT_EQ(discarded.open(), std::nullopt);
    discarded.discard();
    // After a discard there is nothing to put in place, so commit reports an error and must not
    // touch the target.
    EXPECT_TRUE(discarded.commit().has_value());
    EXPECT_EQ(TemporaryFolder::readAll(target), "kept");
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"settings.json"});

    // A commit that cannot rename (a non-empty folder is in the way) takes its temporary file away too.
    const fs::path busy = folder / "busy";
    TemporaryFolder::writeAll(busy / "inside", "x");
    AtomicFile blocked(busy);
    ASSERT_EQ(blocked.open(), std::nullopt);
    const auto error = blocked.commit();
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->message.find(busy.string()), std::string::npos) << error->message;
    // The object is still alive here, so the temporary file was removed by the failed commit and
    // not by the destructor.
    EXPECT_EQ(names(folder.path()), (std::vector<std::string>{"busy", "settings.json"}));
    EXPECT_EQ(names(busy), std::vector<std::string>{"inside"});
}

TEST(AtomicFileTests, OpeningFailsWhereNoFileCanBeCreated) {
    TemporaryFolder folder;
    TemporaryFolder::writeAll(folder / "plain", "data");
    // The parent is a regular file, the parent does not exist, or the path ends in a separator and
    // names no file.
    for (const fs::path& target : {folder / "plain" / "child", folder / "missing" / "child", folder / ""}) {
        AtomicFile file(target);
        EXPECT_TRUE(file.open().has_value()) << target;
        EXPECT_EQ(file.descriptor(), -1) << target;
    }
    // The missing parent folder must not have been created along the way.
    EXPECT_EQ(names(folder.path()), std::vector<std::string>{"plain"});
}

}  // namespace
}  // namespace lumenvale
