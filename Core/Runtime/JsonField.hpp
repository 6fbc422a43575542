#pragma once
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "Core/Runtime/Json/JsonDecodeError.hpp"

namespace lumenvale {

// One member of a record as a key of its JSON object: how the member is written and read. Made by Json::field()
// and Json::defaulted() for a JsonFieldMap.
template <class Record>
class JsonField {
    template <class Member>
    struct Value {
        using type = Member;
    };
    template <class T>
    struct Value<std::optional<T>> {
        using type = T;
    };

public:
    enum class Presence {
        required,   // always written; reading needs the key, non-null
        optional,   // a std::optional member: written only when set; an absent or null key reads as unset
        defaulted,  // always written; an absent or null key reads as the fallback value
    };

    // The type a member's codec reads and writes: the value of an optional member, else the member's own.
    template <class Member>
    using ValueOf = typename Value<Member>::type;

    template <class Member, class Codec>
    JsonField(std::string key, Member Record::*member, Codec codec, Presence presence,
              std::type_identity_t<std::optional<Member>> fallback = std::nullopt)
        : key_(std::move(key)),
          access_(std::make_unique<Access<Member, Codec>>(member, std::move(codec), presence, std::move(fallback))) {}

    // Adds the member to `object` (an object of nlohmann::json or ordered_json) unless it is an unset optional.
    template <class J>
    void encodeInto(const Record& record, J& object) const {
        access_->encodeInto(record, key_, object);
    }

    // Reads the member from `object`; a failure names the key in its path.
    void decodeInto(const nlohmann::json& object, Record& record) const {
        const auto found = object.find(key_);
        const nlohmann::json* value = found == object.end() || found->is_null() ? nullptr : &*found;
        try {
            access_->decode(value, record);
        } catch (const JsonDecodeError& error) {
            throw error.inMember(key_);
        }
    }

private:
    struct AccessBase {
        virtual ~AccessBase() = default;
        virtual void encodeInto(const Record& record, const std::string& key, nlohmann::ordered_json& object) const = 0;
        virtual void encodeInto(const Record& record, const std::string& key, nlohmann::json& object) const = 0;
        // `value` is null when the key is absent or null.
        virtual void decode(const nlohmann::json* value, Record& record) const = 0;
    };

    template <class Member, class Codec>
    struct Access final : AccessBase {
        static constexpr bool isOptional = !std::is_same_v<Member, ValueOf<Member>>;

        Access(Member Record::*member, Codec codec, Presence presence, std::optional<Member> fallback)
            : member(member), codec(std::move(codec)), presence(presence), fallback(std::move(fallback)) {}

        template <class J>
        void put(const Record& record, const std::string& key, J& object) const {
            const Member& value = record.*member;
            auto& members = object.template get_ref<typename J::object_t&>();
            if constexpr (isOptional) {
                if (!value) return;
                add(members, key, codec.template encode<J>(*value));
            } else {
                add(members, key, codec.template encode<J>(value));
            }
        }
        // The field list holds each key once, so an ordered object need not look for one already there.
        static void add(nlohmann::ordered_json::object_t& members, const std::string& key,
                        nlohmann::ordered_json&& value) {
            members.emplace_back(key, std::move(value));
        }
        static void add(nlohmann::json::object_t& members, const std::string& key, nlohmann::json&& value) {
            members.emplace(key, std::move(value));
        }
        void encodeInto(const Record& record, const std::string& key, nlohmann::ordered_json& object) const override {
            put(record, key, object);
        }
        void encodeInto(const Record& record, const std::string& key, nlohmann::json& object) const override {
            put(record, key, object);
        }

        void decode(const nlohmann::json* value, Record& record) const override {
            Member& target = record.*member;
            if (value) {
                target = codec.decode(*value);
            } else if (presence == Presence::defaulted) {
                target = *fallback;
            } else if (presence == Presence::required) {
                throw JsonDecodeError("missing");
            } else {
                target = Member();
            }
        }

        Member Record::*member;
        Codec codec;
        Presence presence;
        std::optional<Member> fallback;
    };

    std::string key_;
    std::unique_ptr<const AccessBase> access_;
};

}  // namespace lumenvale
