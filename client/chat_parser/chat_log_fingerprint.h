#pragma once
// The chat log's fingerprint, by which a start-up tells a replaced log from
// the one it was reading: the SHA-256 (64 lower-case hex digits) of the first
// FINGERPRINT_LINES complete lines, decoded as UTF-8 (U+FFFD per maximal
// subpart), each ended by LF. A log with fewer complete lines gets
// "<digest>:<count>", so that it still matches once it has grown; one with
// none has no fingerprint.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vardant::chat {

class ChatLogFile;

inline constexpr int FINGERPRINT_LINES = 50;

// Nothing when the file is missing, unreadable or holds no complete line.
std::optional<std::string> chat_log_fingerprint(const std::filesystem::path& path);

// Whether the log still begins as it did when `stored` was taken: a stored
// "<digest>:<count>" is compared with the first <count> complete lines, a
// plain digest with the first FINGERPRINT_LINES (or all, when fewer).
bool fingerprint_matches(std::string_view stored, const std::filesystem::path& path);

// The same for a log already open, so that both describe one file whatever
// its name points to meanwhile. Read failures throw std::system_error.
std::optional<std::string> chat_log_fingerprint(const ChatLogFile& file);
bool fingerprint_matches(std::string_view stored, const ChatLogFile& file);

// True for the plain form, which no longer changes as the log grows.
bool is_final_fingerprint(const std::optional<std::string>& fingerprint);

}  // namespace vardant::chat
