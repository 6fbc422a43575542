#include "App/Recordings/RecordingIndexFile.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <system_error>

#include "App/Recordings/DateText.hpp"
#include "Core/Runtime/AtomicWrite.hpp"
#include "Core/Runtime/Json.hpp"
#include "Core/Runtime/ReadWholeFile.hpp"

namespace lumenvale {
namespace {

std::string asideName(const std::filesystem::path& file) { return file.filename().string() + ".unreadable-"; }

// A name that no earlier kept-aside copy has, so an older copy is never replaced.
std::filesystem::path freeAsidePath(const std::filesystem::path& file, double now) {
    const std::string stem = asideName(file) + DateText::localFileStamp(now);
    std::filesystem::path candidate = file.parent_path() / stem;
    std::error_code error;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, error)); ++n) {
        candidate = file.parent_path() / (stem + "-" + std::to_string(n));
    }
    return candidate;
}

bool datesWritable(const RecordingMetadata& entry) {
    return DateText::isWritable(entry.startedAt) && (!entry.endedAt || DateText::isWritable(*entry.endedAt));
}

// A date the stored form cannot hold keeps what the entry had in the file before, so the entry still reads back
// (and older builds read it too); an entry new to the file is written with the nearest date that can be.
std::vector<RecordingMetadata> withWritableDates(const std::vector<RecordingMetadata>& entries,
                                                 const RecordingIndexFile::Contents& previous) {
    std::vector<RecordingMetadata> kept = entries;
    for (auto& entry : kept) {
        if (datesWritable(entry)) continue;
        const auto stored = std::find_if(previous.entries.begin(), previous.entries.end(),
                                         [&](const RecordingMetadata& old) { return old.id == entry.id; });
        if (stored == previous.entries.end()) continue;
        if (!DateText::isWritable(entry.startedAt)) entry.startedAt = stored->startedAt;
        if (entry.endedAt && !DateText::isWritable(*entry.endedAt)) entry.endedAt = stored->endedAt;
    }
    return kept;
}

// Reads the top-level array one element at a time, handing each element on as soon as it is complete: a large
// index never exists as one document in memory, and the elements before a syntax error are still read. An element
// nested deeper than Json::maxParseDepth (the array counting as one level) is skipped as it is read and handed on
// as a discarded value.
class ElementReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit ElementReader(std::function<void(nlohmann::json&&)> onElement) : onElement_(std::move(onElement)) {}

    bool sawArray() const { return sawArray_; }
    const std::string& syntaxError() const { return syntaxError_; }

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t&) override { return add(value); }
    bool string(string_t& value) override { return add(std::move(value)); }
    bool binary(binary_t&) override { return add(nullptr); }

    bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
    bool key(string_t& key) override {
        if (skippedDepth_ == 0) member_ = &(*stack_.back())[key];
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        if (!inTopArray_ && stack_.empty()) {
            if (sawArray_) return false;
            sawArray_ = inTopArray_ = true;
            return true;
        }
        return open(nlohmann::json::array());
    }
    bool end_array() override {
        if (stack_.empty()) {
            inTopArray_ = false;
            return true;
        }
        return close();
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        syntaxError_ = "the index is not valid JSON at byte " + std::to_string(position) + " (" + error.what() + ")";
        return false;
    }

private:
    // Places a value in the element being built; a complete scalar element is handed on at once.
    nlohmann::json* place(nlohmann::json&& value) {
        if (stack_.empty()) {
            element_ = std::move(value);
            return &element_;
        }
        auto& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *member_ = std::move(value);
        return member_;
    }
    template <class V>
    bool add(V&& value) {
        if (!inTopArray_) return false;  // a top level that is not an array
        if (skippedDepth_ > 0) return true;
        place(nlohmann::json(std::forward<V>(value)));
        if (stack_.empty()) onElement_(std::move(element_));
        return true;
    }
    bool open(nlohmann::json&& container) {
        if (!inTopArray_) return false;
        if (skippedDepth_ > 0 || stack_.size() + 1 >= static_cast<std::size_t>(Json::maxParseDepth)) {
            ++skippedDepth_;
            return true;
        }
        stack_.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        if (skippedDepth_ > 0) {
            elementTooDeep_ = --skippedDepth_ == 0 || elementTooDeep_;
            return true;
        }
        stack_.pop_back();
        if (stack_.empty()) {
            if (elementTooDeep_) element_ = nlohmann::json(nlohmann::json::value_t::discarded);
            elementTooDeep_ = false;
            onElement_(std::move(element_));
        }
        return true;
    }

    std::function<void(nlohmann::json&&)> onElement_;
    std::vector<nlohmann::json*> stack_;
    nlohmann::json element_;
    nlohmann::json* member_ = nullptr;
    std::size_t skippedDepth_ = 0;  // containers open inside the one that went past the limit
    bool elementTooDeep_ = false;
    bool inTopArray_ = false;
    bool sawArray_ = false;
    std::string syntaxError_;
};

}  // namespace

RecordingIndexFile::Contents RecordingIndexFile::read(const std::filesystem::path& file) {
    Contents contents;
    std::string bytes;
    if (auto error = readWholeFile(file, RecordingIndexFile::maxBytes, bytes)) {
        if (error->kind == ReadFileError::Kind::missing) return contents;
        contents.condition = Condition::unreadable;
        contents.problems.push_back(error->description());
        if (error->kind == ReadFileError::Kind::folder) {
            contents.readError = std::make_error_code(std::errc::is_a_directory);
        } else if (error->kind == ReadFileError::Kind::io) {
            contents.readError = {error->code, std::generic_category()};
        }
        return contents;
    }

    contents.condition = Condition::intact;
    std::size_t index = 0;
    ElementReader reader([&](nlohmann::json&& element) {
        std::string error;
        if (element.is_discarded()) {
            contents.condition = Condition::damaged;
            contents.problems.push_back("entry " + std::to_string(index) + ": nested deeper than " +
                                        std::to_string(Json::maxParseDepth) + " levels");
        } else if (auto entry = RecordingMetadata::fromJSON(element, &error)) {
            contents.entries.push_back(std::move(*entry));
        } else {
            contents.condition = Condition::damaged;
            contents.problems.push_back("entry " + std::to_string(index) + ": " + error);
        }
        ++index;
    });
    const bool parsed = nlohmann::json::sax_parse(bytes, &reader, nlohmann::json::input_format_t::json, true);
    if (!parsed || !reader.sawArray()) {
        contents.condition = Condition::damaged;
        contents.problems.push_back(!reader.syntaxError().empty() ? reader.syntaxError()
                                                                  : std::string("the index is not a JSON array"));
    }
    if (contents.condition == Condition::damaged) contents.originalBytes = std::move(bytes);
    return contents;
}

std::optional<std::string> RecordingIndexFile::encode(const std::vector<RecordingMetadata>& entries) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    array.get_ref<nlohmann::ordered_json::array_t&>().reserve(entries.size());
    for (const auto& entry : entries) array.push_back(entry.toJSON());
    return Json::encodePrettySorted(array, JsonOptions{.escapeSlashes = true});
}

std::optional<FileError> RecordingIndexFile::save(const std::filesystem::path& file,
                                                    const std::vector<RecordingMetadata>& entries,
                                                    const Contents& previous, double now) {
    if (previous.condition == Condition::unreadable) {
        return FileError{std::make_error_code(std::errc::io_error),
                         "the recording index exists but cannot be read (" +
                             (previous.problems.empty() ? std::string("unknown error") : previous.problems.front()) +
                             "); it is left as it is"};
    }
    const bool writable = std::all_of(entries.begin(), entries.end(), datesWritable);
    const auto bytes = writable ? encode(entries) : encode(withWritableDates(entries, previous));
    if (!bytes) {
        return FileError{std::make_error_code(std::errc::invalid_argument),
                         "an entry holds a number that JSON cannot represent"};
    }
    if (previous.condition == Condition::damaged) {
        const auto aside = freeAsidePath(file, now);
        if (auto error = atomicWrite(aside, previous.originalBytes)) {
            return FileError{error->code, "cannot keep the unreadable index aside: " + error->message};
        }
    }
    if (auto error = atomicWrite(file, *bytes)) return error;
    return std::nullopt;
}

std::vector<std::filesystem::path> RecordingIndexFile::keptAsideFiles(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> found;
    const std::string prefix = asideName(file);
    std::error_code error;
    for (std::filesystem::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace lumenvale
