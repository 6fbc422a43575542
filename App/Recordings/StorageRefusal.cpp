/*
 * Turns a failed write or an unreadable index into one localized sentence that names the place and
 * the remedy. For a write, the file system is asked first: the folders from the base down to the
 * target are checked for a link or a file in the way, and only then do path length and error code
 * decide. Codes without a sentence of their own get a general one with a short phrase for the
 * cause. Nothing is kept between calls, so the answer describes the disk as it is when asked,
 * which may be later than the failure.
 */
#include "App/Recordings/StorageRefusal.hpp"

#include <climits>
#include <vector>

#include "Core/Runtime/Localizer.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale::StorageRefusal {
namespace {

namespace fs = std::filesystem;

// Fills each placeholder at its first occurrence only; a template without %2 simply ignores the
// detail.
std::string refusalWith(std::string_view key, const fs::path& place, const std::string& detail = {}) {
    std::string text = localized(key);
    if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, shortenedPath(place.string()));
    if (const auto at = text.find("%2"); at != std::string::npos) text.replace(at, 2, detail);
    return text;
}

bool isPathTooLong(const fs::path& target, std::error_code error) {
    if (error == std::errc::filename_too_long) return true;
    // PATH_MAX counts the terminating null, so a path of exactly that many bytes is already too
    // long; NAME_MAX does not count it, hence the plain "greater than" for each name below.
    if (target.native().size() >= PATH_MAX) return true;
    for (const auto& name : target) {
        if (name.native().size() > NAME_MAX) return true;
    }
    return false;
}

// The paths from the base down to the target, the base itself left out: where the base lives is the user's choice.
std::vector<fs::path> pathsBelow(const fs::path& base, const fs::path& target) {
    std::vector<fs::path> paths;
    // Works on the text alone and touches no disk: base /d and target /d/a/b give /d/a, then
    // /d/a/b.
    const auto relative = target.lexically_relative(base);
    // A target outside the base cannot be walked from it, so it stands alone in the list.
    if (relative.empty() || *relative.begin() == "..") return {target};
    fs::path at = base;
    for (const auto& name : relative) {
        // A target equal to the base is relative as ".", which leaves the list empty; explain then
        // goes by path length and error code only.
        if (name.empty() || name == ".") continue;
        at /= name;
        paths.push_back(at);
    }
    return paths;
}

}  // namespace

std::string cause(std::error_code error) {
    // An exhausted quota reads like a full disk. It is compared by number because std::errc has no
    // name for it.
    if (error == std::errc::no_space_on_device || error.value() == EDQUOT) return localized("磁盘已满");
    if (error == std::errc::read_only_file_system) return localized("磁盘是只读的");
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return localized("没有写入权限");
    }
    if (error == std::errc::filename_too_long) return localized("路径太长");
    if (error == std::errc::file_too_large) return localized("文件太大");
    if (error == std::errc::io_error) return localized("磁盘读写出错");
    if (error == std::errc::no_such_file_or_directory) return localized("文件或文件夹已不存在");
    if (error == std::errc::is_a_directory) return localized("那里是一个文件夹，不能当作文件写入");
    if (error == std::errc::not_a_directory) return localized("那里有一个同名的文件，不能当作文件夹使用");
    std::string text = localized("系统错误，代码 %1");
    if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, std::to_string(error.value()));
    return text;
}

std::string shortenedPath(std::string_view path, std::size_t maxCharacters) {
    const auto characters = UnicodeText::characters(path);
    // Below 3 there is no room for a start, the ellipsis and an end, so the path is returned
    // whole.
    if (characters.size() <= maxCharacters || maxCharacters < 3) return std::string(path);
    // One character is set aside for the ellipsis and an odd one goes to the start: a limit of 60
    // gives 30 + 1 + 29.
    const std::size_t tail = (maxCharacters - 1) / 2;
    const std::size_t head = maxCharacters - 1 - tail;
    std::string text;
    for (std::size_t i = 0; i < head; ++i) text += characters[i].text;
    text += "…";
    for (std::size_t i = characters.size() - tail; i < characters.size(); ++i) text += characters[i].text;
    return text;
}

std::string explain(const fs::path& base, const fs::path& target, std::error_code error) {
    // A link or a file where a folder belongs is the cause whatever the code says ("not a directory", or a
    // permission error from wherever the link leads).
    const auto paths = pathsBelow(base, target);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::error_code statusError;
        // symlink_status looks at the link itself, where status would follow it and hide the cause
        // sought here.
        const auto type = fs::symlink_status(paths[i], statusError).type();
        if (type == fs::file_type::symlink) return refusalWith("无法写入“%1”：它是一个链接，不是真正的文件夹。请删除这个链接，程序会重新建立文件夹。", paths[i]);
        // The last path is the target, which may rightly be a file; only the paths above it have
        // to be folders. A type of none means the status could not be read, which proves nothing
        // in the way, so the error code decides.
        const bool last = i + 1 == paths.size();
        if (!last && type != fs::file_type::not_found && type != fs::file_type::directory &&
            type != fs::file_type::none) {
            return refusalWith("无法写入“%1”：一个同名的文件挡住了这个文件夹。请移走或重命名这个文件。", paths[i]);
        }
    }
    if (isPathTooLong(target, error)) {
        return refusalWith("无法写入“%1”：路径太长。请把数据文件夹放到路径更短的位置。", target);
    }
    if (error == std::errc::no_space_on_device || error.value() == EDQUOT) {
        return refusalWith("无法写入“%1”：磁盘已满。请清理磁盘空间后再试。", target);
    }
    // The folder that refused is the deepest one that exists: a missing target could not be made inside it.
    fs::path refusing = target;
    // With /d/a present and /d/a/b missing, a write to /d/a/b/c names /d/a. When nothing is
    // missing, the target itself is named.
    for (const auto& path : paths) {
        std::error_code statusError;
        if (fs::symlink_status(path, statusError).type() == fs::file_type::not_found) {
            refusing = path.parent_path();
            break;
        }
    }
    if (error == std::errc::read_only_file_system) {
        return refusalWith("无法写入“%1”：它所在的磁盘是只读的。请把数据文件夹放到可以写入的磁盘上。", refusing);
    }
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return refusalWith("无法写入“%1”：没有写入权限。请给这个文件夹写入权限后再试。", refusing);
    }
    if (error == std::errc::not_a_directory) {
        return refusalWith("无法写入“%1”：它不是一个文件夹。请移走挡在这里的文件。", target);
    }
    if (error == std::errc::file_too_large) {
        return refusalWith("无法写入“%1”：文件太大，超过了程序能读回的大小。原来的文件保持不变。", target);
    }
    return refusalWith("无法写入“%1”（%2）。请检查这个文件夹。", target, cause(error));
}

std::string unreadableIndex(const fs::path& index, std::error_code error) {
    std::error_code statusError;
    // The type on disk counts as well as the code, since reading a folder may have been refused
    // under another error. A link to a folder is not seen as a folder here and is recognised by
    // the code alone.
    const auto type = fs::symlink_status(index, statusError).type();
    if (type == fs::file_type::directory || error == std::errc::is_a_directory) {
        return refusalWith("录音列表“%1”是一个文件夹，无法读取或写入。请移走这个文件夹，下次启动时会重建列表。", index);
    }
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return refusalWith("没有读取录音列表“%1”的权限。请给这个文件读写权限。", index);
    }
    if (error == std::errc::file_too_large) {
        return refusalWith("录音列表“%1”太大，无法读取，已原样保留。请移走这个文件，下次启动时会重建列表。", index);
    }
    return refusalWith("无法读取录音列表“%1”（%2）。", index, cause(error));
}

}  // namespace lumenvale::StorageRefusal
