#include "App/Settings/Usage/UsageStatsRecord.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <optional>
#include <string_view>

#include "App/Settings/Usage/UsageDates.hpp"
#include "Core/Runtime/Localizer.hpp"
#include "Core/Runtime/Files/ReadWholeFile.hpp"
#include "Core/Text/UnicodeText.hpp"

namespace lumenvale {

namespace {

// Sidecars are text a person could read; anything larger is not one.
constexpr std::uint64_t transcriptReadLimit = 256u << 20;

// True at the first character that is not white space, false at bytes that are not UTF-8 before it, nothing while
// everything so far is white space (a character cut off at the end of the bytes waits for the rest).
std::optional<bool> firstCharacterVerdict(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t offset = 0;
    while (offset < length) {
        const int32_t start = offset;
        UChar32 character = 0;
        U8_NEXT(data, offset, length, character);
        if (character < 0) {
            const int32_t needed = U8_COUNT_TRAIL_BYTES(data[start]) + 1;
            if (needed > 1 && start + needed > length && offset == length) return std::nullopt;
            return false;
        }
        if (!u_isUWhiteSpace(character)) return true;
    }
    return std::nullopt;
}

}  // namespace

bool UsageStatsRecord::hasVisibleText(const std::filesystem::path& file) {
    std::string bytes;
    const auto error = readFilePrefix(file, transcriptReadLimit, bytes,
                                      [](std::string_view read) { return firstCharacterVerdict(read).has_value(); });
    if (error) return false;
    return firstCharacterVerdict(bytes).value_or(false);
}

UsageStatsRecord UsageStatsRecord::make(const UsageCatalogItem& item, UsageContext& context) {
    return make(item, context, context.calendar.components(item.startedAt).value_or(UsageCalendar::Components{}));
}

UsageStatsRecord UsageStatsRecord::make(const UsageCatalogItem& item, UsageContext& context,
                                        const UsageCalendar::Components& start) {
    UsageStatsRecord record;
    record.id = item.id;
    record.startedAt = item.startedAt;
    record.start = clockTime(start);
    const std::string_view note = item.note ? UnicodeText::trimmed(*item.note) : std::string_view();
    record.title = note.empty() ? localized("无备注") : std::string(note);
    record.minutes = item.minutes;
    record.bilingual = context.bilingualTranscriptURL && hasVisibleText(context.bilingualTranscriptURL(item.id));
    record.source = localized("系统声音");
    return record;
}

}  // namespace lumenvale
