#pragma once
// Percent-encoding of the pieces of a web address, and the one check of where
// credentials may be sent. Every client of the web service builds its
// addresses and bodies through these functions.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vardant::api {

// One path segment: every UTF-8 byte but A-Z a-z 0-9 - . _ ~ as %XX (upper-case
// hex), so "/", "?", "#" and "%" cannot change the path. A segment made only of
// dots has them encoded too, so it cannot climb the path.
std::string encode_path_segment(std::string_view value);

// A query value or name: as a path segment, a blank as %20.
std::string encode_query_value(std::string_view value);

// A form field (application/x-www-form-urlencoded): a blank as "+".
std::string encode_form_value(std::string_view value);

// "k1=v1&k2=v2", names and values encoded as query values, in order.
std::string encode_query(const std::vector<std::pair<std::string, std::string>>& pairs);
// The same as a form body.
std::string encode_form(const std::vector<std::pair<std::string, std::string>>& pairs);

// Names of users, societies and players in site paths: each blank becomes
// "~" before the name is encoded as one segment.
std::string encode_name_segment(std::string_view name);

// True for an https address, or an http address of a loopback host
// (127.0.0.0/8, "localhost", "[::1]"). Only such bases get credentials.
bool is_secure_or_loopback(std::string_view url);

// A base address from the settings without one trailing "/".
std::string strip_trailing_slash(std::string url);

}  // namespace vardant::api
