#pragma once
#include <concepts>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Json/JsonDecodeError.hpp"
#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// How a value of type T is written as JSON and read back, strictly: decode() throws JsonDecodeError when the value
// has another type (an integer reads only from a JSON integer within T's range; a double from any number).
// encode<J>() builds the value as nlohmann::json or nlohmann::ordered_json. A record type reads and writes through
// its own field list, `static const JsonFieldMap<T>& jsonFields()`. A type without a codec does not compile.
//
// A codec of one's own (see JsonTextCodec) has the same two members and is named where the field is listed.
template <class T>
struct JsonCodec;

// The codec of a value JSON holds as it is, read back by one of Json's strict readers.
template <class T, T (*read)(const nlohmann::json&, std::string_view)>
struct JsonPlainCodec {
    template <class J>
    J encode(const T& value) const {
        return J(value);
    }
    T decode(const nlohmann::json& value) const { return read(value, {}); }
};

template <>
struct JsonCodec<std::string> : JsonPlainCodec<std::string, Json::asString> {};
template <>
struct JsonCodec<bool> : JsonPlainCodec<bool, Json::asBool> {};
template <>
struct JsonCodec<double> : JsonPlainCodec<double, Json::asDouble> {};

// An identifier as its upper-case canonical text; lower case reads too.
template <>
struct JsonCodec<Uuid> {
    template <class J>
    J encode(const Uuid& value) const {
        return J(value.uuidString());
    }
    Uuid decode(const nlohmann::json& value) const {
        auto id = Uuid::parse(Json::asString(value, {}));
        if (!id) throw JsonDecodeError("expected a UUID");
        return *id;
    }
};

template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
struct JsonCodec<Integer> {
    template <class J>
    J encode(Integer value) const {
        return J(value);
    }
    Integer decode(const nlohmann::json& value) const {
        const std::int64_t number = Json::asInt(value, {});
        if (!std::in_range<Integer>(number)) throw JsonDecodeError("out of range");
        return static_cast<Integer>(number);
    }
};

template <class Element>
struct JsonCodec<std::vector<Element>> {
    template <class J>
    J encode(const std::vector<Element>& list) const {
        J array = J::array();
        array.template get_ref<typename J::array_t&>().reserve(list.size());
        for (const auto& element : list) array.push_back(JsonCodec<Element>().template encode<J>(element));
        return array;
    }
    std::vector<Element> decode(const nlohmann::json& value) const {
        if (!value.is_array()) throw JsonDecodeError("expected an array, found " + std::string(value.type_name()));
        std::vector<Element> list;
        list.reserve(value.size());
        for (std::size_t index = 0; index < value.size(); ++index) {
            try {
                list.push_back(JsonCodec<Element>().decode(value[index]));
            } catch (const JsonDecodeError& error) {
                throw error.inElement(index);
            }
        }
        return list;
    }
};

template <class Record>
    requires requires { Record::jsonFields(); }
struct JsonCodec<Record> {
    template <class J>
    J encode(const Record& record) const {
        return Record::jsonFields().template encode<J>(record);
    }
    Record decode(const nlohmann::json& value) const { return Record::jsonFields().decode(value); }
};

}  // namespace lumenvale
