#pragma once
#include <concepts>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/Runtime/Json/Json.hpp"
#include "Core/Runtime/Json/JsonCodec.hpp"
#include "Core/Runtime/Json/JsonField.hpp"

namespace lumenvale {

// A record's JSON form, listed once: each field's key, member and how it is read, in the order the keys are
// written. Encoding and decoding both come from the list, so the two directions cannot drift apart.
//
// Reading is strict: a required key must be present and non-null, and any key present with another type fails the
// whole record. Keys not in the list are ignored. A failure names the path of the value inside the record, for
// example `words[3].start: expected a number, found string`.
//
//     const JsonFieldMap<Word>& Word::jsonFields() {
//         static const JsonFieldMap<Word> fields(Json::field("word", &Word::word),      // required
//                                                Json::field("start", &Word::start),
//                                                Json::field("note", &Word::note));     // std::optional: optional
//         return fields;
//     }
template <class Record>
class JsonFieldMap {
public:
    template <class... Fields>
        requires(std::same_as<Fields, JsonField<Record>> && ...)
    explicit JsonFieldMap(Fields... fields) {
        fields_.reserve(sizeof...(Fields));
        (fields_.push_back(std::move(fields)), ...);
    }

    // An object with the fields in list order (nlohmann::json orders its keys itself).
    template <class J = nlohmann::ordered_json>
    J encode(const Record& record) const {
        J object = J::object();
        if constexpr (std::is_same_v<J, nlohmann::ordered_json>) {
            object.template get_ref<typename J::object_t&>().reserve(fields_.size());
        }
        for (const auto& field : fields_) field.encodeInto(record, object);
        return object;
    }

    // Throws JsonDecodeError naming the path of the failing value.
    Record decode(const nlohmann::json& object) const {
        if (!object.is_object()) throw JsonDecodeError("expected an object, found " + std::string(object.type_name()));
        Record record{};
        for (const auto& field : fields_) field.decodeInto(object, record);
        return record;
    }

    // nullopt when the record fails; `error`, when given, receives the reason with its path.
    std::optional<Record> tryDecode(const nlohmann::json& object, std::string* error = nullptr) const {
        return Json::decodeRecord([&] { return decode(object); }, error);
    }

private:
    std::vector<JsonField<Record>> fields_;
};

namespace Json {

// A required field, or an optional one when the member is a std::optional; its codec is the member's (the optional's
// value type's) unless one is named.
template <class Record, class Member, class Codec = JsonCodec<typename JsonField<Record>::template ValueOf<Member>>>
JsonField<Record> field(std::string key, Member Record::*member, Codec codec = {}) {
    using Presence = typename JsonField<Record>::Presence;
    constexpr bool isOptional = !std::is_same_v<Member, typename JsonField<Record>::template ValueOf<Member>>;
    return JsonField<Record>(std::move(key), member, std::move(codec),
                             isOptional ? Presence::optional : Presence::required);
}

// A field always written that reads as `fallback` when its key is absent or null.
template <class Record, class Member, class Codec = JsonCodec<Member>>
JsonField<Record> defaulted(std::string key, Member Record::*member, Member fallback, Codec codec = {}) {
    return JsonField<Record>(std::move(key), member, std::move(codec), JsonField<Record>::Presence::defaulted,
                             std::move(fallback));
}

}  // namespace Json

}  // namespace lumenvale
