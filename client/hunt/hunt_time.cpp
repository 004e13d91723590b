/*
 * Turns hunt instants into zone-less ISO text and back, leaving the calendar work to the core date
 * types. The writer splits an instant into seconds and microseconds; the parser checks length and
 * separators before parse_iso_time reads the fields.
 */
#include "client/hunt/hunt_time.h"

#include "client/core/chat_time.h"
#include "client/core/clock.h"
#include "client/core/iso_time.h"

namespace vardant::hunt {

namespace {

constexpr std::size_t kWholeSecondLength = 19;  // "YYYY-MM-DDTHH:MM:SS"
constexpr std::size_t kFractionLength = kWholeSecondLength + 7;

}  // namespace

HuntTime hunt_now(const Clock& clock) {
    return std::chrono::floor<std::chrono::microseconds>(clock.utc_now());
}

std::string hunt_time_text(HuntTime t) {
    // floor, unlike a truncating cast, keeps the microseconds in 0..999999 for instants before
    // 1970 too.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(t);
    LocalDateTime local;
    local.time = ChatTime::from_seconds(seconds.time_since_epoch().count());
    local.microseconds = static_cast<int>((t - seconds).count());
    return local.to_iso_string();
}

std::optional<HuntTime> parse_hunt_time(std::string_view text) {
    if (text.size() != kWholeSecondLength && text.size() != kFractionLength) return std::nullopt;
    // "2024-05-01T10:00+02" also has 19 characters; the '+' at index 16 rules it out.
    if (text[10] != 'T' || text[16] != ':') return std::nullopt;
    if (text.size() == kFractionLength && text[kWholeSecondLength] != '.') return std::nullopt;
    const auto parsed = parse_iso_time(text);
    if (!parsed || parsed->offset_minutes) return std::nullopt;
    return parsed->to_utc();
}

}  // namespace vardant::hunt
