#pragma once
// Reading the chat log as raw lines. A line ends at LF, CR LF or a lone CR; a
// CR that is the last byte so far is not yet a line end, since an LF may
// follow, so lines do not depend on how the game splits its writes. Lines are
// handed out as bytes: a character cut by the end of the data is never
// decoded half.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "client/platform/shared_read_file.h"

namespace vardant::chat {

// Longest line handled; a longer one is skipped whole.
inline constexpr size_t MAX_CHAT_LINE_BYTES = size_t{1} << 20;

// The log opened for reading beside the game, which keeps it open and writes
// to it. Failures throw std::system_error.
class ChatLogFile {
public:
    // Nothing when the file does not exist.
    static std::optional<ChatLogFile> open(const std::filesystem::path& path);

    int64_t size() const;
    platform::FileIdentity identity() const;
    // Up to `length` bytes at `position`; fewer only at the end of the file.
    size_t read_at(int64_t position, char* data, size_t length) const;

private:
    explicit ChatLogFile(platform::SharedReadFile file) : file_(std::move(file)) {}
    platform::SharedReadFile file_;
};

struct ChatLogLine {
    std::string_view bytes;  // without the line end; empty when overlong
    int64_t end = 0;         // file position after the line end
    bool overlong = false;   // longer than MAX_CHAT_LINE_BYTES: skipped
    int64_t length = 0;      // bytes without the line end
};

class ChatLogLineReader {
public:
    // Reads from `line_start`. With `overlong_scanned_to`, the line there is
    // known to be overlong and was searched for its end up to that position.
    ChatLogLineReader(const ChatLogFile& file, int64_t line_start,
                      std::optional<int64_t> overlong_scanned_to = std::nullopt);

    // The next complete line (valid until the next call); false at the end of
    // the data, where an incomplete last line stays unread.
    bool next(ChatLogLine& line);

    // Start of the incomplete rest: the end of the last line handed out.
    int64_t line_start() const { return overlong_ ? overlong_start_ : base_ + static_cast<int64_t>(cursor_); }
    // End of the bytes read.
    int64_t seen_end() const { return base_ + static_cast<int64_t>(buffer_.size()); }
    // When the incomplete rest is an overlong line: how far it was searched.
    std::optional<int64_t> overlong_scanned_to() const;

private:
    bool fill();

    const ChatLogFile& file_;
    std::string buffer_;
    int64_t base_;       // file position of buffer_[0]
    size_t cursor_ = 0;  // start of the current line in buffer_
    size_t scan_ = 0;    // where the search for a line end goes on
    bool overlong_ = false;
    int64_t overlong_start_ = 0;
};

}  // namespace vardant::chat
