/*
 * Reads a chat log in chunks and yields its complete lines with their file positions. The reader
 * keeps unconsumed bytes in a buffer: base_ is the file position of its first byte, cursor_ the
 * start of the current line and scan_ how far the search for its end has gone. When the data runs
 * out next() returns false but keeps its place, so it can be called again once the log has grown.
 */
#include "client/chat_parser/chat_log_lines.h"

#include <system_error>
#include <utility>

namespace vardant::chat {
namespace {

constexpr size_t kChunk = 64 * 1024;

// The system's reason under the chat log's own words.
template <class Call>
auto naming_the_chat_log(const char* what, Call call) {
    try {
        return call();
    } catch (const std::system_error& error) {
        // The error code is kept, so callers can still tell the causes apart.
        throw std::system_error(error.code(), what);
    }
}

}  // namespace

std::optional<ChatLogFile> ChatLogFile::open(const std::filesystem::path& path) {
    auto file =
        naming_the_chat_log("cannot open the chat log", [&] { return platform::SharedReadFile::open(path); });
    if (!file) return std::nullopt;
    return ChatLogFile(std::move(*file));
}

int64_t ChatLogFile::size() const {
    return naming_the_chat_log("cannot read the chat log's size", [&] { return file_.size(); });
}

platform::FileIdentity ChatLogFile::identity() const {
    return naming_the_chat_log("cannot identify the chat log", [&] { return file_.identity(); });
}

size_t ChatLogFile::read_at(int64_t position, char* data, size_t length) const {
    return naming_the_chat_log("cannot read the chat log",
                               [&] { return file_.read_at(position, data, length); });
}

ChatLogLineReader::ChatLogLineReader(const ChatLogFile& file, int64_t line_start,
                                     std::optional<int64_t> overlong_scanned_to)
    : file_(file), base_(line_start) {
    // Resumes inside an overlong line: reading goes on where the earlier scan stopped, while the
    // line keeps its true start.
    if (overlong_scanned_to) {
        overlong_ = true;
        overlong_start_ = line_start;
        base_ = *overlong_scanned_to;
    }
}

std::optional<int64_t> ChatLogLineReader::overlong_scanned_to() const {
    if (!overlong_) return std::nullopt;
    return base_ + static_cast<int64_t>(scan_);
}

bool ChatLogLineReader::next(ChatLogLine& line) {
    for (;;) {
        size_t at = scan_;
        const size_t size = buffer_.size();
        const char* data = buffer_.data();
        while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
        if (at < size) {
            size_t terminator = 1;
            if (data[at] == '\r') {
                if (at + 1 == size) {
                    // Whether an LF follows decides where the next line starts.
                    scan_ = at;
                    // A CR at the end of the data does not complete the line until another byte
                    // arrives. After fill() the buffer may have moved, so the loop starts over
                    // with fresh pointers.
                    if (!fill()) return false;
                    continue;
                }
                if (data[at + 1] == '\n') terminator = 2;
            }
            const int64_t start = line_start();
            line.end = base_ + static_cast<int64_t>(at + terminator);
            line.length = base_ + static_cast<int64_t>(at) - start;
            line.overlong = overlong_ || line.length > static_cast<int64_t>(MAX_CHAT_LINE_BYTES);
            // A view into buffer_, so it must be used before the next call. For "ab\r\ncd" read
            // from 0, length is 2, end is 4 and the next line starts at 4.
            line.bytes = line.overlong ? std::string_view() : std::string_view(data + cursor_, at - cursor_);
            cursor_ = scan_ = at + terminator;
            overlong_ = false;
            return true;
        }
        scan_ = size;
        if (!overlong_ && size - cursor_ > MAX_CHAT_LINE_BYTES) {
            overlong_ = true;
            overlong_start_ = line_start();
        }
        if (overlong_) {
            // Its bytes are never needed: only its end is searched for.
            base_ += static_cast<int64_t>(size);
            buffer_.clear();
            cursor_ = scan_ = 0;
        }
        if (!fill()) return false;
    }
}

bool ChatLogLineReader::fill() {
    // Drops consumed bytes while file positions stay the same: base_ 1000, cursor_ 100 and scan_
    // 130 become 1100, 0 and 30.
    if (cursor_ > 0) {
        buffer_.erase(0, cursor_);
        base_ += static_cast<int64_t>(cursor_);
        scan_ -= cursor_;
        cursor_ = 0;
    }
    const size_t old_size = buffer_.size();
    const int64_t position = seen_end();
    buffer_.resize(old_size + kChunk);
    const size_t got = file_.read_at(position, buffer_.data() + old_size, kChunk);
    buffer_.resize(old_size + got);
    // False means no more data for now, not that the reader is finished.
    return got > 0;
}

}  // namespace vardant::chat
