#pragma once
// UTF-8 checks and the one lossy decoder: every byte sequence that is not
// well-formed UTF-8 becomes U+FFFD per maximal subpart (the Unicode and WHATWG
// rule: a lead byte with its valid continuations so far counts once).
#include <string>
#include <string_view>

namespace vardant {

bool is_valid_utf8(std::string_view bytes);

// Replaces `out` with the decoded text; valid input is copied unchanged.
void decode_utf8_lossy(std::string_view bytes, std::string& out);
std::string decode_utf8_lossy(std::string_view bytes);

// `bytes` itself when it is valid, else its decoded form kept in `storage`.
// The regex wrapper refuses text that is not UTF-8.
std::string_view well_formed_utf8(std::string_view bytes, std::string& storage);

// Decodes the code point at `pos` and moves `pos` past it. An ill-formed
// sequence yields U+FFFD and is skipped by its maximal subpart (at least one
// byte), so one bad byte never swallows the good text after it.
char32_t next_code_point(std::string_view bytes, size_t& pos);

// Appends the UTF-8 form of a code point; a surrogate or a value above
// U+10FFFF becomes U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace vardant
