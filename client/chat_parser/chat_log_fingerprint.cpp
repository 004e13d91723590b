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
// fewer, or when an overlong line comes first); nothing when unreadable.
std::optional<LeadingLines> leading_lines(const std::filesystem::path& path, int64_t wanted) {
    try {
        auto file = ChatLogFile::open(path);
        if (!file) return std::nullopt;
        ChatLogLineReader reader(*file, 0);
        std::string text;
        std::string decoded;
        LeadingLines result;
        ChatLogLine line;
        while (result.count < wanted && reader.next(line) && !line.overlong) {
            decode_utf8_lossy(line.bytes, decoded);
            text += decoded;
            text += '\n';
            ++result.count;
        }
        result.digest = sha256_hex(text);
        return result;
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> chat_log_fingerprint(const std::filesystem::path& path) {
    auto lines = leading_lines(path, FINGERPRINT_LINES);
    if (!lines || lines->count == 0) return std::nullopt;
    if (lines->count == FINGERPRINT_LINES) return lines->digest;
    return lines->digest + ":" + std::to_string(lines->count);
}

bool fingerprint_matches(std::string_view stored, const std::filesystem::path& path) {
    const size_t colon = stored.find(':');
    if (colon == std::string_view::npos) {
        auto lines = leading_lines(path, FINGERPRINT_LINES);
        return lines && lines->count > 0 && lines->digest == stored;
    }
    auto count = parse_int(stored.substr(colon + 1));
    if (!count || *count <= 0 || *count >= FINGERPRINT_LINES) return false;
    auto lines = leading_lines(path, *count);
    return lines && lines->count == *count && lines->digest == stored.substr(0, colon);
}

bool is_final_fingerprint(const std::optional<std::string>& fingerprint) {
    return fingerprint && fingerprint->find(':') == std::string::npos;
}

}  // namespace vardant::chat
