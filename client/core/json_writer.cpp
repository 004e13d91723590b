/*
 * Writes Json trees as text and reads members out of records whose shape is not guaranteed. For
 * writing, write_json owns one string and a Writer appends to it, recursing through value() with a
 * depth one greater inside each container. For reading, most helpers go through find_member and
 * turn an absent member or a wrong type into an empty result or a null pointer instead of an
 * exception. Helpers that return a pointer, view or reference copy nothing, so the record must
 * outlive what they return.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "client/core/json.h"
#include "client/core/json_text.h"
#include "client/core/logger.h"
#include "client/core/numbers.h"
#include "client/core/utf8.h"

namespace vardant {

namespace {

void append_hex4(std::string& out, uint32_t unit) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
}

// Holds references to the style and the output, so both must outlive it; write_json uses it as a
// temporary within one statement.
class Writer {
public:
    Writer(const JsonStyle& style, std::string& out) : style_(style), out_(out) {}

    // `depth` is the number of containers around the value and matters only for indentation. The
    // call stack grows with the nesting of the data.
    void value(const Json& json, int depth) {
        switch (json.type()) {
            case Json::value_t::null:
            case Json::value_t::discarded:
                out_ += "null";
                break;
            case Json::value_t::boolean:
                out_ += json.get<bool>() ? "true" : "false";
                break;
            case Json::value_t::number_integer:
                integer(json.get<int64_t>());
                break;
            case Json::value_t::number_unsigned:
                integer(json.get<uint64_t>());
                break;
            case Json::value_t::number_float:
                real(json.get<double>());
                break;
            case Json::value_t::string:
                string(json.get_ref<const std::string&>());
                break;
            case Json::value_t::array:
                array(json, depth);
                break;
            case Json::value_t::object:
                object(json, depth);
                break;
            case Json::value_t::binary:
                // The exception leaves write_json before it returns, so the caller gets no partial
                // text.
                throw std::invalid_argument("write_json: binary values have no JSON text");
        }
    }

private:
    template <typename Integer>
    void integer(Integer number) {
        // The longest 64-bit values take 20 characters, such as -9223372036854775808, so the
        // conversion cannot run out of room and its error code needs no check. No terminator is
        // written, hence the append up to result.ptr.
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        out_.append(buffer, result.ptr);
    }

    // JSON has no NaN or infinity; null keeps the file readable by any parser.
    void real(double number) { out_ += std::isfinite(number) ? format_shortest(number) : "null"; }

    void string(std::string_view text) {
        out_ += '"';
        size_t pos = 0;
        while (pos < text.size()) {
            // Advances `pos` past the character it decodes; nothing else moves the loop forward.
            // Each `continue` below goes to the next character and skips the general output after
            // the switch.
            const char32_t code = next_code_point(text, pos);
            switch (code) {
                case '"':
                    out_ += "\\\"";
                    continue;
                case '\\':
                    out_ += "\\\\";
                    continue;
                case '\n':
                    out_ += "\\n";
                    continue;
                case '\r':
                    out_ += "\\r";
                    continue;
                case '\t':
                    out_ += "\\t";
                    continue;
                case '\b':
                    out_ += "\\b";
                    continue;
                case '\f':
                    out_ += "\\f";
                    continue;
                default:
                    break;
            }
            if (code < 0x20) {
                append_hex4(out_, code);
            } else if (code <= 0x7E || !style_.ensure_ascii) {
                append_utf8(out_, code);
            } else if (code < 0x10000) {
                append_hex4(out_, code);
            } else {
                const char32_t offset = code - 0x10000;
                append_hex4(out_, 0xD800 + (offset >> 10));
                append_hex4(out_, 0xDC00 + (offset & 0x3FF));
            }
        }
        out_ += '"';
    }

    void array(const Json& json, int depth) {
        container(json, depth, '[', ']', [&](Json::const_iterator element) { value(*element, depth + 1); });
    }

    // Keys go through the same escaping as string values.
    void object(const Json& json, int depth) {
        container(json, depth, '{', '}', [&](Json::const_iterator member) {
            string(member.key());
            out_ += style_.key_separator;
            value(member.value(), depth + 1);
        });
    }

    // Empty containers stay on one line ("[]", "{}") in every style; otherwise
    // in indented form each member and the closing bracket get a line of their own.
    template <typename WriteMember>
    void container(const Json& json, int depth, char open, char close, WriteMember write_member) {
        // With an indent of 2, {"a":[1]} puts "a" on a line with two spaces, 1 on a line with
        // four, then ] with two and } with none: members are indented at depth + 1, the closing
        // bracket at the container's own depth.
        out_ += open;
        for (auto member = json.begin(); member != json.end(); ++member) {
            if (member != json.begin()) out_ += style_.item_separator;
            if (indented()) newline(depth + 1);
            write_member(member);
        }
        if (indented() && !json.empty()) newline(depth);
        out_ += close;
    }

    // An indent of 0 still breaks lines, only without leading spaces; a negative one keeps
    // everything on one line.
    bool indented() const { return style_.indent >= 0; }

    void newline(int depth) {
        out_ += '\n';
        out_.append(static_cast<size_t>(style_.indent) * static_cast<size_t>(depth), ' ');
    }

    const JsonStyle& style_;
    std::string& out_;
};

}  // namespace

std::string write_json(const Json& value, const JsonStyle& style) {
    std::string out;
    Writer(style, out).value(value, 0);
    return out;
}

// The fallback stands in for an absent or null member only: an empty string in the record comes
// back empty. Other types come back as JSON text in the default style.
std::string text_member(const Json& record, const char* key, std::string_view fallback) {
    const Json* found = find_member(record, key);
    if (!found || found->is_null()) return std::string(fallback);
    return found->is_string() ? found->get<std::string>() : write_json(*found);
}

std::string string_member(const Json& record, const char* key) {
    const Json* member = find_member(record, key);
    return member && member->is_string() ? member->get<std::string>() : std::string();
}

// The view points into the record's own string, so it holds only while that member stays alive and
// unchanged.
std::string_view string_member_view(const Json& record, const char* key) {
    const Json* member = find_member(record, key);
    return member && member->is_string() ? std::string_view(member->get_ref<const std::string&>())
                                         : std::string_view();
}

// Unlike string_member, this lets a caller tell an absent or non-text member from an empty string.
std::optional<std::string> optional_string_member(const Json& record, std::string_view key) {
    const Json* member = find_member(record, key);
    if (!member || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

// Integers are converted too, and may round beyond 2^53. A number stored as text gives nothing.
std::optional<double> optional_number_member(const Json& record, std::string_view key) {
    const Json* member = find_member(record, key);
    if (!member || !member->is_number()) return std::nullopt;
    return member->get<double>();
}

// Each step needs an object, so a path that meets an array or a plain value before its end gives
// nullptr. An empty path gives the record itself.
const Json* member_at(const Json& record, std::initializer_list<std::string_view> path) {
    const Json* node = &record;
    for (const std::string_view key : path) {
        if (!node->is_object()) return nullptr;
        const auto it = node->find(key);
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return node;
}

std::string string_at(const Json& record, std::initializer_list<std::string_view> path) {
    const Json* node = member_at(record, path);
    return node != nullptr ? string_or_empty(*node) : std::string();
}

std::string string_or_empty(const Json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Numbers use the display form, so 1.0 stays "1.0"; booleans, null and containers give an empty
// string.
std::string string_or_number_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return fancy_text(value);
    return {};
}

const Json* find_member(const Json& record, std::string_view key) {
    if (!record.is_object()) return nullptr;
    // The members in order, compared as views (basic_json::find would build
    // and compare iterators at every step); the first letters are compared
    // before the whole names, as most keys are one or two letters long.
    for (const auto& [member_name, value] : record.get_ref<const Json::object_t&>()) {
        // The sizes are compared first, so an empty key means the name is empty too; testing
        // key.empty() before front() matters because front() on an empty view is undefined.
        const std::string& name = member_name;
        if (name.size() == key.size() && (key.empty() || name.front() == key.front()) && name == key)
            return &value;
    }
    return nullptr;
}

// Returns the argument itself when it is an array, so a temporary must not be passed if the result
// is kept. The shared empty array lives until the program ends.
const Json& list_or_empty(const Json& value) {
    static const Json empty = Json::array();
    return value.is_array() ? value : empty;
}

const Json& list_member(const Json& record, const char* key) {
    static const Json none;
    const Json* member = find_member(record, key);
    return list_or_empty(member ? *member : none);
}

void report_skipped_elements(std::size_t kept, std::size_t total, std::string_view list_name,
                             log::Logger& log) {
    if (kept != total)
        log.warning("Skipped {} of {} elements of the {} that were no records", total - kept, total,
                    list_name);
}

// Null counts as an empty list and is passed over silently, while any other non-array is logged.
// Matching elements are copied and keep their order.
Json object_elements(const Json& value, std::string_view list_name, log::Logger& log) {
    Json objects = Json::array();
    if (value.is_null()) return objects;
    if (!value.is_array()) {
        log.warning("Ignored the {}: a list was expected, not {}", list_name, value.type_name());
        return objects;
    }
    for (const Json& element : value) {
        if (element.is_object()) objects.push_back(element);
    }
    report_skipped_elements(objects.size(), value.size(), list_name, log);
    return objects;
}

Json object_elements(Json&& value, std::string_view list_name, log::Logger& log) {
    // as_const selects the copying overload, which deals with null and wrong types; without it
    // this overload would call itself forever.
    if (!value.is_array()) return object_elements(std::as_const(value), list_name, log);
    Json objects = Json::array();
    objects.get_ref<Json::array_t&>().reserve(value.size());
    for (Json& element : value) {
        if (element.is_object()) objects.push_back(std::move(element));
    }
    // Moving elements out leaves them in place as emptied values, so value.size() is still the
    // original count.
    report_skipped_elements(objects.size(), value.size(), list_name, log);
    return objects;
}

// Only a boolean true counts: 1 and "true" give false, as does a record that is no object.
bool flag_member(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace vardant
