#pragma once
#include "Core/Diagnostics/NdjsonLogWriter.hpp"
#include "Core/Diagnostics/TranslationObservationRecord.hpp"

namespace lumenvale {

// The translation log of a full diagnostics run, "events/translation.ndjson": one TranslationObservationRecord per
// line, keys in the record's order, numbers at full precision, "/" written as "\/". A record with a non-finite time
// or duration is dropped. The writer does not create the run's folders.
namespace TranslationObservationLog {

inline constexpr char writerQueueLabel[] = "Lumenvale.TranslationObservationLog.Writer";
using Writer = NdjsonLogWriter<TranslationObservationRecord, writerQueueLabel, JsonOptions{.escapeSlashes = true}>;

}  // namespace TranslationObservationLog

}  // namespace lumenvale
