/*
 * Finds a user's picture by trying several web addresses in turn. avatar_addresses builds the list
 * in order of preference, and fetch_avatar walks it, getting each body through fetch_capped_body
 * and moving on when a download or its decoding fails. A shared stop flag is read between
 * addresses and again for each chunk received, so a request to stop need not wait for a whole
 * picture.
 */
#include "client/ui/avatar_download.h"

#include "client/api/http_client.h"
#include "client/api/url_encoding.h"
#include "client/core/numbers.h"
#include "client/ui/outside_text.h"

namespace vardant::ui {

std::string default_chat_image_host() { return VARDANT_DEFAULT_CHAT_IMAGE_HOST; }

bool is_avatar_hash(std::string_view hash) {
    if (hash.empty() || hash.size() > 64) return false;
    for (const char c : hash) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::vector<std::string> avatar_addresses(std::string_view site_base, std::string_view chat_image_host,
                                          std::string_view user_id,
                                          const std::optional<std::string>& avatar_hash) {
    const std::string id = api::encode_path_segment(user_id);
    const std::string host = api::strip_trailing_slash(std::string(chat_image_host));
    std::vector<std::string> addresses;
    addresses.push_back(api::strip_trailing_slash(std::string(site_base)) + "/api/image/user/" + id);
    // A missing or malformed hash just leaves this address out; the default picture below is still
    // added.
    if (avatar_hash && is_avatar_hash(*avatar_hash)) {
        addresses.push_back(host + "/avatars/" + id + "/" + *avatar_hash + ".png");
    }
    const int64_t number = parse_int(user_id).value_or(0);
    // C++ remainders keep the sign of the dividend, so 5 is added to bring the result into 0..4:
    // 13 gives 3, and -7 gives -2, then 3.
    const int64_t n = ((number % 5) + 5) % 5;
    addresses.push_back(host + "/embed/avatars/" + std::to_string(n) + ".png");
    return addresses;
}

std::optional<std::string> fetch_capped_body(api::HttpClient& http, const std::string& url,
                                             std::chrono::milliseconds timeout, std::size_t max_bytes,
                                             const std::atomic<bool>* stop) {
    auto stopped = [stop] { return stop != nullptr && stop->load(); };
    std::string body;
    bool too_large = false;
    api::HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.sink = [&](std::string_view chunk) {
        if (stopped()) return false;
        // Tested before appending, so `body` never grows past the limit; a body of exactly
        // `max_bytes` is still accepted.
        if (body.size() + chunk.size() > max_bytes) {
            too_large = true;
            return false;
        }
        body.append(chunk);
        return true;
    };
    const api::HttpResult result = http.send(request);
    // The two flags are tested besides the status, because a transfer cut short by the sink may
    // already have a 200 status and would otherwise pass as a complete body.
    if (too_large || stopped() || !result.has_response() || result.response().status != 200)
        return std::nullopt;
    return body;
}

QImage fetch_avatar(api::HttpClient& http, const std::vector<std::string>& addresses,
                    std::chrono::milliseconds timeout, const AvatarDownload& download) {
    for (const std::string& url : addresses) {
        if (download.stop.load()) return {};
        // The bases come from the settings and the build; only web addresses are fetched.
        if (!is_web_link(url)) continue;
        // A stop during the transfer also yields nothing here; the check at the top of the next
        // round then ends the walk.
        const auto body = fetch_capped_body(http, url, timeout, MAX_PICTURE_BYTES, &download.stop);
        if (!body) continue;
        QImage image;
        // Qt detects the image format from the bytes. The size cap keeps the length well within an
        // int, and a body that does not decode leads on to the next address.
        if (image.loadFromData(reinterpret_cast<const uchar*>(body->data()),
                               static_cast<int>(body->size()))) {
            return image;
        }
    }
    return {};
}

}  // namespace vardant::ui
