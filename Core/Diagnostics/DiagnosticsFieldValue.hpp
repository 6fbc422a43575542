#pragma once
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Core/Runtime/Uuid.hpp"

namespace lumenvale {

// A loosely typed value of a diagnostics record: the field maps that the run's logs, snapshots and lifecycle
// breadcrumbs are built from. Each log applies its own rules to the same map (the NDJSON writer's sanitiser, the
// lifecycle log's stringify, the live-caption log's cleaner), so a value keeps the kind it was made with.
class DiagnosticsFieldValue {
public:
    // Seconds since 1970, kept apart from plain numbers: the sanitiser writes dates unrounded.
    struct Date {
        double secondsSince1970 = 0;
        friend bool operator==(const Date&, const Date&) = default;
    };
    // A value of another kind, carried as its description (an enumeration case, a record put in unconverted).
    struct Description {
        std::string text;
        friend bool operator==(const Description&, const Description&) = default;
    };
    using Map = std::map<std::string, DiagnosticsFieldValue, std::less<>>;
    using MapList = std::vector<Map>;
    using List = std::vector<DiagnosticsFieldValue>;
    using Storage = std::variant<std::string, bool, std::int64_t, std::uint64_t, double, float, Uuid,
                                 std::filesystem::path, Date, Map, MapList, List, Description>;

    DiagnosticsFieldValue() : storage_(std::string()) {}
    DiagnosticsFieldValue(const char* text) : storage_(std::string(text)) {}
    DiagnosticsFieldValue(std::string text) : storage_(std::move(text)) {}
    DiagnosticsFieldValue(std::string_view text) : storage_(std::string(text)) {}
    DiagnosticsFieldValue(bool value) : storage_(value) {}
    template <std::signed_integral Integer>
        requires(!std::same_as<Integer, char>)
    DiagnosticsFieldValue(Integer value) : storage_(static_cast<std::int64_t>(value)) {}
    template <std::unsigned_integral Integer>
        requires(!std::same_as<Integer, bool>)
    DiagnosticsFieldValue(Integer value) : storage_(static_cast<std::uint64_t>(value)) {}
    DiagnosticsFieldValue(double value) : storage_(value) {}
    DiagnosticsFieldValue(float value) : storage_(value) {}
    DiagnosticsFieldValue(const Uuid& value) : storage_(value) {}
    DiagnosticsFieldValue(std::filesystem::path value) : storage_(std::move(value)) {}
    DiagnosticsFieldValue(Date value) : storage_(value) {}
    DiagnosticsFieldValue(Map value) : storage_(std::move(value)) {}
    DiagnosticsFieldValue(MapList value) : storage_(std::move(value)) {}
    DiagnosticsFieldValue(List value) : storage_(std::move(value)) {}
    DiagnosticsFieldValue(Description value) : storage_(std::move(value)) {}

    const Storage& storage() const { return storage_; }

    // The value's default description: texts as they are, numbers in their shortest form that reads back
    // ("3.0" for a whole double), dates as "yyyy-MM-dd HH:mm:ss +0000", maps as ["key": value, …], lists as [a, b].
    std::string description() const;

    friend bool operator==(const DiagnosticsFieldValue&, const DiagnosticsFieldValue&) = default;

private:
    Storage storage_;
};

using DiagnosticsFieldMap = DiagnosticsFieldValue::Map;

// Typed fields from an event's JSON fields: booleans, integers, floating numbers and texts keep their kind, anything
// else is carried as its JSON text.
DiagnosticsFieldMap diagnosticsFieldMap(const nlohmann::json& fields);

}  // namespace lumenvale
