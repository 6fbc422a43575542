#include "Core/Runtime/Json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace lumenvale::Json {

namespace {

template <class J>
class Writer {
public:
    Writer(JsonOptions options, bool pretty, bool sorted) : options_(options), pretty_(pretty), sorted_(sorted) {}

    std::optional<std::string> encode(const J& value) {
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
            case nlohmann::json::value_t::number_unsigned:
                appendInteger(value.template get<std::uint64_t>());
                return true;
            case nlohmann::json::value_t::number_float: {
                const double number = value.template get<double>();
                if (!std::isfinite(number)) return false;
                // nlohmann prints the shortest text that reads back as the same double.
                out_ += value.dump();
                return true;
            }
            case nlohmann::json::value_t::string:
                appendText(value.template get_ref<const std::string&>());
                return true;
            case nlohmann::json::value_t::array:
                return writeArray(value, depth);
            case nlohmann::json::value_t::object:
                return writeObject(value, depth);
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
        std::vector<std::pair<const std::string*, const J*>> members;
        members.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it) members.emplace_back(&it.key(), &it.value());
        if (sorted_) {
            std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
        }
        out_ += '{';
        bool first = true;
        for (const auto& [key, value] : members) {
            separate(first, depth + 1);
            appendText(*key);
            out_ += pretty_ ? " : " : ":";
            if (!write(*value, depth + 1)) return false;
        }
        close(depth, '}');
        return true;
    }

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

    // Most texts are printable ASCII without quotes or backslashes: they are copied as they are, and only the rest
    // goes through nlohmann's escaping (control characters, invalid UTF-8).
    void appendText(const std::string& text) {
        const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
        });
        if (!plain) {
            appendString(J(text));
            return;
        }
        out_ += '"';
        std::size_t from = 0;
        if (options_.escapeSlashes) {
            for (std::size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', from)) {
                out_.append(text, from, slash - from);
                out_ += "\\/";
                from = slash + 1;
            }
        }
        out_.append(text, from, std::string::npos);
        out_ += '"';
    }

    void appendString(const J& string) {
        const std::string quoted = string.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (!options_.escapeSlashes) {
            out_ += quoted;
            return;
        }
        // No escape sequence contains a slash, so every slash in the quoted text is a character of the string.
        for (char c : quoted) {
            if (c == '/') out_ += '\\';
            out_ += c;
        }
    }

    JsonOptions options_;
    bool pretty_;
    bool sorted_;
    std::string out_;
};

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

std::optional<std::string> encodeCompact(const nlohmann::ordered_json& value, JsonOptions options) {
    return Writer<nlohmann::ordered_json>(options, false, false).encode(value);
}

std::optional<nlohmann::json> parse(std::string_view text) {
    // The parser itself keeps its own stack; a container past the limit is dropped as it starts, so nothing below
    // it is ever built.
    bool tooDeep = false;
    const auto limitDepth = [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        if (opens && depth >= maxParseDepth) tooDeep = true;
        return !tooDeep;
    };
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), limitDepth, false);
    if (tooDeep || value.is_discarded()) return std::nullopt;
    return value;
}

std::string asString(const nlohmann::json& value, std::string_view what) {
    if (!value.is_string()) wrongType(value, what, "a string");
    return value.get<std::string>();
}

std::int64_t asInt(const nlohmann::json& value, std::string_view what) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            wrongType(value, what, "a 64-bit integer");
        }
        return static_cast<std::int64_t>(number);
    }
    if (!value.is_number_integer()) wrongType(value, what, "an integer");
    return value.get<std::int64_t>();
}

double asDouble(const nlohmann::json& value, std::string_view what) {
    if (!value.is_number()) wrongType(value, what, "a number");
    return value.get<double>();
}

bool asBool(const nlohmann::json& value, std::string_view what) {
    if (!value.is_boolean()) wrongType(value, what, "a boolean");
    return value.get<bool>();
}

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

const nlohmann::json* optionalObject(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    if (value && !value->is_object()) wrongType(*value, keyName(key), "an object");
    return value;
}

const nlohmann::json* optionalArray(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = member(object, key);
    if (value && !value->is_array()) wrongType(*value, keyName(key), "an array");
    return value;
}

}  // namespace lumenvale::Json
