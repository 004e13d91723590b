#pragma once
// JSON values of the program and its one writer. The JSON type is complete
// wherever this header is seen: classes hold Json members, and Qt's meta-object
// code for a signal with a Json argument needs the complete type (with only a
// declaration, the argument would be looked up by its name at run time and
// fail in queued connections and signal spies).
#include "client/core/json_members.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace vardant {

namespace log {
class Logger;
}  // namespace log

struct JsonStyle {
    int indent = -1;                   // < 0: everything on one line
    const char* item_separator = ",";  // between elements on one line
    const char* key_separator = ":";
    bool ensure_ascii = true;  // non-ASCII as \uXXXX escapes

    // Settings, caches, manifests: one member per line, ": " after keys.
    static JsonStyle indented(int spaces = 2) { return JsonStyle{spaces, ",", ": ", true}; }
    // One line with ", " and ": ".
    static JsonStyle spaced() { return JsonStyle{-1, ", ", ": ", true}; }
    // One line with "," and ":".
    static JsonStyle compact() { return JsonStyle{-1, ",", ":", true}; }
};

// The one JSON writer. Reals are written by format_shortest, invalid UTF-8
// becomes U+FFFD, "/" is not escaped, no line end follows the last character.
std::string write_json(const Json& value, const JsonStyle& style = JsonStyle::compact());

// Parses JSON text as Json::parse does, each object and array holding room
// for its members only (a large list is held for long). Nothing for text
// that is no JSON.
std::optional<Json> read_json(std::string_view text);

// JSON text read as it arrives in pieces (a download), as read_json reads
// the whole: each element of a list at the top level goes to `each` as soon
// as its text is complete and is not kept, so neither the text nor the list
// is ever held whole; any other value is kept as text and read at the end.
// What `each` throws leaves `feed`.
class JsonElementStream {
public:
    explicit JsonElementStream(std::function<void(Json&&)> each);
    // False once the text can no longer be JSON (and for every piece after).
    bool feed(std::string_view piece);
    // After the last piece: an empty list for a list (its elements went to
    // `each`), any other value whole, nothing for text that is no JSON
    // (elements read before the fault may already have gone to `each`).
    std::optional<Json> finish();
    bool failed() const { return state_ == State::failed; }

private:
    enum class State : unsigned char { start, before_item, after_item, item, done, whole, failed };
    bool fail();
    bool end_item();

    std::function<void(Json&&)> each_;
    State state_ = State::start;
    bool after_comma_ = false;
    bool bom_checked_ = false;
    bool ended_ = false;  // a NUL between tokens ended the text
    // The item being read: its text so far, nesting and string state.
    std::string text_;
    std::size_t depth_ = 0;
    bool scalar_ = false;
    bool in_string_ = false;
    bool escaped_ = false;
};

// A member of a record from the service as text: missing or null gives the
// fallback, a string its text, any other value its JSON text.
std::string text_member(const Json& record, const char* key, std::string_view fallback = {});
// A member's text when it is a string; empty for any other value or none.
std::string string_member(const Json& record, const char* key);
// string_member without a copy: the view refers into `record`.
std::string_view string_member_view(const Json& record, const char* key);
// A member's text when it is a string; nothing for any other value or none.
std::optional<std::string> optional_string_member(const Json& record, std::string_view key);
// A member's value when it is a number (as a real); nothing for any other value or none.
std::optional<double> optional_number_member(const Json& record, std::string_view key);
// The text at `path` through nested objects when it is a string; empty when a
// level is no object or lacks the key, or the value is no string.
std::string string_at(const Json& record, std::initializer_list<std::string_view> path);
// The value's text when it is a string; empty for any other value.
std::string string_or_empty(const Json& value);
// A string's text or a number's readable form (as fancy_text writes it);
// empty for any other value.
std::string string_or_number_text(const Json& value);
// The member `key` of an object, or null when `record` is no object or lacks it.
const Json* find_member(const Json& record, std::string_view key);
// The value at `path` through nested objects, or null where a level is no
// object or lacks the key.
const Json* member_at(const Json& record, std::initializer_list<std::string_view> path);
// The value itself when it is an array, else an empty array.
const Json& list_or_empty(const Json& value);
// The member `key` when it is an array, else an empty array.
const Json& list_member(const Json& record, const char* key);
// True only for a member that is the boolean true.
bool flag_member(const Json& record, const char* key);
// The object elements of a list from the service. Any other element (null, a
// text, a number, a list) is left out, and so is the whole value when it is no
// list; either way one warning line on `log` names `list_name` and what was
// left out. No value (null) gives an empty list without a warning.
Json object_elements(const Json& value, std::string_view list_name, log::Logger& log);
// The same, moving the records out of `value` instead of copying them.
Json object_elements(Json&& value, std::string_view list_name, log::Logger& log);
// The warning line object_elements writes when it leaves out `total - kept`
// elements of a list; none when it kept them all.
void report_skipped_elements(std::size_t kept, std::size_t total, std::string_view list_name,
                             log::Logger& log);

}  // namespace vardant
