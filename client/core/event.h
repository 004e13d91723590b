#pragma once
// The typed name of a bus event: the text the bus keys its subscribers by and
// the one record type that every publisher of the event sends and every
// subscriber receives. A descriptor lives beside its record, in the folder
// that owns the record (core never includes a subsystem's records), e.g.
//
//     inline constexpr Event<SkillGainEvent> skill_gain_event{EVENT_SKILL_GAIN};
//
// Event<void> names an event without payload. The name is not copied: give it
// a text that lives as long as the program (the EVENT_* constants do).
#include <string_view>

namespace vardant {

template <class Payload>
struct Event {
    using payload_type = Payload;

    constexpr explicit Event(std::string_view event_name) : name(event_name) {}

    std::string_view name;
};

}  // namespace vardant
