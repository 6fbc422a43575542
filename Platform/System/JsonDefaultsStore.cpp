/*
 * Holds the settings as one JSON object in memory and saves the whole of it after a change.
 * Construction reads the file; one that cannot be used is renamed aside and the store starts
 * empty. A set changes the document at once, then leaves the encoded text in a single slot guarded
 * by a mutex, from which a job on the writer takes it to disk. Reads are answered from memory, so
 * they see a new value before it is written.
 */
#include "Platform/System/JsonDefaultsStore.hpp"

#include <cmath>
#include <limits>

#include "Core/Log/LumenvaleLog.hpp"
#include "Core/Log/LumenvalePaths.hpp"
#include "Core/Runtime/Files/AtomicWrite.hpp"
#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Json/JsonBoundedReader.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Runtime/Executors/SystemClock.hpp"
#include "Core/Text/WallClockText.hpp"
#include "Core/Translation/LocalizedFormat.hpp"

namespace lumenvale {

namespace {

std::string utcStamp() { return WallClockText::utc(SystemClock::shared().wallNow(), "%Y%m%dT%H%M%SZ"); }

DefaultsValue fromJson(const nlohmann::json& stored) {
    switch (stored.type()) {
        case nlohmann::json::value_t::boolean:
            return stored.get<bool>();
        case nlohmann::json::value_t::number_integer:
            return stored.get<std::int64_t>();
        // The nlohmann parser gives whole numbers without a minus sign as unsigned, so a stored 5
        // comes this way and -5 the way above.
        case nlohmann::json::value_t::number_unsigned: {
            // Above the int64 range no option can use it; as a double it reads as out of range.
            const auto value = stored.get<std::uint64_t>();
            if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return static_cast<std::int64_t>(value);
            }
            // 9223372036854775808 becomes the double 2^63: asInteger gives nothing for it, while
            // asDouble gives the number.
            return static_cast<double>(value);
        }
        case nlohmann::json::value_t::number_float:
            return stored.get<double>();
        case nlohmann::json::value_t::string:
            return stored.get<std::string>();
        // Only the reading is reduced to Other. The list or map itself stays in the document and
        // is saved again with it, unless its key is set.
        default:
            return DefaultsValue::Other{};
    }
}

nlohmann::json toJson(const DefaultsValue& value) {
    return std::visit(
        [](const auto& held) -> nlohmann::json {
            // Other carries no content to write, so it becomes null, which fromJson reads back as
            // Other.
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, DefaultsValue::Other>) {
                return nullptr;
            } else {
                return held;
            }
        },
        value.storage());
}

}  // namespace

std::filesystem::path JsonDefaultsStore::defaultPath() {
    return LumenvalePaths::userConfigHome() / "Lumenvale" / "defaults.json";
}

JsonDefaultsStore::JsonDefaultsStore(std::filesystem::path path, RuntimeEventSink runtimeEvent)
    : path_(std::move(path)), runtimeEvent_(std::move(runtimeEvent)) {
    // The event sink must be in place by now, because an unreadable file is reported from inside
    // this call.
    open();
}

// Queued jobs use this object, so the writer is closed before the members are destroyed.
JsonDefaultsStore::~JsonDefaultsStore() { writer_.close(); }

void JsonDefaultsStore::open() {
    std::error_code error;
    // A missing file is an ordinary first start and is not marked unreadable. The link itself is
    // examined, so a dangling link does not pass for a missing file.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path_, error))) return;
    std::string bytes;
    if (auto failure = readWholeFile(path_, maxFileBytes, bytes)) {
        setAside(failure->description(), failure->kind == ReadFileError::Kind::tooLarge ? UnreadableCause::fileTooLarge
                                                                                         : UnreadableCause::damaged);
        return;
    }
    // Read as Json::parse reads, but keeping why it failed: a document too large to build or nested too deep is
    // valid JSON, and calling it damaged would send the person looking for the wrong fault.
    auto parsed = JsonBoundedReader::read(bytes, {.maxDepth = Json::maxParseDepth});
    if (!parsed.document) {
        // A failure without a stated cause is treated as a syntax error, and so reported as
        // damaged.
        const auto failure = parsed.failure.value_or(JsonBoundedReader::Failure::syntax);
        const auto cause = failure == JsonBoundedReader::Failure::tooLarge  ? UnreadableCause::contentTooLarge
                           : failure == JsonBoundedReader::Failure::tooDeep ? UnreadableCause::nestedTooDeep
                                                                            : UnreadableCause::damaged;
        setAside(JsonBoundedReader::describe(failure), cause);
    } else if (!parsed.document->is_object()) {
        setAside("not a JSON object", UnreadableCause::damaged);
    } else {
        document_ = std::move(*parsed.document);
    }
}

void JsonDefaultsStore::setAside(const std::string& reason, UnreadableCause cause) {
    unreadable_ = true;
    unreadableCause_ = cause;
    const std::string base = path_.filename().string() + ".unreadable-" + utcStamp();
    // Staying in the same folder keeps the rename within one file system.
    std::filesystem::path target = path_.parent_path() / base;
    // A POSIX rename replaces an existing target, so a free name is found first: the base name,
    // then the same with -2, -3 and so on.
    for (int attempt = 2; std::filesystem::exists(std::filesystem::symlink_status(target)); ++attempt) {
        target = path_.parent_path() / (base + "-" + std::to_string(attempt));
    }
    std::error_code error;
    std::filesystem::rename(path_, target, error);
    if (error) {
        // The unreadable file is still at its path, and a save would replace it. From here on set
        // changes memory only.
        persists_ = false;
        LumenvaleLog::app().error([&] {
            return "Lumenvale defaults file " + path_.string() + " is unreadable (" + reason +
                   ") and could not be moved aside (" + error.message() + "); settings will not be saved";
        });
    } else {
        setAsidePath_ = target;
        LumenvaleLog::app().error([&] {
            return "Lumenvale defaults file " + path_.string() + " is unreadable (" + reason + "); moved to " +
                   target.string();
        });
    }
    if (runtimeEvent_) {
        // An empty movedTo tells the receiver that the rename failed.
        const nlohmann::json fields = {
            {"path", path_.string()},
            {"movedTo", setAsidePath_ ? setAsidePath_->string() : std::string()},
            {"reason", reason},
        };
        runtimeEvent_("settings.defaults.unreadable", fields, true, std::source_location::current());
    }
}

std::optional<std::string> JsonDefaultsStore::unreadableNotice() const {
    if (!unreadable_) return std::nullopt;
    const std::string what = [&] {
        switch (unreadableCause_) {
            case UnreadableCause::fileTooLarge: return localized("设置文件太大，无法读取");
            case UnreadableCause::contentTooLarge: return localized("设置文件里的内容太多，无法读取");
            case UnreadableCause::nestedTooDeep: return localized("设置文件的层次嵌套太深，无法读取");
            case UnreadableCause::damaged: break;
        }
        return localized("设置文件已损坏，无法读取");
    }();
    // No path means the rename failed, the same case in which setAside turned saving off, so this
    // text says that changes will not be kept.
    if (!setAsidePath_) {
        return localizedFormat(localized("%@，也无法给它改名留作备份。为了不覆盖它，本次的设置改动不会保存；请检查文件夹“%@”的写入权限。"),
                               {what, path_.parent_path().string()});
    }
    return localizedFormat(localized("%@，已原样保留为“%@”。本次使用默认设置。"), {what, setAsidePath_->filename().string()});
}

std::optional<DefaultsValue> JsonDefaultsStore::value(std::string_view key) const {
    const auto found = document_.find(key);
    if (found == document_.end()) return std::nullopt;
    return fromJson(*found);
}

void JsonDefaultsStore::set(std::string_view key, DefaultsValue value) {
    // JSON has no form for NaN or infinity; nlohmann writes them as null, which would read back as
    // Other. The refusal comes before the document is touched, so the old value stays.
    if (const auto* number = std::get_if<double>(&value.storage()); number && !std::isfinite(*number)) {
        LumenvaleLog::app().error([&] { return "Lumenvale defaults refused a non-finite value for " + std::string(key); });
        return;
    }
    const std::string name(key);
    const auto found = document_.find(name);
    std::optional<nlohmann::json> previous;
    // Copied before the assignment below overwrites it, so that a refused save can be undone.
    if (found != document_.end()) previous = *found;
    document_[name] = toJson(value);
    if (!persists_) return;
    auto text = Json::encodePrettySorted(document_);
    if (!text) return;
    text->push_back('\n');
    // The next start reads at most maxFileBytes: a larger file would be set aside with every setting in it. The
    // indentation is the first thing to give up.
    if (text->size() > maxFileBytes) text = Json::encodeCompactSorted(document_);
    if (!text) return;
    if (text->size() > maxFileBytes) {
        // Brings memory back in line with what can be saved: a key that existed gets its old
        // value, and a new key is removed.
        if (previous) {
            document_[name] = std::move(*previous);
        } else {
            document_.erase(name);
        }
        LumenvaleLog::app().error([&] {
            return "Lumenvale defaults refused " + name + ": the file would grow past " + std::to_string(maxFileBytes) +
                   " bytes";
        });
        if (onSaveRefused) {
            onSaveRefused(localizedFormat(
                localized("设置改动无法保存：设置文件“%@”会超过 4 MB 的上限。把它移到别处后重新启动 Lumenvale，设置会恢复为默认值。"),
                {path_.string()}));
        }
        return;
    }
    bool scheduled = false;
    {
        std::lock_guard lock(pendingMutex_);
        // A text still in the slot means its job has not taken it yet and will find the newer one
        // there. Three sets before the writer runs make one job, which writes the third text.
        // Nothing is lost, as each text holds the whole document.
        scheduled = pendingText_.has_value();
        pendingText_ = std::move(*text);
    }
    if (!scheduled) writer_.async([this] { writePending(); });
}

// Works from the encoded text and leaves document_ alone, since set may be changing it meanwhile.
void JsonDefaultsStore::writePending() {
    std::string text;
    {
        std::lock_guard lock(pendingMutex_);
        if (!pendingText_) return;
        text = std::move(*pendingText_);
        // Emptied under the same lock as the take, so a set from now on queues a new job. The disk
        // work follows after the lock is released, and set does not wait for it.
        pendingText_.reset();
    }
    std::error_code error;
    std::filesystem::create_directories(path_.parent_path(), error);
    // A folder that already exists is no error. If it cannot be created, the write is not tried.
    const auto failure = error ? std::optional<FileError>(FileError{error, "create " + path_.parent_path().string()})
                               : atomicWrite(path_, text);
    // The text has already left the slot, so this job does not try again; the next saved change
    // writes the whole document, this one included.
    if (failure) {
        LumenvaleLog::app().error([&] { return "Lumenvale defaults write failed: " + failure->message; });
    }
}

void JsonDefaultsStore::flush() {
    // The job is empty because only its place matters: flush relies on the writer running jobs in
    // order, after the write that set queued.
    writer_.sync([] {});
}

}  // namespace lumenvale
