#pragma once
// The chat lines whose events went out. After a rolled-back commit the reader
// goes back to the position the database kept and handles the lost lines
// again to store their rows; their events went out the first time, and a
// second time would make a receiver count one line twice (the uploader a
// global, a tracker a hit). A line is known by its number, the events of one
// line by their order, which handling the same lines again repeats (a loot
// group goes out while the line after it is handled, before that line's own
// event).
//
// Used on the reading thread only.
#include <cstdint>

namespace vardant::chat {

class PublishedLines {
public:
    // The handling of line `number` begins; 0 stands for a line known by no
    // number, whose events always go out.
    void begin_line(int64_t number) {
        line_ = number;
        events_ = 0;
    }
    // Whether the next event of the current line goes out; counts it if so.
    bool first_time() {
        if (line_ == 0) return true;
        const int64_t index = events_++;
        if (line_ < last_line_ || (line_ == last_line_ && index < last_line_events_)) return false;
        last_line_ = line_;
        last_line_events_ = index + 1;
        return true;
    }
    // The numbers start over (a re-parse, a replaced or truncated log).
    void forget() { *this = PublishedLines(); }

private:
    int64_t line_ = 0;
    int64_t events_ = 0;            // events of the current line so far
    int64_t last_line_ = 0;         // the last line whose events went out ...
    int64_t last_line_events_ = 0;  // ... and how many of them did
};

}  // namespace vardant::chat
