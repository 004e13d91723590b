/*
 * Parses ISO 8601 text with a cursor that moves only forward, then converts the result to UTC. The
 * parser checks the shape, leaves the range of date and clock fields to ChatTime, and checks the
 * offset's range itself. Fields and offset are kept as written; the offset is applied only on
 * conversion, where a time without one counts as UTC or as local time, as the caller chooses.
 */
#include "client/core/iso_time.h"

#include "client/platform/local_time.h"

namespace vardant {

namespace {

constexpr int kMaxFractionDigits = 9;
constexpr int kMicrosecondDigits = 6;

// Reads the text from left to right; every read either takes exactly what it
// expects or fails without moving on.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ == text_.size(); }
    bool take(char c) {
        if (at_end() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    // Exactly `width` ASCII digits; -1 (nothing taken) otherwise.
    int digits(size_t width) {
        // The position never passes the end, so this unsigned subtraction cannot wrap.
        if (text_.size() - pos_ < width) return -1;
        int value = 0;
        for (size_t i = 0; i < width; ++i) {
            const char c = text_[pos_ + i];
            if (c < '0' || c > '9') return -1;
            value = value * 10 + (c - '0');
        }
        pos_ += width;
        return value;
    }
    // One to nine digits, scaled to microseconds (further digits cut off).
    int fraction() {
        int micros = 0;
        int count = 0;
        while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            if (++count > kMaxFractionDigits) return -1;
            // Digits seven to nine are consumed but not added, so .1234567 gives 123456; a tenth
            // digit fails the read.
            if (count <= kMicrosecondDigits) micros = micros * 10 + (text_[pos_] - '0');
            ++pos_;
        }
        if (count == 0) return -1;
        // Short fractions are padded to six places: .5 becomes 500000, and .05 becomes 50000.
        for (int i = count; i < kMicrosecondDigits; ++i) micros *= 10;
        return micros;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// "Z" or "±HH:MM"; nothing read means no zone. Returns false on a zone that
// starts but does not read.
bool read_offset(Cursor& in, std::optional<int>& offset_minutes) {
    if (in.take('Z')) {
        offset_minutes = 0;
        return true;
    }
    int sign = 0;
    if (in.take('+'))
        sign = 1;
    else if (in.take('-'))
        sign = -1;
    // Text that is neither Z nor a sign also passes as "no zone"; the caller's end check then
    // rejects it.
    if (sign == 0) return true;
    const int hours = in.digits(2);
    if (hours < 0 || hours > 23 || !in.take(':')) return false;
    const int minutes = in.digits(2);
    if (minutes < 0 || minutes > 59) return false;
    // The sign covers the minutes too: -05:30 is -330, not -270.
    offset_minutes = sign * (hours * 60 + minutes);
    return true;
}

}  // namespace

std::chrono::sys_time<std::chrono::microseconds> IsoTime::to_utc() const {
    namespace chrono = std::chrono;
    const chrono::sys_time<chrono::microseconds> as_written{chrono::seconds(date_time.seconds_since_epoch()) +
                                                            chrono::microseconds(microseconds)};
    // Offsets count east of UTC, so they are subtracted: 12:00+02:00 is 10:00 UTC.
    return as_written - chrono::minutes(offset_minutes.value_or(0));
}

std::chrono::sys_time<std::chrono::microseconds> to_utc(const IsoTime& time, NaiveTime naive) {
    // The naive setting matters only without an offset; local times go through the platform's
    // conversion.
    if (time.offset_minutes || naive == NaiveTime::utc) return time.to_utc();
    const ChatTime& at = time.date_time;
    const auto utc = platform::local_to_utc(
        {at.year(), at.month(), at.day(), at.hour(), at.minute(), at.second(), time.microseconds});
    return std::chrono::time_point_cast<std::chrono::microseconds>(utc);
}

std::optional<IsoTime> parse_iso_time(std::string_view text) {
    Cursor in(text);
    const int year = in.digits(4);
    if (year < 0 || !in.take('-')) return std::nullopt;
    const int month = in.digits(2);
    if (month < 0 || !in.take('-')) return std::nullopt;
    const int day = in.digits(2);
    if (day < 0) return std::nullopt;

    IsoTime result;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!in.at_end()) {
        // Once anything follows the date, hour and minute are required; seconds may be left out,
        // and a fraction needs them.
        if (!in.take('T') && !in.take(' ')) return std::nullopt;
        hour = in.digits(2);
        if (hour < 0 || !in.take(':')) return std::nullopt;
        minute = in.digits(2);
        if (minute < 0) return std::nullopt;
        if (in.take(':')) {
            second = in.digits(2);
            if (second < 0) return std::nullopt;
            if (in.take('.')) {
                result.microseconds = in.fraction();
                if (result.microseconds < 0) return std::nullopt;
            }
        }
        // The end check refuses trailing text, such as a space after the zone.
        if (!read_offset(in, result.offset_minutes) || !in.at_end()) return std::nullopt;
    }
    // Digits alone do not make a date: month 13 gets this far and fails here.
    const auto fields = ChatTime::from_fields(year, month, day, hour, minute, second);
    if (!fields) return std::nullopt;
    result.date_time = *fields;
    return result;
}

}  // namespace vardant
