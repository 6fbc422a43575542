/*
 * Parses JSON text through nlohmann's SAX interface, building only what fits a memory estimate and
 * handing large lists on element by element. The parser's events reach a builder that keeps two
 * trees, one for the document and one for the element in progress, and its depth counter decides
 * which of them a value joins. An element that is too deep or too large is dropped and reported to
 * the sink while reading goes on; the same trouble in the document ends the read. Elements go out
 * during the parse, so a sink may have received some before a later syntax error fails the text.
 */
#include "Core/Runtime/Json/JsonBoundedReader.hpp"

#include <algorithm>
#include <utility>

namespace lumenvale {
namespace {

using json = nlohmann::json;

// What the library's values take on the heap, a little over rather than under: a value is 16 bytes wherever it
// lives, an array keeps room for as many again, a member is a tree node holding its key, and a string or key past
// the short-string buffer has a block of its own. Each block counts an allocator's overhead.
constexpr std::size_t kValue = 16;
constexpr std::size_t kBlock = 16;
constexpr std::size_t kArrayElement = 16;
constexpr std::size_t kContainer = 48 + kBlock;
constexpr std::size_t kMember = 80 + kBlock;

// Up to 15 characters cost the bare 32 bytes; 16 cost 32 + 16 + 1 + 16 = 65, the 1 being the
// terminating null.
std::size_t textCost(std::size_t length) { return 32 + (length > 15 ? length + 1 + kBlock : 0); }

// One value being built: the document, or an element being streamed.
struct Piece {
    json root;
    // The open containers, outermost first, as pointers into the tree. They survive array
    // reallocation because an array gets its next element only after the container open inside it
    // has closed and left the stack; object members are map nodes, which do not move.
    std::vector<json*> stack;
    json* member = nullptr;
    std::size_t cost = 0;

    // Returns the value's address inside the tree, so that open() can push a new container on the
    // stack. In an object, key() must have run first to set the slot.
    json* place(json&& value) {
        if (stack.empty()) {
            root = std::move(value);
            return &root;
        }
        auto& parent = *stack.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *member = std::move(value);
        return member;
    }
    void key(const std::string& name) {
        // A duplicate key finds its existing slot, so the last value wins; the cost is charged
        // again and nothing is taken back for the replaced value.
        member = &(*stack.back())[name];
        cost += kMember + (name.size() > 15 ? name.size() + 1 + kBlock : 0);
    }
    void reset() {
        root = json();
        stack.clear();
        member = nullptr;
        cost = 0;
    }
};

class Builder final : public nlohmann::json_sax<json> {
public:
    using Options = JsonBoundedReader::Options;
    using Failure = JsonBoundedReader::Failure;
    using ElementProblem = JsonBoundedReader::ElementProblem;

    Builder(const Options& options, const JsonBoundedReader::ElementSink& sink) : options_(options), sink_(sink) {}

    JsonBoundedReader::Result finish(bool parsed) {
        JsonBoundedReader::Result result;
        // A stop by the builder and a syntax error both arrive as `parsed` false, so the builder's
        // own reason is looked at first.
        if (failure_) {
            result.failure = failure_;
        } else if (!parsed) {
            result.failure = Failure::syntax;
        } else {
            result.document = std::move(document_.root);
        }
        result.syntaxPosition = syntaxPosition_;
        result.syntaxMessage = std::move(syntaxMessage_);
        return result;
    }

    bool null() override { return scalar(json(nullptr), kValue); }
    bool boolean(bool value) override { return scalar(json(value), kValue); }
    bool number_integer(number_integer_t value) override { return scalar(json(value), kValue); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(json(value), kValue); }
    bool number_float(number_float_t value, const string_t&) override { return scalar(json(value), kValue); }
    bool string(string_t& value) override {
        // The size is read before the move, which leaves the string's content unspecified.
        const std::size_t cost = kValue + textCost(value.size());
        return scalar(json(std::move(value)), cost);
    }
    // JSON text has no binary values; the override is here because the interface demands it.
    bool binary(binary_t&) override { return scalar(json(nullptr), kValue); }

    bool start_object(std::size_t) override { return open(json::value_t::object); }
    bool start_array(std::size_t) override { return open(json::value_t::array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        if (skipping_) return true;
        if (inElement()) {
            element_.key(name);
            return overElementBudget() ? startSkipping(ElementProblem::tooLarge) : true;
        }
        // Kept for open(), which is told only the type of the value that follows.
        if (depth_ == 1) topKey_ = name;
        document_.key(name);
        return documentWithinBudget();
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
        syntaxPosition_ = position;
        syntaxMessage_ = error.what();
        return false;
    }

private:
    // Inside an element of the streamed array (the array itself is at streamDepth_).
    bool inElement() const { return streaming_ && depth_ > streamDepth_; }
    bool startsElement() const { return streaming_ && depth_ == streamDepth_; }
    bool overElementBudget() const { return element_.cost > options_.maxBuiltBytes; }

    bool fail(Failure failure) {
        failure_ = failure;
        return false;
    }
    // The document's cost adds up over the whole text, while an element's starts again from zero,
    // so a streamed list may total far more than maxBuiltBytes.
    bool documentWithinBudget() { return document_.cost <= options_.maxBuiltBytes || fail(Failure::tooLarge); }

    bool hand(json&& element, ElementProblem problem) {
        // Without a sink the elements are dropped and the read goes on.
        if (sink_ && !sink_(streamKey_, std::move(element), problem)) return fail(Failure::stopped);
        return true;
    }

    // The element's own containers stay open while it is skipped; the end of its outermost one hands it on.
    bool startSkipping(ElementProblem problem) {
        skipping_ = true;
        skipProblem_ = problem;
        // Frees the partial element at once; until its end, later events only move the depth
        // counter.
        element_.reset();
        return true;
    }

    bool scalar(json&& value, std::size_t cost) {
        if (depth_ == 0 && options_.shape != JsonBoundedReader::Shape::any) return fail(Failure::wrongShape);
        if (skipping_) return true;
        if (startsElement()) {
            // A scalar element is judged by its own cost alone: a 16-character string counts 16 +
            // 65 = 81 bytes.
            if (cost > options_.maxBuiltBytes) return hand(json(json::value_t::discarded), ElementProblem::tooLarge);
            return hand(std::move(value), ElementProblem::none);
        }
        if (inElement()) {
            element_.cost += cost + kArrayElement;
            // Checked before placing, so the value that breaks the budget does not join the tree.
            if (overElementBudget()) return startSkipping(ElementProblem::tooLarge);
            element_.place(std::move(value));
            return true;
        }
        document_.cost += cost + kArrayElement;
        if (!documentWithinBudget()) return false;
        document_.place(std::move(value));
        return true;
    }

    bool open(json::value_t type) {
        if (depth_ == 0) {
            const auto shape = options_.shape;
            if (shape == JsonBoundedReader::Shape::streamedArray && type != json::value_t::array) {
                return fail(Failure::wrongShape);
            }
            if (shape == JsonBoundedReader::Shape::streamedObject && type != json::value_t::object) {
                return fail(Failure::wrongShape);
            }
            if (shape == JsonBoundedReader::Shape::streamedArray) beginStream(1, {});
        }
        // Both flags are taken before depth_ grows, because they ask where the container stands,
        // not where its contents will.
        const bool startsOne = startsElement();
        // A listed key counts only directly in the top-level object and with an array as its
        // value; otherwise the value is built into the document.
        const bool streamsMember = !streaming_ && depth_ == 1 && type == json::value_t::array &&
                                   options_.shape == JsonBoundedReader::Shape::streamedObject &&
                                   std::find(options_.streamedMembers.begin(), options_.streamedMembers.end(),
                                             topKey_) != options_.streamedMembers.end();
        ++depth_;
        if (skipping_) return true;
        // With maxDepth 2, a streamed `[[[1]], 5]` loses only its first element, whose inner array
        // is at level 3, and still hands on 5.
        if (depth_ > options_.maxDepth) {
            if (streaming_ && depth_ > streamDepth_) {
                if (startsOne) element_.reset();
                return startSkipping(ElementProblem::tooDeep);
            }
            return fail(Failure::tooDeep);
        }
        if (startsOne || inElement()) {
            if (startsOne) element_.reset();
            // An empty container costs 16 + 64 + 16 = 96 bytes; `[1,2]` costs 96 + 2 * 32 = 160.
            element_.cost += kValue + kContainer + kArrayElement;
            if (overElementBudget()) return startSkipping(ElementProblem::tooLarge);
            element_.stack.push_back(element_.place(json(type)));
            return true;
        }
        document_.cost += kValue + kContainer + kArrayElement;
        if (!documentWithinBudget()) return false;
        document_.stack.push_back(document_.place(json(type)));
        if (streamsMember) beginStream(2, topKey_);
        return true;
    }

    bool close() {
        const int closing = depth_--;
        if (skipping_) {
            // With streamDepth_ 1 the element's outermost container is at level 2, so a close at
            // level 3 or deeper passes silently.
            if (closing == streamDepth_ + 1) {
                skipping_ = false;
                return hand(json(json::value_t::discarded), skipProblem_);
            }
            return true;
        }
        if (streaming_ && closing > streamDepth_) {
            element_.stack.pop_back();
            if (!element_.stack.empty()) return true;
            json element = std::move(element_.root);
            element_.reset();
            return hand(std::move(element), ElementProblem::none);
        }
        // Ends the stream, so that later members go to the document again and another listed array
        // can start its own.
        if (streaming_ && closing == streamDepth_) streaming_ = false;
        document_.stack.pop_back();
        return true;
    }

    void beginStream(int depth, std::string key) {
        streaming_ = true;
        streamDepth_ = depth;
        streamKey_ = std::move(key);
    }

    // Held by reference, so the builder must not outlive the read() call that made it.
    const Options& options_;
    const JsonBoundedReader::ElementSink& sink_;
    Piece document_;
    Piece element_;
    int depth_ = 0;  // containers open, skipped ones included
    bool streaming_ = false;
    int streamDepth_ = 0;
    // The sink's `member` view points into this string, which changes when another stream begins.
    std::string streamKey_;
    std::string topKey_;
    bool skipping_ = false;
    ElementProblem skipProblem_ = ElementProblem::none;
    std::optional<Failure> failure_;
    std::size_t syntaxPosition_ = 0;
    std::string syntaxMessage_;
};

}  // namespace

JsonBoundedReader::Result JsonBoundedReader::read(std::string_view text, const Options& options,
                                                  const ElementSink& sink) {
    Builder builder(options, sink);
    // The last argument asks for strict parsing: anything but whitespace after the value is a
    // syntax error.
    const bool parsed = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
    return builder.finish(parsed);
}

std::string JsonBoundedReader::describe(Failure failure) {
    switch (failure) {
        case Failure::syntax:
            return "not valid JSON";
        case Failure::tooDeep:
            return "nested too deep";
        case Failure::tooLarge:
            return "too large to read";
        case Failure::wrongShape:
            return "not of the expected shape";
        case Failure::stopped:
            return "refused by its reader";
    }
    return "unreadable";
}

}  // namespace lumenvale
