/*
 * Turns nlohmann values into JSON text and reads typed values back out of them. For output, the
 * encode functions set up a Writer that walks the value recursively and appends to one string; its
 * strings go through appendQuoted(), which tries a direct escaping pass and falls back on
 * nlohmann's for ill-formed UTF-8. A value with no JSON form makes the whole encoding return
 * nullopt. For input, parse() hands the text to JsonBoundedReader, and the require and optional
 * readers find a key through member() and check its type, throwing JsonDecodeError on a mismatch.
 */
#include "Core/Runtime/Json/Json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Core/Runtime/Json/JsonBoundedReader.hpp"

namespace lumenvale::Json {

namespace {

// The length of the well-formed UTF-8 sequence at `at` (no overlong forms, surrogates or code points past
// U+10FFFF), 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // checks below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const std::size_t left = text.size() - at;
    const auto continuation = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return byte(at + i) >= low && byte(at + i) <= high;
    };
    // Two-byte leads start at 0xC2 because 0xC0 and 0xC1 could only encode code points below 0x80,
    // which is overlong.
    if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3) return 0;
        // The second byte's range depends on the lead: E0 80 AF would be an overlong slash, and ED
        // A0 80 would be the surrogate U+D800, so both are refused.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4) return 0;
        // Same idea for four bytes: after F0 a second byte below 0x90 is overlong, and F4 90 80 80
        // would be U+110000, one past the last code point.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// What a byte asks of the quoting: nothing, an escape, a slash (escaped when asked) or a UTF-8 sequence check.
enum ByteKind : unsigned char { copied, escaped, slash, multibyte };

// Built at compile time. Entries not set here keep the zero value, `copied`, so 0x7F passes
// through unescaped.
constexpr std::array<ByteKind, 256> byteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (int byte = 0; byte < 0x20; ++byte) kinds[byte] = escaped;
    kinds['"'] = escaped;
    kinds['\\'] = escaped;
    kinds['/'] = slash;
    for (int byte = 0x80; byte < 0x100; ++byte) kinds[byte] = multibyte;
    return kinds;
}();

// Escapes well-formed UTF-8 as nlohmann does (short escapes, other controls as \u00xx, the rest as it is); false,
// with `out` as it was, at the first ill-formed sequence.
bool appendEscapedUtf8(std::string& out, std::string_view text, bool escapeSlashes) {
    const std::size_t mark = out.size();
    std::size_t from = 0;  // start of the run not yet copied
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const ByteKind kind = byteKinds[byte];
        // Only the position moves on; `from` stays, so the run grows and is appended in one piece
        // at the next escape or at the end.
        if (kind == copied || (kind == slash && !escapeSlashes)) {
            ++i;
            continue;
        }
        if (kind == multibyte) {
            const std::size_t length = utf8SequenceLength(text, i);
            if (length == 0) {
                // Earlier runs and escapes may be in `out` already; cutting back to the mark lets
                // appendQuoted() start over with the other escaper.
                out.resize(mark);
                return false;
            }
            i += length;
            continue;
        }
        out.append(text.data() + from, i - from);
        char escape[6] = {'\\', 0, 0, 0, 0, 0};
        std::size_t length = 2;
        switch (byte) {
            case '"': escape[1] = '"'; break;
            case '\\': escape[1] = '\\'; break;
            case '/': escape[1] = '/'; break;
            case '\b': escape[1] = 'b'; break;
            case '\f': escape[1] = 'f'; break;
            case '\n': escape[1] = 'n'; break;
            case '\r': escape[1] = 'r'; break;
            case '\t': escape[1] = 't'; break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                escape[1] = 'u', escape[2] = '0', escape[3] = '0';
                escape[4] = hex[byte >> 4], escape[5] = hex[byte & 0xF];
                length = 6;
            }
        }
        out.append(escape, length);
        // The next run starts after the escaped byte, which must not be copied as well.
        from = ++i;
    }
    out.append(text.data() + from, text.size() - from);
    return true;
}

}  // namespace

void appendQuoted(std::string& out, std::string_view text, JsonOptions options) {
    out += '"';
    if (appendEscapedUtf8(out, text, options.escapeSlashes)) {
        out += '"';
        return;
    }
    // Takes back the opening quote, since the text dumped below brings its own pair.
    out.pop_back();
    // Ill-formed UTF-8: nlohmann's escaping, which puts U+FFFD in place of the bad bytes.
    const std::string quoted =
        nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!options.escapeSlashes) {
        out += quoted;
        return;
    }
    // No escape sequence contains a slash, so every slash in the quoted text is a character of the string.
    for (char c : quoted) {
        if (c == '/') out += '\\';
        out += c;
    }
}

// JSON has no NaN or infinity, so for those it returns false and leaves `out` untouched.
bool appendNumber(std::string& out, double number) {
    if (!std::isfinite(number)) return false;
    // nlohmann's own printer: the shortest text that reads back as the same double, ".0" on whole numbers.
    char buffer[64];
    // The printer does not terminate the text with a zero byte; its length comes from the returned
    // end pointer.
    const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    return true;
}

void appendNumber(std::string& out, std::int64_t number) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

namespace {

// Works for both nlohmann::json and ordered_json. A Writer encodes one value: encode() moves the
// output string away. Pretty output indents two spaces per level, so {"a":[1]} becomes the lines
// `{`, `  "a" : [`, `    1`, `  ]` and `}`.
template <class J>
class Writer {
public:
    Writer(JsonOptions options, bool pretty, bool sorted) : options_(options), pretty_(pretty), sorted_(sorted) {}

    std::optional<std::string> encode(const J& value) {
        // On failure the text written so far is dropped with the Writer, so callers never see half
        // a document.
        if (!write(value, 0)) return std::nullopt;
        return std::move(out_);
    }

private:
    bool write(const J& value, int depth) {
        switch (value.type()) {
            case nlohmann::json::value_t::null:
                out_ += "null";
                return true;
            case nlohmann::json::value_t::boolean:
                out_ += value.template get<bool>() ? "true" : "false";
                return true;
            case nlohmann::json::value_t::number_integer:
                appendInteger(value.template get<std::int64_t>());
                return true;
            // Kept apart from the signed case so that values above the int64 maximum print as they
            // are instead of turning negative.
            case nlohmann::json::value_t::number_unsigned:
                appendInteger(value.template get<std::uint64_t>());
                return true;
            case nlohmann::json::value_t::number_float: {
                return appendNumber(out_, value.template get<double>());
            }
            case nlohmann::json::value_t::string:
                appendQuoted(out_, value.template get_ref<const std::string&>(), options_);
                return true;
            case nlohmann::json::value_t::array:
                return writeArray(value, depth);
            case nlohmann::json::value_t::object:
                return writeObject(value, depth);
            // Neither has a JSON text form. The false travels up through every enclosing array and
            // object to encode().
            case nlohmann::json::value_t::binary:
            case nlohmann::json::value_t::discarded:
                return false;
        }
        return false;
    }

    bool writeArray(const J& array, int depth) {
        if (array.empty()) {
            out_ += "[]";
            return true;
        }
        out_ += '[';
        bool first = true;
        for (const auto& element : array) {
            // Elements sit one level deeper than their brackets, while close() goes back to the
            // container's own depth.
            separate(first, depth + 1);
            if (!write(element, depth + 1)) return false;
        }
        close(depth, ']');
        return true;
    }

    bool writeObject(const J& object, int depth) {
        if (object.empty()) {
            out_ += "{}";
            return true;
        }
        // Pointers to keys and values, so sorting moves no JSON data; they stay valid because the
        // object is not changed while it is written.
        std::vector<std::pair<const std::string*, const J*>> members;
        members.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it) members.emplace_back(&it.key(), &it.value());
        if (sorted_) {
            // Keys compare byte by byte, so "Z" comes before "a". This matters for ordered_json,
            // which iterates in insertion order; nlohmann::json already iterates sorted by key.
            std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
        }
        out_ += '{';
        bool first = true;
        for (const auto& [key, value] : members) {
            separate(first, depth + 1);
            appendQuoted(out_, *key, options_);
            out_ += pretty_ ? " : " : ":";
            if (!write(*value, depth + 1)) return false;
        }
        close(depth, '}');
        return true;
    }

    // Writes the comma before each item but the first, so no trailing comma is left to remove; it
    // clears `first` for the caller's next round.
    void separate(bool& first, int depth) {
        if (!first) out_ += ',';
        first = false;
        if (pretty_) newline(depth);
    }

    void close(int depth, char bracket) {
        if (pretty_) newline(depth);
        out_ += bracket;
    }

    void newline(int depth) {
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    template <class Integer>
    void appendInteger(Integer number) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        out_.append(buffer, result.ptr);
    }

    JsonOptions options_;
    bool pretty_;
    bool sorted_;
    std::string out_;
};

// Treats a key holding null like an absent key, and both give nullptr; a value that is not an
// object throws. The pointer refers into `object` and lasts no longer than the member does.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) throw JsonDecodeError("expected an object holding \"" + std::string(key) + "\"");
    const auto it = object.find(std::string(key));
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

const nlohmann::json& requiredMember(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    if (!value) throw JsonDecodeError("missing \"" + std::string(key) + "\"");
    return *value;
}

// The found type is nlohmann's name for it, which is "number" for integers and floats alike:
// reading 1.5 as an integer reports "expected an integer, found number".
[[noreturn]] void wrongType(const nlohmann::json& value, std::string_view what, std::string_view expected) {
    throw JsonDecodeError(std::string(what), "expected " + std::string(expected) + ", found " + value.type_name());
}

std::string keyName(std::string_view key) { return "\"" + std::string(key) + "\""; }

}  // namespace

std::optional<std::string> encodePrettySorted(const nlohmann::json& value, JsonOptions options) {
    return Writer<nlohmann::json>(options, true, true).encode(value);
}

std::optional<std::string> encodePrettySorted(const nlohmann::ordered_json& value, JsonOptions options) {
    return Writer<nlohmann::ordered_json>(options, true, true).encode(value);
}

std::optional<std::string> encodeCompactSorted(const nlohmann::json& value, JsonOptions options) {
    return Writer<nlohmann::json>(options, false, true).encode(value);
}

std::optional<std::string> encodeCompactSorted(const nlohmann::ordered_json& value, JsonOptions options) {
    return Writer<nlohmann::ordered_json>(options, false, true).encode(value);
}

// Members keep the order they were inserted in, which is why this one takes ordered_json alone.
std::optional<std::string> encodeCompact(const nlohmann::ordered_json& value, JsonOptions options) {
    return Writer<nlohmann::ordered_json>(options, false, false).encode(value);
}

std::optional<nlohmann::json> parse(std::string_view text, std::size_t maxBuiltBytes) {
    auto result = JsonBoundedReader::read(text, {.maxDepth = maxParseDepth, .maxBuiltBytes = maxBuiltBytes});
    return std::move(result.document);
}

std::string asString(const nlohmann::json& value, std::string_view what) {
    if (!value.is_string()) wrongType(value, what, "a string");
    return value.get<std::string>();
}

std::int64_t asInt(const nlohmann::json& value, std::string_view what) {
    // Tested first because is_number_integer() is also true for unsigned values, and get() would
    // then wrap large ones silently. 9223372036854775807 is accepted, 9223372036854775808 throws.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            wrongType(value, what, "a 64-bit integer");
        }
        return static_cast<std::int64_t>(number);
    }
    // Floats are refused even when whole, so 1.0 throws here instead of being truncated.
    if (!value.is_number_integer()) wrongType(value, what, "an integer");
    return value.get<std::int64_t>();
}

double asDouble(const nlohmann::json& value, std::string_view what) {
    // Integers are accepted too; beyond 2^53 in magnitude the conversion may round.
    if (!value.is_number()) wrongType(value, what, "a number");
    return value.get<double>();
}

bool asBool(const nlohmann::json& value, std::string_view what) {
    if (!value.is_boolean()) wrongType(value, what, "a boolean");
    return value.get<bool>();
}

// The require readers throw when the key is absent or null as well as when the type is wrong; the
// quoted key goes into the error as the name of the value.
std::string requireString(const nlohmann::json& object, std::string_view key) {
    return asString(requiredMember(object, key), keyName(key));
}

std::int64_t requireInt(const nlohmann::json& object, std::string_view key) {
    return asInt(requiredMember(object, key), keyName(key));
}

double requireDouble(const nlohmann::json& object, std::string_view key) {
    return asDouble(requiredMember(object, key), keyName(key));
}

bool requireBool(const nlohmann::json& object, std::string_view key) {
    return asBool(requiredMember(object, key), keyName(key));
}

// Returns a reference into `object`, not a copy, so the caller must keep the document alive and
// unchanged while using it.
const nlohmann::json& requireObject(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json& value = requiredMember(object, key);
    if (!value.is_object()) wrongType(value, keyName(key), "an object");
    return value;
}

const nlohmann::json& requireArray(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json& value = requiredMember(object, key);
    if (!value.is_array()) wrongType(value, keyName(key), "an array");
    return value;
}

// The optional readers give nullopt for an absent or null key only; a present value of the wrong
// type still throws, as does an `object` that is not an object.
std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    if (!value) return std::nullopt;
    return asString(*value, keyName(key));
}

std::optional<std::int64_t> optionalInt(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    if (!value) return std::nullopt;
    return asInt(*value, keyName(key));
}

std::optional<double> optionalDouble(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    if (!value) return std::nullopt;
    return asDouble(*value, keyName(key));
}

std::optional<bool> optionalBool(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    if (!value) return std::nullopt;
    return asBool(*value, keyName(key));
}

// Here nullptr stands for absent or null, and any other result points into `object` and shares its
// lifetime.
const nlohmann::json* optionalObject(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    if (value && !value->is_object()) wrongType(*value, keyName(key), "an object");
    return value;
}

const nlohmann::json* optionalArray(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    // An empty array passes and comes back as a non-null pointer, so callers can tell it from a
    // missing one.
    if (value && !value->is_array()) wrongType(*value, keyName(key), "an array");
    return value;
}

}  // namespace lumenvale::Json
