#pragma once
// A seeded generator of game-like chat logs for measurements and for tests
// that need a large log. The same seed always gives the same bytes. Times rise
// by the second from 2024-05-01 12:00:00; the mix is about 30 % damage dealt,
// 15 % damage taken, 20 % skill gains, 10 % loot in groups of 1-6 lines of one
// second, 3 % globals, 7 % trade chat, 8 % other chat and 7 % other combat
// kinds, with a few tier, enhancer, death and revival lines and a few
// messages holding "&amp;".
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "client/core/chat_time.h"

namespace vardant::bench {

class ChatLogGenerator {
public:
    explicit ChatLogGenerator(uint64_t seed, bool crlf = false);

    // Appends the next line, or a whole loot group, each with its line end.
    void append_next(std::string& out);

private:
    uint64_t below(uint64_t bound) { return random_() % bound; }
    void append_line(std::string& out, std::string_view channel, std::string_view sender,
                     std::string_view message);
    std::string amount(int whole_max, int decimals);
    void append_loot_group(std::string& out);
    std::string global_message();

    std::mt19937_64 random_;
    std::string line_end_;
    int64_t seconds_;
};

// Writes whole lines into `path` while the file stays within `size` bytes;
// returns the number of lines. Throws std::runtime_error when writing fails.
int64_t write_chat_log(const std::filesystem::path& path, int64_t size, uint64_t seed, bool crlf = false);

}  // namespace vardant::bench
