/*
 * Sends the updater's GET requests through a given transport and turns the replies into parsed
 * JSON or a file with its digest. Both ways build the request in get_request(), which refuses an
 * address before anything is sent, and judge the reply in check_reply(). Trouble with the service
 * surfaces as FetchError, trouble with the local file as std::system_error. Nothing is kept
 * between calls.
 */
#include "client/updater/update_fetch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "client/api/url_encoding.h"
#include "client/core/sha256.h"
#include "client/updater/update_constants.h"

namespace vardant::updater {

namespace {

api::HttpRequest get_request(const std::string& url, std::chrono::milliseconds timeout) {
    if (!api::is_secure_or_loopback(url)) {
        throw FetchError("refusing " + url + ": update files are fetched only over https");
    }
    api::HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.follow_same_origin_redirects = true;
    return request;
}

void check_reply(const api::HttpResult& result) {
    // Comes first because the status can be read only when there is a response.
    if (!result.has_response()) throw FetchError(result.error().text);
    if (result.response().status >= 400) throw FetchError(result.response().status_text());
}

}  // namespace

Json fetch_json(UpdateTransport& transport, const std::string& url, std::chrono::milliseconds timeout) {
    const api::HttpResult result = transport.send(get_request(url, timeout));
    check_reply(result);
    try {
        return Json::parse(result.response().body);
    } catch (const Json::exception& error) {
        // check() catches only FetchError around its fetch, so a parse error is turned into one to
        // count as a failed fetch.
        throw FetchError(error.what());
    }
}

std::string update_file_url(const std::string& base, const std::string& platform,
                            const std::string& rel_path) {
    std::string url = base + "/client/" + api::encode_path_segment(platform);
    // For "bin/app.exe" the segments are 0 to 3 and 4 to 11; start then becomes 12, past the size
    // of 11, and the loop ends. Encoding segment by segment keeps "/" as the separator.
    for (size_t start = 0; start <= rel_path.size();) {
        const auto end = std::min(rel_path.find('/', start), rel_path.size());
        url += '/';
        url += api::encode_path_segment(std::string_view(rel_path).substr(start, end - start));
        start = end + 1;
    }
    return url;
}

std::string download_to_file(UpdateTransport& transport, const std::string& url,
                             std::chrono::milliseconds timeout, const std::filesystem::path& target,
                             std::uint64_t size_limit) {
    api::HttpRequest request = get_request(url, timeout);
    // Opened after get_request(), so a refused address creates no file. The pointer closes the
    // file on every early exit.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(target.c_str(), "wb"), &std::fclose);
    if (!file) throw std::system_error(errno, std::generic_category(), "cannot create " + target.string());

    Sha256Hasher hasher;
    std::uint64_t received = 0;
    bool oversize = false;
    std::optional<std::system_error> write_error;
    request.sink = [&](std::string_view chunk) {
        while (!chunk.empty()) {
            const auto piece = chunk.substr(0, CHUNK_SIZE);
            // Tested before writing, so the file never grows past the limit. With a limit of
            // 100000, pieces of 65536 and 34464 bytes fit and one more byte stops the transfer. A
            // limit of 0 means none.
            if (size_limit > 0 && received + piece.size() > size_limit) {
                oversize = true;
                return false;
            }
            if (std::fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) {
                write_error.emplace(errno, std::generic_category(), "cannot write " + target.string());
                return false;
            }
            hasher.update(piece);
            received += piece.size();
            chunk.remove_prefix(piece.size());
        }
        return true;
    };
    const api::HttpResult result = transport.send(request);
    // The sink's own reasons are looked at before the reply, so a transfer it cut short is
    // reported by its real cause.
    if (oversize) throw FetchError("more than " + std::to_string(size_limit) + " bytes received");
    if (write_error) throw *write_error;
    check_reply(result);
    // Closing flushes buffered bytes and can still fail, for instance on a full disk. release()
    // keeps the pointer from closing the file a second time.
    if (std::fclose(file.release()) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot write " + target.string());
    }
    return hasher.hex_digest();
}

}  // namespace vardant::updater
