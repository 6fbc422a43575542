#include "App/Recordings/RecordingIndexSalvage.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/Recordings/DateText.hpp"
#include "Core/Runtime/Json/Json.hpp"

namespace lumenvale::RecordingIndexSalvage {
namespace {

// Walks the bytes as the parser reads them and counts what it took, so the next start after an error or after a
// whole value is known.
class CountingBytes {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingBytes(const char* at, std::size_t* taken) : at_(at), taken_(taken) {}
    reference operator*() const { return *at_; }
    CountingBytes& operator++() {
        ++at_;
        ++*taken_;
        return *this;
    }
    CountingBytes operator++(int) {
        auto before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const CountingBytes& a, const CountingBytes& b) { return a.at_ == b.at_; }
    friend bool operator!=(const CountingBytes& a, const CountingBytes& b) { return a.at_ != b.at_; }

private:
    const char* at_;
    std::size_t* taken_;
};

// Keeps, for every object open, only its plain members; an object that ends with an identifier and a file path is
// handed on. Containers inside it are read and forgotten.
class EntryFinder final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit EntryFinder(std::vector<RecordingMetadata>& found) : found_(found) {}

    bool null() override { return member(nullptr); }
    bool boolean(bool value) override { return member(value); }
    bool number_integer(number_integer_t value) override { return member(value); }
    bool number_unsigned(number_unsigned_t value) override { return member(value); }
    bool number_float(number_float_t value, const string_t&) override { return member(value); }
    bool string(string_t& value) override { return member(std::move(value)); }
    bool binary(binary_t&) override { return member(nullptr); }

    bool start_object(std::size_t) override {
        if (++depth_ > Json::maxParseDepth) return false;
        key_.reset();
        objects_.push_back({nlohmann::json::object(), depth_});
        return true;
    }
    bool key(string_t& key) override {
        key_ = std::move(key);
        return true;
    }
    bool end_object() override {
        --depth_;
        key_.reset();
        if (objects_.empty()) return true;
        auto members = std::move(objects_.back().members);
        objects_.pop_back();
        keep(members);
        return true;
    }
    bool start_array(std::size_t) override {
        key_.reset();
        return ++depth_ <= Json::maxParseDepth;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    // Where the reading stopped inside entries (a file cut short, a spoilt byte), each keeps the members that were
    // whole before that point.
    void keepOpenObjects() {
        while (!objects_.empty()) {
            auto members = std::move(objects_.back().members);
            objects_.pop_back();
            keep(members);
        }
    }

private:
    struct OpenObject {
        nlohmann::json members;
        int depth = 0;
    };

    // A plain value is a member only of the object open right around it.
    template <class V>
    bool member(V&& value) {
        if (key_ && !objects_.empty() && objects_.back().depth == depth_) {
            objects_.back().members[*key_] = nlohmann::json(std::forward<V>(value));
        }
        key_.reset();
        return true;
    }

    void keep(const nlohmann::json& members) {
        const auto text = [&](const char* key) -> std::optional<std::string> {
            const auto found = members.find(key);
            if (found == members.end() || !found->is_string()) return std::nullopt;
            return found->get<std::string>();
        };
        const auto id = text("id");
        const auto filePath = text("filePath");
        if (!id || !filePath || !Uuid::parse(*id)) return;
        if (auto whole = RecordingMetadata::fromJSON(members)) {
            found_.push_back(std::move(*whole));
            return;
        }
        // Each field on its own: one of the wrong type costs only itself.
        RecordingMetadata entry;
        entry.id = *Uuid::parse(*id);
        entry.filePath = *filePath;
        if (const auto started = text("startedAt")) entry.startedAt = DateText::parseISO8601(*started).value_or(0);
        if (const auto ended = text("endedAt")) entry.endedAt = DateText::parseISO8601(*ended);
        if (const auto duration = members.find("duration"); duration != members.end() && duration->is_number()) {
            entry.duration = duration->get<double>();
        }
        entry.note = text("note");
        found_.push_back(std::move(entry));
    }

    std::vector<RecordingMetadata>& found_;
    std::vector<OpenObject> objects_;
    std::optional<std::string> key_;
    int depth_ = 0;
};

}  // namespace

std::vector<RecordingMetadata> entries(std::string_view bytes) {
    std::vector<RecordingMetadata> found;
    std::size_t start = bytes.find('{');
    while (start != std::string_view::npos) {
        // Each start reads one value: an entry, or whatever holds entries. Where it fails the damage lies; the next
        // start is the first object after it, so an entry that follows a spoilt one is read whole.
        std::size_t taken = 0;
        EntryFinder finder(found);
        const char* first = bytes.data() + start;
        const char* last = bytes.data() + bytes.size();
        const bool whole = nlohmann::json::sax_parse(CountingBytes(first, &taken), CountingBytes(last, &taken),
                                                     &finder, nlohmann::json::input_format_t::json, false);
        if (!whole) finder.keepOpenObjects();
        // After an error the byte that stopped the reading may begin the next entry.
        const std::size_t next = whole ? taken : (taken > 1 ? taken - 1 : 1);
        start = bytes.find('{', start + next);
    }
    return found;
}

}  // namespace lumenvale::RecordingIndexSalvage
