#pragma once
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumenvale {

// The one way the application reads a JSON text it keeps: nesting bounded, and the memory of what is built bounded
// by an estimate of the heap the library's values take (a value of nlohmann::json costs several times its text).
// Large lists are not built at all: the elements of the top-level array, or of named arrays of the top-level object,
// are handed on one by one as they complete, so a reader can turn each into its typed record at once.
class JsonBoundedReader {
public:
    // The heap taken by the document, or by each element handed on, when nobody says otherwise: more than any
    // document or element of ours needs, far less than the machine has.
    static constexpr std::size_t defaultMaxBuiltBytes = 64u << 20;

    enum class Shape {
        any,             // the whole document is built
        streamedArray,   // the top level must be an array; each of its elements is handed on
        streamedObject,  // the top level must be an object; the elements of `streamedMembers` arrays are handed on
    };

    struct Options {
        Shape shape = Shape::any;
        std::vector<std::string> streamedMembers;
        int maxDepth = 64;  // the top-level container is level 1
        std::size_t maxBuiltBytes = defaultMaxBuiltBytes;
    };

    // Why an element came as a discarded value.
    enum class ElementProblem { none, tooDeep, tooLarge };

    // `member` is the key of the streamed array ("" for the top-level array). Returning false ends the read, which
    // then fails with `stopped`.
    using ElementSink =
        std::function<bool(std::string_view member, nlohmann::json&& element, ElementProblem problem)>;

    enum class Failure { syntax, tooDeep, tooLarge, wrongShape, stopped };

    struct Result {
        // The document with every streamed array left empty; none on a failure.
        std::optional<nlohmann::json> document;
        std::optional<Failure> failure;
        std::size_t syntaxPosition = 0;  // for `syntax`: the byte where the text stopped being JSON
        std::string syntaxMessage;       // the library's words for it
    };

    static Result read(std::string_view text, const Options& options, const ElementSink& sink = {});

    // A short English text for logs.
    static std::string describe(Failure failure);
};

}  // namespace lumenvale
