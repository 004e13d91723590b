/*
 * Identifies a chat log by hashing its first complete lines and later checks whether a log still
 * begins with them. Both directions share leading_lines(), so a fingerprint and its check decode
 * and join lines alike. Checking first reads from the stored text how many lines it covers, then
 * hashes just that many. The overloads by path turn read failures into no result, while those for
 * an open file let them through.
 */
#include "client/chat_parser/chat_log_fingerprint.h"

#include <system_error>

#include "client/chat_parser/chat_log_lines.h"
#include "client/core/numbers.h"
#include "client/core/sha256.h"
#include "client/core/utf8.h"

namespace vardant::chat {
namespace {

struct LeadingLines {
    std::string digest;
    int64_t count = 0;
};

// The digest of the first `wanted` complete lines (fewer when the log has
// fewer, or when an overlong line comes first).
LeadingLines leading_lines(const ChatLogFile& file, int64_t wanted) {
    ChatLogLineReader reader(file, 0);
    std::string text;
    std::string decoded;
    LeadingLines result;
    ChatLogLine line;
    // The count is tested first, so no line beyond the wanted ones is read. An overlong line ends
    // the run because the reader gives no bytes for it.
    while (result.count < wanted && reader.next(line) && !line.overlong) {
        decode_utf8_lossy(line.bytes, decoded);
        text += decoded;
        // The same ending for each line, whatever the log uses, so CRLF and LF logs with equal
        // text get equal digests.
        text += '\n';
        ++result.count;
    }
    result.digest = sha256_hex(text);
    return result;
}

// The same by name; nothing when missing or unreadable.
std::optional<LeadingLines> leading_lines(const std::filesystem::path& path, int64_t wanted) {
    try {
        auto file = ChatLogFile::open(path);
        if (!file) return std::nullopt;
        return leading_lines(*file, wanted);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

std::optional<std::string> fingerprint_of(const std::optional<LeadingLines>& lines) {
    if (!lines || lines->count == 0) return std::nullopt;
    // A log with 12 complete lines gets "<digest>:12"; at 50 the suffix goes.
    if (lines->count == FINGERPRINT_LINES) return lines->digest;
    return lines->digest + ":" + std::to_string(lines->count);
}

// The lines a stored fingerprint covers: FINGERPRINT_LINES for the plain
// form, <count> for "<digest>:<count>"; nothing when it is malformed.
std::optional<int64_t> covered_lines(std::string_view stored) {
    const size_t colon = stored.find(':');
    if (colon == std::string_view::npos) return FINGERPRINT_LINES;
    auto count = parse_int(stored.substr(colon + 1));
    // A count of 50 or more is malformed, since fingerprint_of() writes 50 lines in the plain
    // form.
    if (!count || *count <= 0 || *count >= FINGERPRINT_LINES) return std::nullopt;
    return *count;
}

bool same_lines(std::string_view stored, int64_t covered, const std::optional<LeadingLines>& lines) {
    if (!lines || lines->count == 0) return false;
    const size_t colon = stored.find(':');
    if (colon == std::string_view::npos) return lines->digest == stored;
    // The count must agree as well: a log that now has 8 complete lines does not match a
    // fingerprint taken over 12.
    return lines->count == covered && lines->digest == stored.substr(0, colon);
}

}  // namespace

std::optional<std::string> chat_log_fingerprint(const std::filesystem::path& path) {
    return fingerprint_of(leading_lines(path, FINGERPRINT_LINES));
}

std::optional<std::string> chat_log_fingerprint(const ChatLogFile& file) {
    return fingerprint_of(leading_lines(file, FINGERPRINT_LINES));
}

bool fingerprint_matches(std::string_view stored, const std::filesystem::path& path) {
    const auto covered = covered_lines(stored);
    return covered && same_lines(stored, *covered, leading_lines(path, *covered));
}

bool fingerprint_matches(std::string_view stored, const ChatLogFile& file) {
    const auto covered = covered_lines(stored);
    return covered && same_lines(stored, *covered, leading_lines(file, *covered));
}

bool is_final_fingerprint(const std::optional<std::string>& fingerprint) {
    return fingerprint && fingerprint->find(':') == std::string::npos;
}

}  // namespace vardant::chat
