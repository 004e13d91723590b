#pragma once
// A naive local date-time with whole seconds, as the game writes it in its
// chat log ("YYYY-MM-DDTHH:MM:SS" in text form). It has no zone on purpose: a
// local-zone date type would shift valid chat times inside DST gaps.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardant {

class ChatTime {
public:
    ChatTime() = default;  // 1970-01-01T00:00:00

    // Rejects impossible dates, hour 24, minute or second 60 and year 0.
    static std::optional<ChatTime> from_fields(int year, int month, int day, int hour, int minute,
                                               int second);
    // Parses exactly "YYYY-MM-DDTHH:MM:SS".
    static std::optional<ChatTime> parse(std::string_view text);
    // Seconds since 1970-01-01T00:00:00 of the same naive clock.
    static ChatTime from_seconds(int64_t seconds);

    std::string to_string() const;  // "YYYY-MM-DDTHH:MM:SS"
    // The same text without an allocation (a row per chat line writes one),
    // for the years 0 to 9999.
    struct Text {
        std::array<char, 19> chars;
        std::string_view view() const { return {chars.data(), chars.size()}; }
    };
    Text text() const;

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;

    int64_t seconds_since_epoch() const { return seconds_; }
    ChatTime plus_seconds(int64_t seconds) const { return from_seconds(seconds_ + seconds); }

    // Difference in seconds.
    friend int64_t operator-(const ChatTime& a, const ChatTime& b) { return a.seconds_ - b.seconds_; }
    friend auto operator<=>(const ChatTime&, const ChatTime&) = default;

private:
    int64_t seconds_ = 0;
};

// A local date-time with microseconds, for texts that carry fractions.
struct LocalDateTime {
    ChatTime time;
    int microseconds = 0;
    // "YYYY-MM-DDTHH:MM:SS.ffffff", or without fraction when it is zero.
    std::string to_iso_string() const;
};

}  // namespace vardant
