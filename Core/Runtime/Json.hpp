#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Core/Runtime/Json/JsonBoundedReader.hpp"
#include "Core/Runtime/Json/JsonDecodeError.hpp"
#include "Core/Runtime/Json/JsonOptions.hpp"

namespace lumenvale {

// Writers and strict readers for the JSON the application stores.
//
// Writers return nullopt instead of writing something else: a NaN or an infinite number anywhere makes the whole
// document fail (never `null`). Strings are UTF-8; invalid bytes become U+FFFD. Doubles are written in their
// shortest round-trip form, integers as integers. Sorted forms order object keys by their UTF-8 bytes at every
// level, whatever the input type.
//
// Readers throw JsonDecodeError; run them inside decodeRecord(), which turns any decoding failure into nullopt
// for that record. A required key must be present, non-null and of its type; an optional key that is absent or
// null reads as nullopt, while an optional key present with another type fails the record. Integers and doubles
// are kept apart: an integer reader accepts only JSON integers (1, not 1.0); a double reader accepts both.
namespace Json {

// Pretty form: two-space indent, `"key" : value`, one array element or member per line, `{}` and `[]` when empty.
std::optional<std::string> encodePrettySorted(const nlohmann::json& value, JsonOptions options = {});
std::optional<std::string> encodePrettySorted(const nlohmann::ordered_json& value, JsonOptions options = {});
// Compact forms: no whitespace at all.
std::optional<std::string> encodeCompactSorted(const nlohmann::json& value, JsonOptions options = {});
std::optional<std::string> encodeCompactSorted(const nlohmann::ordered_json& value, JsonOptions options = {});
// Keys in insertion order.
std::optional<std::string> encodeCompact(const nlohmann::ordered_json& value, JsonOptions options = {});

// Pieces of the compact writers, for encoders that write a known record shape straight into a reused string:
// each appends exactly what the writers above write for the value.
void appendQuoted(std::string& out, std::string_view text, JsonOptions options = {});
// False (appending nothing) for a NaN or an infinite number.
bool appendNumber(std::string& out, double number);
void appendNumber(std::string& out, std::int64_t number);

// The deepest nesting of arrays and objects a reader of outside JSON takes. The writers and the library's own
// walks recurse once per level, so a document nested without end could exhaust the stack; ours nest a few levels.
inline constexpr int maxParseDepth = 64;

// Parses a whole document; nullopt on a syntax error, trailing garbage, nesting deeper than maxParseDepth or a
// document whose values would take more than `maxBuiltBytes` of memory (see JsonBoundedReader).
std::optional<nlohmann::json> parse(std::string_view text,
                                    std::size_t maxBuiltBytes = JsonBoundedReader::defaultMaxBuiltBytes);

// Value readers: throw JsonDecodeError naming `what` when the value has another type.
std::string asString(const nlohmann::json& value, std::string_view what = "value");
std::int64_t asInt(const nlohmann::json& value, std::string_view what = "value");
double asDouble(const nlohmann::json& value, std::string_view what = "value");
bool asBool(const nlohmann::json& value, std::string_view what = "value");

// Key readers on an object (throw when `object` is not an object).
std::string requireString(const nlohmann::json& object, std::string_view key);
std::int64_t requireInt(const nlohmann::json& object, std::string_view key);
double requireDouble(const nlohmann::json& object, std::string_view key);
bool requireBool(const nlohmann::json& object, std::string_view key);
const nlohmann::json& requireObject(const nlohmann::json& object, std::string_view key);
const nlohmann::json& requireArray(const nlohmann::json& object, std::string_view key);

std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key);
std::optional<std::int64_t> optionalInt(const nlohmann::json& object, std::string_view key);
std::optional<double> optionalDouble(const nlohmann::json& object, std::string_view key);
std::optional<bool> optionalBool(const nlohmann::json& object, std::string_view key);
// Null when absent or null.
const nlohmann::json* optionalObject(const nlohmann::json& object, std::string_view key);
const nlohmann::json* optionalArray(const nlohmann::json& object, std::string_view key);

// Runs a decode function; a JsonDecodeError (or an nlohmann type error from a direct get<>()) makes the record
// fail: the result is nullopt and `error`, when given, receives the reason.
template <class F>
auto decodeRecord(F&& decode, std::string* error = nullptr) -> std::optional<std::invoke_result_t<F>> {
    try {
        return std::forward<F>(decode)();
    } catch (const JsonDecodeError& failure) {
        if (error) *error = failure.what();
    } catch (const nlohmann::json::exception& failure) {
        if (error) *error = failure.what();
    }
    return std::nullopt;
}

}  // namespace Json
}  // namespace lumenvale
