#pragma once
// Decoding of HTML character references in text content by the WHATWG rules:
// named references (the legacy names also without ";", longest name first),
// decimal and hexadecimal numeric references with or without ";". Text that
// starts no reference stays as it is.
#include <string>
#include <string_view>

namespace vardant::chat {

// `text` is valid UTF-8; so is the result.
std::string html_unescape(std::string_view text);

}  // namespace vardant::chat
