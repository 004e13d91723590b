#pragma once
// gzip members (RFC 1952) through zlib.
#include <optional>
#include <string>
#include <string_view>

namespace vardant::api {

std::string gzip_compress(std::string_view data);
// The content of the first gzip member; nothing when the data is not gzip.
std::optional<std::string> gzip_decompress(std::string_view data);

}  // namespace vardant::api
