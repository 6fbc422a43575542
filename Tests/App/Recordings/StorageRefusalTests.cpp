/*
 * Checks the Chinese sentences shown when recordings cannot be stored or their index cannot be
 * read. Folders, links and files are planted in a temporary folder, then paired with hand-made
 * error codes, so no real disk failure is needed. The texts are searched for the cause, the quoted
 * place and the advice, and several checks also make sure the system's own error message does not
 * leak in.
 */
#include "App/Recordings/StorageRefusal.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "Core/Text/UnicodeText.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

namespace fs = std::filesystem;

TEST(StorageRefusalTests, NamesTheTrueCauseThePlaceAndWhatToDo) {
    TemporaryFolder folder;
    const fs::path base = folder.path() / "Lumenvale";
    const fs::path recordings = base / "Recordings";
    fs::create_directories(base);
    // `plant` sets up the disk before the call, `target` is the path that could not be written,
    // and `named` is the place the sentence must quote, which can be a parent of the target.
    struct Case {
        const char* name;
        std::function<void()> plant;
        fs::path target;
        std::error_code error;
        const char* cause;
        fs::path named;
    };
    const auto none = [] {};
    // The linked folder and "no permission inside" share the same target and error code and differ
    // only in what is planted, so the cause cannot be told from the code alone. With nothing
    // planted, a refused permission names the base folder, while a full disk still names the
    // recordings folder.
    const std::vector<Case> cases = {
        {"linked folder", [&] { fs::create_directory_symlink(folder.path(), recordings); }, recordings / "a.wav",
         std::make_error_code(std::errc::permission_denied), "是一个链接", recordings},
        {"file in the way", [&] { TemporaryFolder::writeAll(recordings, "x"); }, recordings / "a.wav",
         std::make_error_code(std::errc::not_a_directory), "同名的文件挡住了", recordings},
        // A folder that could not be made names the one it was to be made in: that one refused.
        {"no permission", none, recordings, std::make_error_code(std::errc::permission_denied), "没有写入权限", base},
        {"read-only disk", none, recordings, std::make_error_code(std::errc::read_only_file_system), "只读", base},
        {"no permission inside", [&] { fs::create_directories(recordings); }, recordings / "a.wav",
         std::make_error_code(std::errc::permission_denied), "没有写入权限", recordings},
        {"full disk", none, recordings, std::make_error_code(std::errc::no_space_on_device), "磁盘已满", recordings},
        {"name too long", none, recordings, std::make_error_code(std::errc::filename_too_long), "路径太长",
         recordings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts without a recordings folder, whatever the one before left. For the
        // linked case `remove_all` deletes the link and does not follow it, which matters because
        // the link points at the temporary folder holding everything.
        fs::remove_all(recordings);
        c.plant();
        const auto text = StorageRefusal::explain(base, c.target, c.error);
        EXPECT_NE(text.find(c.cause), std::string::npos) << text;
        // The expected path goes through the same shortening as the sentence, so the check holds
        // even when the temporary folder's own path is long.
        EXPECT_NE(text.find("“" + StorageRefusal::shortenedPath(c.named.string()) + "”"), std::string::npos) << text;
        EXPECT_NE(text.find("请"), std::string::npos) << text;  // what to do
        EXPECT_EQ(text.find(c.error.message()), std::string::npos) << text;
        // Clearing after the last case too leaves no recordings folder on disk for the calls
        // below.
        fs::remove_all(recordings);
    }
    // A cause without a sentence of its own is still named in Chinese, never in the system's English words.
    struct Cause {
        std::error_code error;
        const char* words;
    };
    // The first code has words of its own, the second falls back to its number. The 24 is the
    // platform's value for too many open files, so the expected text depends on that numbering.
    for (const Cause& c : {Cause{std::make_error_code(std::errc::io_error), "（磁盘读写出错）"},
                           Cause{std::make_error_code(std::errc::too_many_files_open), "（系统错误，代码 24）"}}) {
        const auto text = StorageRefusal::explain(base, recordings, c.error);
        EXPECT_NE(text.find(c.words), std::string::npos) << text;
        EXPECT_EQ(text.find(c.error.message()), std::string::npos) << text;
    }
    EXPECT_EQ(StorageRefusal::cause(std::make_error_code(std::errc::no_space_on_device)), "磁盘已满");
    // A used-up quota reads the same as a full disk. `std::errc` has no name for it, so the code
    // is built from the raw errno value.
    EXPECT_EQ(StorageRefusal::cause(std::error_code(EDQUOT, std::generic_category())), "磁盘已满");
    EXPECT_EQ(StorageRefusal::cause(std::make_error_code(std::errc::is_a_directory)), "那里是一个文件夹，不能当作文件写入");
    EXPECT_EQ(StorageRefusal::cause(std::make_error_code(std::errc::not_a_directory)),
              "那里有一个同名的文件，不能当作文件夹使用");
}

TEST(StorageRefusalTests, APathFourKilobytesDeepIsTooLongAndShownShortenedInTheMiddle) {
    // In UTF-8 each added folder takes 16 bytes, a slash and five characters of three bytes. From
    // 10 bytes, 262 rounds reach 4202, and the two names after it bring the full path to 4223.
    std::string deep = "/home/user";
    while (deep.size() < 4200) deep += "/深层文件夹";
    deep += "/Lumenvale";
    // The error code is empty, meaning no error, so the cause has to come from the path and not
    // from the code.
    const auto text = StorageRefusal::explain(deep, fs::path(deep) / "Recordings", std::error_code());
    EXPECT_NE(text.find("路径太长"), std::string::npos);
    const auto shown = StorageRefusal::shortenedPath(deep + "/Recordings");
    // The limit is 60 characters, not bytes. The start and end checked below take 11 and 21 of
    // them, leaving 28 for the middle with its ellipsis.
    EXPECT_EQ(UnicodeText::characterCount(shown), 60u);
    EXPECT_EQ(shown.rfind("/home/user/", 0), 0u) << shown;
    EXPECT_TRUE(shown.ends_with("/Lumenvale/Recordings")) << shown;
    EXPECT_NE(shown.find("…"), std::string::npos);
    EXPECT_NE(text.find(shown), std::string::npos);
    EXPECT_EQ(StorageRefusal::shortenedPath("/short/path"), "/short/path");
}

TEST(StorageRefusalTests, AnIndexThatIsAFolderSaysSo) {
    TemporaryFolder folder;
    const auto index = folder.path() / "recordings.json";
    // A real folder takes the index's name, so the disk and the error code agree.
    fs::create_directories(index);
    const auto text = StorageRefusal::unreadableIndex(index, std::make_error_code(std::errc::is_a_directory));
    EXPECT_NE(text.find("是一个文件夹"), std::string::npos) << text;
    EXPECT_NE(text.find("请移走这个文件夹"), std::string::npos) << text;
}

TEST(StorageRefusalTests, AnIndexTooLargeToReadIsKeptAndSaysSoInChinese) {
    TemporaryFolder folder;
    const auto index = folder.path() / "recordings.json";
    // No index is created here, so the words about size can only follow from the error code.
    const auto text = StorageRefusal::unreadableIndex(index, std::make_error_code(std::errc::file_too_large));
    EXPECT_NE(text.find("太大"), std::string::npos) << text;
    EXPECT_NE(text.find("已原样保留"), std::string::npos) << text;
    EXPECT_EQ(text.find(std::make_error_code(std::errc::file_too_large).message()), std::string::npos) << text;
}

}  // namespace
}  // namespace lumenvale
