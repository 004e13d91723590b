#pragma once
// The frames between ScriptEngine and vardant-js-host: one kind byte, then
// fields, each a 64-bit little-endian length and its bytes. Texts never need
// escaping, so script text and data cross unchanged. Shared by the program
// and the helper (which is built without RTTI: keep this free of typeid).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardant::loadout::protocol {

// Requests.
inline constexpr char LOAD = 'L';      // limit ms, file name, text
inline constexpr char CALL = 'C';      // limit ms, function name, argument kinds, arguments...
inline constexpr char EVAL = 'E';      // limit ms, expression
inline constexpr char RESIDENT = 'R';  // limit ms, then (kind, name, payload) per value
// Argument kinds of CALL, one byte each.
inline constexpr char ARG_JSON = 'j';
inline constexpr char ARG_RESIDENT = 'r';
// Resident kinds: a JSON text, or an object whose payload is fields (key, resident name)...
inline constexpr char RESIDENT_VALUE = 'v';
inline constexpr char RESIDENT_OBJECT = 'o';

// Answers: one field each.
inline constexpr char ANSWER_VALUE = 'v';      // JSON text (CALL) or String(value) (EVAL)
inline constexpr char ANSWER_UNDEFINED = 'u';  // the call returned undefined; empty field
inline constexpr char ANSWER_ERROR = 'e';      // the request failed; the helper goes on
inline constexpr char ANSWER_FATAL = 'x';      // the request failed; the helper ends

// The largest answer text the helper sends; a larger one is refused there.
inline constexpr std::size_t MAX_ANSWER_TEXT = std::size_t{8} << 20;
inline constexpr char ANSWER_TOO_LARGE[] = "script answer too large";
// What the helper and the program call a script that exhausted memory.
inline constexpr char OUT_OF_MEMORY[] = "script ran out of memory";
// How the helper's last stderr line starts when V8 ran out of memory outside
// its heap and ended the process.
inline constexpr char V8_OOM_REPORT[] = "Fatal javascript OOM";

std::string encode_fields(const std::vector<std::string_view>& fields);
std::optional<std::vector<std::string_view>> decode_fields(std::string_view bytes);

std::string encode(char kind, const std::vector<std::string_view>& fields);
struct Decoded {
    char kind = 0;
    std::vector<std::string_view> fields;
};
// Nothing for a frame that is not well formed.
std::optional<Decoded> decode(std::string_view frame);

// Whole milliseconds as a field and back (nothing for a malformed text).
std::string milliseconds_field(long long milliseconds);
std::optional<long long> parse_milliseconds(std::string_view field);

}  // namespace vardant::loadout::protocol
