#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Platform/System/DefaultsStore.hpp"
#include "Core/Log/RuntimeEventSink.hpp"

namespace lumenvale {

// The user-defaults domain as one JSON object in a file (pretty-printed, sorted keys). Booleans, integers, doubles
// and texts keep their JSON kinds, so the load rules can tell them apart; keys of other kinds are kept as found.
//
// Reads come from memory. Every set() replaces the file atomically on a private queue, so the main thread never
// waits for the disk; a burst of assignments is written once with its last state. A file that is not a JSON object
// (or one too large to be ours) is moved aside as "<name>.unreadable-<UTC stamp>" and the store starts empty; when it cannot be moved aside the
// store keeps its values in memory only, so the unread file is never overwritten.
//
// One instance per file and process: the application opens it once and hands it to every user of the defaults
// (settings, permission states, window sizes), since a second instance would write over the first one's keys.
class JsonDefaultsStore final : public DefaultsStore {
public:
    // ${XDG_CONFIG_HOME:-~/.config}/Lumenvale/defaults.json
    static std::filesystem::path defaultPath();

    // The largest file read or written: settings take a few kilobytes, and a file past this is not ours.
    static constexpr std::uint64_t maxFileBytes = 4u << 20;

    explicit JsonDefaultsStore(std::filesystem::path path, RuntimeEventSink runtimeEvent = {});
    // Writes what is still pending.
    ~JsonDefaultsStore() override;
    JsonDefaultsStore(const JsonDefaultsStore&) = delete;
    JsonDefaultsStore& operator=(const JsonDefaultsStore&) = delete;

    std::optional<DefaultsValue> value(std::string_view key) const override;
    // A double that is not finite has no JSON form, and a value that would make the file larger than maxFileBytes
    // could not be read back: either is refused and the stored value stays. The file is written indented while that
    // fits maxFileBytes, else compact, which the reader takes all the same.
    void set(std::string_view key, DefaultsValue value) override;

    // Told at once, on the thread of the set(), when a change is refused because the file would grow past
    // maxFileBytes: what the person reads, in Chinese.
    std::function<void(const std::string&)> onSaveRefused;

    // Returns when every earlier set() is on disk (or has failed and been logged).
    void flush();

    // Where an unreadable file was moved when the store opened.
    const std::optional<std::filesystem::path>& setAsidePath() const { return setAsidePath_; }
    // What the person is told when the file could not be read at the start (in Chinese); none when it was read.
    std::optional<std::string> unreadableNotice() const;
    bool startedOverUnreadable() const override { return unreadable_; }
    // False when an unreadable file could not be moved aside: nothing is written then.
    bool persists() const { return persists_; }

private:
    void open();
    // Why the file at the start could not be read, as the person is told.
    enum class UnreadableCause { damaged, fileTooLarge, contentTooLarge, nestedTooDeep };
    void setAside(const std::string& reason, UnreadableCause cause);
    void writePending();

    const std::filesystem::path path_;
    const RuntimeEventSink runtimeEvent_;
    nlohmann::json document_ = nlohmann::json::object();
    std::optional<std::filesystem::path> setAsidePath_;
    bool persists_ = true;
    bool unreadable_ = false;
    UnreadableCause unreadableCause_ = UnreadableCause::damaged;

    std::mutex pendingMutex_;
    std::optional<std::string> pendingText_;
    SerialQueue writer_{"Lumenvale.Defaults.writer"};
};

}  // namespace lumenvale
