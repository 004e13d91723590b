#pragma once
// Fetching the update files. Code is downloaded here, so only https is used
// (a loopback address excepted, for tests), TLS checks stay on and a redirect
// is followed only within the same origin.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "client/core/json.h"
#include "client/updater/update_transport.h"

namespace vardant::updater {

class FetchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The parsed body. Throws FetchError on a refused address, a transport
// failure, a status of 400 or more, or a body that is not JSON.
Json fetch_json(UpdateTransport& transport, const std::string& url, std::chrono::milliseconds timeout);

// base + "/client/" + platform + "/" + the path, each segment percent-encoded.
std::string update_file_url(const std::string& base, const std::string& platform,
                            const std::string& rel_path);

// Streams the body to `target` in chunks of at most CHUNK_SIZE, hashing each
// as it is written, and returns the lower-case hex digest. With `size_limit`
// above 0 the transfer stops once more bytes arrive. Throws FetchError or
// std::system_error; the file may then hold part of the body.
std::string download_to_file(UpdateTransport& transport, const std::string& url,
                             std::chrono::milliseconds timeout, const std::filesystem::path& target,
                             std::uint64_t size_limit);

}  // namespace vardant::updater
