#pragma once
// The sidebar's picture download: the chain of addresses tried for a user's
// picture and the fetch that walks it. The fetch runs on a worker thread
// (QImage, never QPixmap) and stops early when asked: its body sink returns
// false, which aborts the transfer under way.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

namespace vardant::api {
class HttpClient;
}

namespace vardant::ui {

// The chat service's picture host the build names.
std::string default_chat_image_host();

// A body above this many bytes counts as a failed address.
inline constexpr std::size_t MAX_PICTURE_BYTES = 2 * 1024 * 1024;

// A hash the chat service could have made: 1 to 64 of A-Z a-z 0-9 "_". Any
// other text from the service never reaches an address.
bool is_avatar_hash(std::string_view hash);

// In order: the site's profile picture, the chat service's picture (only for
// a valid hash), the chat service's default picture number user id mod 5 (0
// when the id is no whole number). The user id is encoded as a path segment.
std::vector<std::string> avatar_addresses(std::string_view site_base, std::string_view chat_image_host,
                                          std::string_view user_id,
                                          const std::optional<std::string>& avatar_hash);

// One download's stop request, shared by the sidebar and its thread.
struct AvatarDownload {
    std::atomic<bool> stop{false};
};

// The body of a 200 answer to a plain GET of `url` (no credentials, no
// redirects) when it holds at most `max_bytes`; nothing otherwise, also when
// `stop` turned true meanwhile.
std::optional<std::string> fetch_capped_body(api::HttpClient& http, const std::string& url,
                                             std::chrono::milliseconds timeout, std::size_t max_bytes,
                                             const std::atomic<bool>* stop = nullptr);

// The first address answering 200 with a body that decodes as an image; a
// null image when every address failed or the download was stopped.
QImage fetch_avatar(api::HttpClient& http, const std::vector<std::string>& addresses,
                    std::chrono::milliseconds timeout, const AvatarDownload& download);

}  // namespace vardant::ui
