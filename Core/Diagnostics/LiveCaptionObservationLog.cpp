/*
 * Turns loose diagnostics fields into the JSON lines of a live caption log. append only packs its
 * arguments into a job; on the writer's queue that job runs cleaned, which sends each field
 * through cleanedValue and, for a list, cleanedList, then adds the time and the name and encodes
 * the result. An empty optional from cleanedValue means the field is left out, not written as
 * null.
 */
#include "Core/Diagnostics/LiveCaptionObservationLog.hpp"

#include <cmath>
#include <optional>

namespace lumenvale::LiveCaptionObservationLog {
namespace {

using Value = DiagnosticsFieldValue;

std::optional<double> rounded(double value) { return DiagnosticsNDJSONWriter::roundedToThreeDecimals(value); }

template <class T>
bool allOf(const Value::List& list) {
    for (const auto& element : list) {
        if (!std::holds_alternative<T>(element.storage())) return false;
    }
    return true;
}

std::optional<nlohmann::json> cleanedList(const Value::List& list) {
    // allOf is true for an empty list, so that becomes [] here. A list mixing texts and integers
    // passes none of the tests and ends as description text.
    if (allOf<std::string>(list) || allOf<std::int64_t>(list)) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : list) {
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // Tested at compile time because std::visit instantiates this body for every
                    // alternative; allOf has already ruled out the others at run time.
                    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::int64_t>) out.push_back(v);
                },
                element.storage());
        }
        return out;
    }
    if (allOf<double>(list)) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : list) {
            // Later elements close the gap of a dropped one, so positions can shift: 1.23456, NaN,
            // 2.5 becomes 1.235, 2.5.
            if (auto value = rounded(std::get<double>(element.storage()))) out.push_back(*value);
        }
        return out;
    }
    return nlohmann::json(Value(list).description());
}

std::optional<nlohmann::json> cleanedValue(const Value& value) {
    return std::visit(
        [&](const auto& v) -> std::optional<nlohmann::json> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                          std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
                return nlohmann::json(v);
            } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
                auto clean = rounded(static_cast<double>(v));
                return clean ? std::optional<nlohmann::json>(*clean) : std::nullopt;
            } else if constexpr (std::is_same_v<T, Uuid>) {
                return nlohmann::json(v.uuidString());
            } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
                return nlohmann::json(v.string());
            } else if constexpr (std::is_same_v<T, Value::List>) {
                return cleanedList(v);
            } else {
                return nlohmann::json(value.description());
            }
        },
        value.storage());
}

}  // namespace

nlohmann::json cleaned(const DiagnosticsFieldMap& fields) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : fields) {
        if (auto clean = cleanedValue(value)) out[key] = std::move(*clean);
    }
    return out;
}

std::unique_ptr<Writer> Writer::open(const std::filesystem::path& path) {
    auto writer = DiagnosticsNDJSONWriter::open(path, writerQueueLabel, DiagnosticsNDJSONWriter::KeyOrder::sorted,
                                                JsonOptions{.escapeSlashes = true});
    if (!writer) return nullptr;
    return std::unique_ptr<Writer>(new Writer(std::move(writer)));
}

void Writer::append(std::string name, double t, DiagnosticsFieldMap fields) {
    // The job owns the name and the fields but holds the writer by plain pointer, so the writer
    // has to outlive its queued jobs.
    writer().appendEncoded([writer = &writer(), name = std::move(name), t,
                            fields = std::move(fields)](std::string& out) {
        // Has to come before the two assignments below, which overwrite clashing fields.
        nlohmann::json line = cleaned(fields);
        line["t"] = t;  // a non-finite time fails the encoding and the line is dropped
        line["event"] = name;
        // nlohmann::json keeps object keys sorted, so the ordered copy starts out in sorted order
        // as well.
        return writer->encode(out, nlohmann::ordered_json(line));
    });
}

}  // namespace lumenvale::LiveCaptionObservationLog
