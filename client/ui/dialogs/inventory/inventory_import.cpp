/*
 * Turns pasted text into inventory items and compares them with the current inventory.
 * read_import_input() tries a tab-separated table first and JSON second, and yields raw rows.
 * process_items() resolves containers over all raw rows, normalizes each row, finds its item id by
 * name and merges equal items into stacks, splitting the outcome into resolved and unresolved.
 * compute_diff() then marks each of these as new, changed or same against the current items. The
 * name lookup has to be built with the same normalize_name() that resolve_item_id() uses, or no
 * name would match.
 */
#include "client/ui/dialogs/inventory/inventory_import.h"

#include "client/core/numbers.h"
#include "client/core/regex.h"
#include "client/core/unicode_text.h"
#include "client/core/utf8.h"

#include <cmath>
#include <deque>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_set>

namespace vardant::ui {
namespace {

// An object with static lifetime, so that compute_diff() can bind a reference to it when a current
// item has no quantity.
const Json kNull = nullptr;

// Beyond 2^53 a JSON number no longer holds a whole count exactly, and
// truncating 1e300 into an integer is undefined: such numbers are refused.
constexpr double kExactLimit = 9007199254740992.0;

// Each pattern in this group is a function-local static: it is compiled at the first call and then
// reused for every row.
const Regex& white_space_run() {
    static const Regex regex(R"(\s+)");
    return regex;
}
const Regex& any_non_space() {
    static const Regex regex(R"(\S)");
    return regex;
}
// The \z matches at the very end only, while $ could also match before a final line break.
const Regex& trailing_space() {
    static const Regex regex(R"(\s+\z)");
    return regex;
}
const Regex& volume_tag() {
    static const Regex regex(R"(\(Vol\.\s*\d+\))");
    return regex;
}
// Finds names that already state a gender, as in "(M)", "(F)", "(M, L)" or "(L, F)", so that no
// further aliases are made from them.
const Regex& gendered_name() {
    static const Regex regex(R"(\((?:M|F)\)|\(M,|,\s*F\))");
    return regex;
}
const Regex& gender_group() {
    static const Regex regex(R"(\s*\((?:M|F)\))");
    return regex;
}
// Splits a name from its last bracket group: "Boots (L)" gives "Boots" and "L". The \z forces the
// group to be the final one, so in "Boots (A) (L)" the base is "Boots (A)".
const Regex& alias_group() {
    static const Regex regex(R"((?s)^(.*?)\s*\(([^)]*)\)\z)");
    return regex;
}
const Regex& tag_group() {
    static const Regex regex(R"((?s)^.* \(([^)]*)\)\z)");
    return regex;
}

// Returns a view into the caller's text, not a copy, so that text must outlive the result. Blank
// input gives an empty view.
std::string_view trim_space(std::string_view text) {
    RegexMatch match;
    if (!any_non_space().search(text, match)) return {};
    text.remove_prefix(match.start(0));
    if (trailing_space().search(text, match)) text = text.substr(0, match.start(0));
    return text;
}

// Every run of white space becomes one space, so at most one is left at either end for the last
// steps to drop: "  a \t b " becomes " a b " and then "a b".
std::string collapse_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    RegexMatch match;
    size_t at = 0;
    while (at < text.size() && white_space_run().search(text, at, match)) {
        out.append(text.substr(at, match.start(0) - at));
        out.push_back(' ');
        at = match.end(0);
    }
    if (at < text.size()) out.append(text.substr(at));
    if (!out.empty() && out.back() == ' ') out.pop_back();
    if (!out.empty() && out.front() == ' ') out.erase(0, 1);
    return out;
}

std::string remove_all(std::string_view text, const Regex& regex) {
    std::string out;
    RegexMatch match;
    size_t at = 0;
    while (at < text.size() && regex.search(text, at, match)) {
        out.append(text.substr(at, match.start(0) - at));
        at = match.end(0);
    }
    if (at < text.size()) out.append(text.substr(at));
    return out;
}

// Presence is meant loosely: null, false, 0, "" and empty arrays or objects all count as absent. A
// quantity of 0 is therefore passed over like a missing one, and normal_row() keeps its default of
// 1.
bool is_present(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return false;
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return value.get<double>() != 0;
        case Json::value_t::string:
            return !value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
            return !value.empty();
        default:
            return true;
    }
}

// The order of the keys is their preference, and an absent value under one key lets the next have
// a try. The result points into `row` and lives only as long as it does.
const Json* first_present(const Json& row, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto it = row.find(key);
        if (it != row.end() && is_present(*it)) return &*it;
    }
    return nullptr;
}

// A number whose magnitude a double holds exactly as a whole count.
std::optional<double> exact_number(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    // Unsigned has to be tested first, because is_number_integer() is true for unsigned values
    // too, and reading a huge one as int64_t would change it before the range check.
    if (value.is_number_unsigned()) {
        const auto n = value.get<uint64_t>();
        if (n > static_cast<uint64_t>(kExactLimit)) return std::nullopt;
        return static_cast<double>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<int64_t>();
        if (n > static_cast<int64_t>(kExactLimit) || n < -static_cast<int64_t>(kExactLimit))
            return std::nullopt;
        return static_cast<double>(n);
    }
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kExactLimit) return std::nullopt;
    return d;
}

// Digits of a whole number, the shortest form of a real, a text as is.
std::string id_text(const Json& id) {
    // Expects a string or a number, as the callers ensure; other kinds make the last get<double>()
    // throw.
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number_unsigned()) return std::to_string(id.get<uint64_t>());
    if (id.is_number_integer()) return std::to_string(id.get<int64_t>());
    return format_shortest(id.get<double>());
}

// Number or text, the kinds an id or a reference may be; numbers compare by
// value (1 and 1.0 are one key), texts by text, never a text with a number.
std::optional<std::string> reference_key(const Json* value) {
    if (!value) return std::nullopt;
    // The one-letter prefix keeps the kinds apart in a single map: the number 5 and the number 5.0
    // both become "n5", the text "5" becomes "t5".
    if (value->is_string()) return "t" + value->get<std::string>();
    const auto n = exact_number(*value);
    if (!n) return std::nullopt;
    if (*n == std::trunc(*n)) return "n" + std::to_string(static_cast<int64_t>(*n));
    return "n" + format_shortest(*n);
}

// One optional "+" before the number; no blanks inside, no thousands separators.
std::optional<std::string_view> unsigned_form(std::string_view cell) {
    std::string_view text = trim_space(cell);
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // Once the plus is gone, a second sign would pass as the number's own, so "+-5" is refused
        // here. A plain "-5" goes through unchanged.
        if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    return text;
}
std::optional<int64_t> whole_number(std::string_view cell) {
    const auto text = unsigned_form(cell);
    return text ? parse_int(*text) : std::nullopt;
}
std::optional<double> decimal_number(std::string_view cell) {
    const auto text = unsigned_form(cell);
    const auto value = text ? parse_double(*text) : std::nullopt;
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The first present value decides: if it is not a string the result is none, and later keys are
// not tried.
std::optional<std::string> text_field(const Json& row, std::initializer_list<const char*> keys) {
    const Json* value = first_present(row, keys);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::string> name_field(const Json& row, std::initializer_list<const char*> keys) {
    const Json* value = first_present(row, keys);
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return id_text(*value);
    return std::nullopt;
}

// Goes through first_present(), so a reference of 0 or "" means that the row lies in no container.
const Json* reference_field(const Json& row) {
    const Json* value = first_present(row, {"containerRefId", "container_ref_id"});
    if (!value || !(value->is_string() || value->is_number())) return nullptr;
    if (value->is_number() && !exact_number(*value)) return nullptr;
    return value;
}

// Reads the id directly, without the presence test, so an id of 0 is still a valid key here.
const Json* id_field(const Json& row) {
    const auto it = row.find("id");
    if (it == row.end() || !(it->is_string() || it->is_number())) return nullptr;
    if (it->is_number() && !exact_number(*it)) return nullptr;
    return &*it;
}

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto trimmed = trim_space(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// Holds pointers into the raw rows instead of copies. The rows must stay alive and unmodified for
// as long as the map is in use.
struct ContainerEntry {
    const Json* row = nullptr;
    std::optional<std::string> container;
    const Json* reference = nullptr;
};

class ContainerMap {
public:
    explicit ContainerMap(const Json& rows) {
        // Every row with a usable id is entered, since any of them may be a container for others.
        // When two rows share an id, the later one replaces the earlier.
        for (const Json& row : rows) {
            if (!row.is_object()) continue;
            const auto key = reference_key(id_field(row));
            if (!key) continue;
            entries_[*key] = ContainerEntry{
                &row, trimmed_or_none(text_field(row, {"container", "Container"})), reference_field(row)};
        }
    }

    const ContainerEntry* find(const std::optional<std::string>& key) const {
        if (!key) return nullptr;
        const auto it = entries_.find(*key);
        return it == entries_.end() ? nullptr : &it->second;
    }

    // The storage text of the outermost container; nothing for a reference
    // that leads nowhere or in a circle.
    std::optional<std::string> storage_of(const Json* reference) const {
        // Climbs from container to container until one has no known parent, and returns that one's
        // text. For an item in 9, with 9 inside 4 and 4 inside nothing, the answer is the text of
        // 4. A parent id that is not in the map ends the climb in the same way.
        auto key = reference_key(reference);
        const ContainerEntry* entry = find(key);
        std::unordered_set<std::string> seen;
        while (entry) {
            // A key seen twice means that the containers enclose each other; without this check
            // the loop would not end.
            if (!seen.insert(*key).second) return std::nullopt;
            const auto next_key = reference_key(entry->reference);
            const ContainerEntry* next = find(next_key);
            if (!next) return entry->container;
            key = next_key;
            entry = next;
        }
        return std::nullopt;
    }

    // "{name}#{id}" of every enclosing container, outermost first.
    std::optional<std::string> path_of(const Json* reference) const {
        // The climb goes from the inside out, so each segment is put in front of the others. An
        // item in a "Pouch" with id 9 inside a "Box" with id 4 gets "Box#4 > Pouch#9".
        std::deque<std::string> segments;
        std::unordered_set<std::string> seen;
        const Json* id = reference;
        auto key = reference_key(id);
        while (const ContainerEntry* entry = find(key)) {
            // Unlike storage_of(), a circle here only stops the climb; the segments collected so
            // far are still used.
            if (!seen.insert(*key).second) break;
            auto name = name_field(*entry->row, {"item_name", "name", "Name"});
            if (!name && entry->container) name = entry->container;
            const std::string segment = collapse_space(name.value_or(std::string()));
            // A level without a name is left out of the path, but the climb goes on to its parent.
            if (!segment.empty()) segments.push_front(segment + "#" + id_text(*id));
            id = entry->reference;
            key = reference_key(id);
        }
        if (segments.empty()) return std::nullopt;
        std::string path;
        for (const auto& segment : segments) {
            if (!path.empty()) path += " > ";
            path += segment;
        }
        return path;
    }

private:
    std::unordered_map<std::string, ContainerEntry> entries_;
};

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The Json members start as null, which marks "no instance key" and "no details" from here on to
// the finished item.
struct NormalRow {
    std::string name;
    int64_t quantity = 1;
    std::optional<double> value;
    Json instance_key;
    Json details;
    std::optional<std::string> planet;
    std::optional<std::string> path;
};

// Brings one raw row, whatever spelling its keys use, into a common form. None means that the row
// is not to be imported: it has no name, matches one of the skipped name patterns, or lies in the
// auction.
std::optional<NormalRow> normal_row(const Json& row, const ContainerMap& containers) {
    if (!row.is_object()) return std::nullopt;
    const auto raw_name = name_field(row, {"item_name", "ItemName", "Name", "name"});
    if (!raw_name) return std::nullopt;
    NormalRow out;
    out.name = collapse_space(*raw_name);
    // Rows dropped here, such as one named "Box (Vol. 3)", still serve as containers for others,
    // because the ContainerMap is built from the raw rows.
    if (out.name.empty() || volume_tag().search(out.name) || out.name.starts_with("Blueprints:"))
        return std::nullopt;
    if (const Json* quantity = first_present(row, {"quantity", "Quantity", "qty", "Qty"})) {
        // exact_number() bounds the value, which makes the cast well defined. Fractions are cut
        // off and negatives become 0, so 2.7 gives 2 and -3 gives 0; a quantity that is not a
        // number leaves the default of 1.
        if (const auto n = exact_number(*quantity))
            out.quantity = std::max<int64_t>(0, static_cast<int64_t>(*n));
    }
    if (const Json* value = first_present(row, {"value", "Value"})) {
        if (value->is_number()) {
            out.value = value->get<double>();
        } else if (value->is_string()) {
            out.value = decimal_number(value->get_ref<const std::string&>());
        }
    }
    if (const Json* key = first_present(row, {"instance_key", "InstanceKey", "instanceKey"}))
        out.instance_key = *key;
    if (const Json* details = first_present(row, {"details", "Details"})) out.details = *details;

    const Json* reference = reference_field(row);
    std::optional<std::string> storage;
    // The outermost container's text wins over the row's own, which is only used when there is no
    // reference or the climb found no text.
    if (reference) storage = containers.storage_of(reference);
    if (!storage) storage = trimmed_or_none(text_field(row, {"container", "Container"}));
    if (storage && lower_text(*storage) == "auction") return std::nullopt;
    out.planet = extract_planet(storage);
    // With a reference the path comes from the container chain alone and may be none; otherwise
    // the storage text itself serves as the path.
    out.path = reference ? containers.path_of(reference) : storage;
    return out;
}

// Writes every key, with null for what is not known. "container" receives only the planet taken
// from the storage text, and diff_key() builds on that; the full location is in "container_path".
Json import_item(int64_t item_id, const NormalRow& row) {
    Json item = Json::object();
    item["item_id"] = item_id;
    item["item_name"] = row.name;
    item["quantity"] = row.quantity;
    item["value"] = row.value ? Json(*row.value) : Json(nullptr);
    item["instance_key"] = row.instance_key;
    item["details"] = row.details;
    item["container"] = optional_text(row.planet);
    item["container_path"] = optional_text(row.path);
    return item;
}

std::string too_many_items(size_t count) {
    return "Too many items (" + format_grouped(static_cast<int64_t>(count)) + "). Maximum " +
           format_grouped(MAX_IMPORT_ITEMS) + ".";
}

std::string diff_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number()) return id_text(value);
    return write_json(value);
}

// Identifies an item across both sides of the diff by its id plus its instance key or, without
// one, its container. Id 55 on "Moon" gives "55::Moon"; with the key "stack:Moon" it gives
// "55::stack:Moon". "Carried" and no container both give "55::", so the two count as the same
// place.
std::string diff_key(const Json& item) {
    const auto id = item.find("item_id");
    std::string key = id == item.end() ? std::string("null") : diff_text(*id);
    key += "::";
    const auto instance = item.find("instance_key");
    if (instance != item.end() && is_present(*instance)) return key + diff_text(*instance);
    const auto container = item.find("container");
    if (container == item.end() || container->is_null() || *container == "Carried") return key;
    return key + diff_text(*container);
}

bool same_quantity(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return a.get<double>() == b.get<double>();
    return a == b;
}

// Entries without a whole-number id or a non-empty text name are skipped. Where two entries
// normalize to the same name, the one added later wins.
void add_lookup(NameLookup& lookup, const Json& slim) {
    if (!slim.is_object()) return;
    const auto id_it = slim.find("i");
    const auto name_it = slim.find("n");
    if (id_it == slim.end() || name_it == slim.end() || !name_it->is_string()) return;
    const auto id = exact_number(*id_it);
    const auto& name = name_it->get_ref<const std::string&>();
    if (!id || *id != std::trunc(*id) || name.empty()) return;
    const auto item_id = static_cast<int64_t>(*id);
    lookup[normalize_name(name)] = item_id;
    const std::string type = slim.value("t", Json(nullptr)).is_string() ? slim["t"].get<std::string>() : "";
    const bool both = slim.contains("g") && slim["g"] == "Both";
    // Items for both genders are listed once without a gender, while an imported name may carry
    // one. The aliases let "Boots (M)" and "Boots (F)" find the id of "Boots".
    if ((type == "Armor" || type == "Clothing") && both) {
        for (const auto& alias : generate_gender_aliases(name)) lookup[normalize_name(alias)] = item_id;
    }
}

// Refuses JSON nested deeper than MAX_IMPORT_JSON_DEPTH before it is read.
// A scan of the brackets outside strings: the reader's own depth callback
// walks the enclosing array at every object's end, quadratic in the rows.
struct TooDeep : std::runtime_error {
    TooDeep() : std::runtime_error("nesting deeper than 64 levels") {}
};

Json parse_json_bounded(std::string_view text) {
    // Only the depth is checked here; whether brackets pair up correctly is left to Json::parse().
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (in_string) {
            if (ch == '\\') {
                // Skips the escaped character, so that an escaped quote does not end the string
                // and brackets after it are not counted.
                ++i;
            } else if (ch == '"') {
                in_string = false;
            }
        } else if (ch == '"') {
            in_string = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > MAX_IMPORT_JSON_DEPTH) throw TooDeep();
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return Json::parse(text);
}

}  // namespace

// Undoes spreadsheet-style quoting: the outer quotes go and each doubled quote inside becomes one,
// so "a ""b""" is read as a "b". A cell not enclosed in quotes is only trimmed.
std::string parse_tsv_field(std::string_view cell) {
    std::string_view text = trim_space(cell);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
        std::string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            out.push_back(text[i]);
            if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') ++i;
        }
        return out;
    }
    return std::string(text);
}

// None means "not such a table" rather than an error, and read_import_input() then tries JSON.
std::optional<Json> detect_and_parse_tsv(std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    std::vector<std::string_view> lines;
    // At the last line find() returns npos, which min() turns into the text's length; `at` then
    // becomes length plus one and ends the loop. Blank lines are dropped, and a carriage return at
    // a line's end goes when the cells are trimmed.
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (any_non_space().search(line)) lines.push_back(line);
        at = end + 1;
    }
    if (lines.size() < 2) return std::nullopt;
    const auto split = [](std::string_view line) {
        std::vector<std::string_view> cells;
        // Empty cells are kept, because columns are found by position: "a\t\tb" with two tabs
        // gives three cells.
        for (size_t at = 0;;) {
            const size_t tab = line.find('\t', at);
            if (tab == std::string_view::npos) {
                cells.push_back(line.substr(at));
                return cells;
            }
            cells.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
    };
    const auto header = split(lines[0]);
    if (header.size() < 3) return std::nullopt;
    std::unordered_map<std::string, size_t> columns;
    // Reduces each heading to lower-case letters and digits, so "Value (PED)" is found as
    // "valueped" and "Container Ref ID" as "containerrefid". If two headings reduce to the same
    // key, the later column is used.
    for (size_t i = 0; i < header.size(); ++i) {
        std::string key;
        for (const char c : lower_text(trim_space(header[i]))) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key.push_back(c);
        }
        columns[key] = i;
    }
    const auto column = [&](std::initializer_list<const char*> keys) -> std::optional<size_t> {
        for (const char* key : keys) {
            const auto it = columns.find(key);
            if (it != columns.end()) return it->second;
        }
        return std::nullopt;
    };
    const auto name_col = column({"name", "itemname"});
    const auto quantity_col = column({"quantity", "qty"});
    if (!name_col || !quantity_col) return std::nullopt;
    const auto id_col = column({"id"});
    const auto value_col = column({"valueped", "value"});
    const auto container_col = column({"container"});
    const auto reference_col = column({"containerrefid", "containerref"});
    // A line has to reach only the name and quantity columns. With these at 1 and 2 it needs three
    // cells, and optional columns further right may be cut off.
    const size_t needed = std::max(*name_col, *quantity_col) + 1;

    Json rows = Json::array();
    for (size_t line_number = 1; line_number < lines.size(); ++line_number) {
        const auto cells = split(lines[line_number]);
        if (cells.size() < needed) continue;
        std::string name = parse_tsv_field(cells[*name_col]);
        if (name.empty()) continue;
        // Gives none both for a column the header lacks and for a line too short to reach it, so
        // the optional fields need no checks of their own.
        const auto cell = [&](const std::optional<size_t>& index) -> std::optional<std::string_view> {
            if (!index || *index >= cells.size()) return std::nullopt;
            return cells[*index];
        };
        Json row = Json::object();
        const auto id = cell(id_col) ? whole_number(*cell(id_col)) : std::nullopt;
        // A row without a readable id takes its position among the non-blank lines, the first one
        // after the header being 1.
        row["id"] = id ? *id : static_cast<int64_t>(line_number);
        row["item_name"] = std::move(name);
        row["quantity"] = whole_number(cells[*quantity_col]).value_or(1);
        const auto value = cell(value_col) ? decimal_number(*cell(value_col)) : std::nullopt;
        row["value"] = value ? Json(*value) : Json(nullptr);
        std::string container = cell(container_col) ? parse_tsv_field(*cell(container_col)) : std::string();
        row["container"] = container.empty() ? Json(nullptr) : Json(std::move(container));
        const auto reference = cell(reference_col) ? whole_number(*cell(reference_col)) : std::nullopt;
        row["containerRefId"] = reference ? Json(*reference) : Json(nullptr);
        rows.push_back(std::move(row));
    }
    if (rows.empty()) return std::nullopt;
    return rows;
}

ImportInput read_import_input(std::string_view text) {
    ImportInput input;
    // White space is trimmed by pattern only when the text is valid UTF-8. Other text goes on
    // untrimmed, is refused by the table reader and ends as an error from the JSON parser.
    const std::string_view trimmed = is_valid_utf8(text) ? trim_space(text) : text;
    if (trimmed.empty()) {
        input.error = "Please paste or load some data.";
        return input;
    }
    if (auto rows = detect_and_parse_tsv(trimmed)) {
        input.rows = std::move(*rows);
        return input;
    }
    Json data;
    try {
        data = parse_json_bounded(trimmed);
    } catch (const std::exception& error) {
        input.error = std::string("Could not parse input: ") + error.what();
        return input;
    }
    if (data.is_object()) {
        const Json* items = nullptr;
        // A key that is there but does not hold an array is passed over, so {"items": null,
        // "inventory": [...]} uses the second list.
        for (const char* key : {"items", "inventory", "Items", "Inventory"}) {
            const auto it = data.find(key);
            if (it != data.end() && it->is_array()) {
                items = &*it;
                break;
            }
        }
        if (!items) {
            input.error = "JSON must be an array or an object with an \"items\" array.";
            return input;
        }
        // The JSON type's assignment takes its argument by value, so the array is copied before
        // the object that contains it is released.
        data = *items;
    }
    if (!data.is_array() || data.empty()) {
        input.error = "No items found in the pasted data.";
        return input;
    }
    input.rows = std::move(data);
    return input;
}

ImportParse process_items(const Json& raw_data, const Json& slim_items) {
    return process_items(raw_data, build_name_lookup(slim_items));
}

ImportParse process_items(const Json& raw_data, const NameLookup& name_lookup) {
    ImportParse parse;
    if (!raw_data.is_array()) return parse;
    // The limit applies to the raw rows, before any are dropped or merged, and is checked before
    // the costly steps begin.
    if (raw_data.size() > static_cast<size_t>(MAX_IMPORT_ITEMS)) {
        parse.error = too_many_items(raw_data.size());
        return parse;
    }
    // Built over all rows before the first one is normalized, because a row may refer to a
    // container listed after it.
    const ContainerMap containers(raw_data);
    std::vector<NormalRow> rows;
    rows.reserve(raw_data.size());
    for (const Json& raw : raw_data) {
        if (auto row = normal_row(raw, containers)) rows.push_back(std::move(*row));
    }

    struct Stack {
        int64_t item_id;
        NormalRow row;
    };
    std::vector<Stack> stacks;
    std::unordered_map<std::string, size_t> stack_of;
    std::vector<Json> individual;
    for (NormalRow& row : rows) {
        const int64_t item_id = resolve_item_id(row.name, name_lookup);
        // Rows with an instance key of their own stay single items. So do rows whose name is not
        // known, which get id 0, the mark for unresolved.
        if (!row.instance_key.is_null() || item_id <= 0) {
            individual.push_back(import_item(item_id > 0 ? item_id : 0, row));
            continue;
        }
        const std::string planet = row.planet.value_or(std::string());
        const std::string key = std::to_string(item_id) + "::" + planet;
        // A row that is there stands for at least one item, so a quantity cut to 0 counts as 1
        // when stacking.
        const int64_t quantity = row.quantity == 0 ? 1 : row.quantity;
        // The map holds an index, not a pointer, since `stacks` may move its elements as it grows.
        const auto [it, first] = stack_of.emplace(key, stacks.size());
        if (first) {
            row.quantity = quantity;
            // Items that do not stack by nature are merged too, but get a made-up key that marks
            // the group. Three rows of such an item on "Moon" with quantities 1, 2 and 1 become
            // one item of quantity 4 with the key "stack:Moon"; without a planet the key is
            // "stack:inventory".
            row.instance_key = is_stackable_by_id(item_id, row.name)
                                   ? Json(nullptr)
                                   : Json("stack:" + (planet.empty() ? std::string("inventory") : planet));
            stacks.push_back(Stack{item_id, std::move(row)});
            continue;
        }
        NormalRow& stack = stacks[it->second].row;
        stack.quantity += quantity;
        // A stack's value stays none until some row has one: none plus 2.5 gives 2.5. Path and
        // details remain those of the first row.
        if (row.value) stack.value = stack.value.value_or(0.0) + *row.value;
    }

    std::unordered_set<std::string> unresolved_names;
    const auto place = [&](Json item) {
        if (item["item_id"] != 0) {
            // Resolved items are all kept, while an unresolved name is listed once, regardless of
            // case, with the data of its first row.
            parse.resolved.push_back(std::move(item));
        } else if (unresolved_names.insert(lower_text(item["item_name"].get<std::string>())).second) {
            parse.unresolved.push_back(std::move(item));
        }
    };
    for (const Stack& stack : stacks) place(import_item(stack.item_id, stack.row));
    for (Json& item : individual) place(std::move(item));
    return parse;
}

// Writes "_status", and "_old_qty" where the quantity differs, into the given items, and returns
// the totals. Current items that no parsed item matched are counted as removed but not listed.
DiffCounts compute_diff(Json& parsed, Json& unresolved, const std::vector<Json>& current_items) {
    struct Current {
        const Json* item;
        bool produced = false;
    };
    std::unordered_map<std::string, Current> current;
    current.reserve(current_items.size());
    // If two current items share a key, the later one is compared. The map points into
    // `current_items`, which is not modified here.
    for (const Json& item : current_items) current.insert_or_assign(diff_key(item), Current{&item});
    DiffCounts counts;
    for (Json* list : {&parsed, &unresolved}) {
        for (Json& item : *list) {
            const auto it = current.find(diff_key(item));
            if (it == current.end()) {
                item["_status"] = "new";
                ++counts.added;
                continue;
            }
            it->second.produced = true;
            const auto found = it->second.item->find("quantity");
            const Json& old_quantity = found == it->second.item->end() ? kNull : *found;
            if (!same_quantity(old_quantity, item["quantity"])) {
                item["_status"] = "changed";
                item["_old_qty"] = old_quantity;
                ++counts.changed;
            } else {
                item["_status"] = "same";
                ++counts.unchanged;
            }
        }
    }
    for (const auto& entry : current) {
        if (!entry.second.produced) ++counts.removed;
    }
    return counts;
}

std::string normalize_name(std::string_view name) { return lower_text(collapse_space(name)); }

std::vector<std::string> generate_gender_aliases(std::string_view name) {
    if (name.empty() || gendered_name().search(name)) return {};
    RegexMatch match;
    if (alias_group().search(name, match)) {
        // "Boots (L)" becomes "Boots (M, L)" and "Boots (F, L)": the gender joins the existing
        // tags in front instead of forming a second group.
        const std::string base(trim_space(match.group(1)));
        const std::string tags(match.group(2));
        return {base + " (M, " + tags + ")", base + " (F, " + tags + ")"};
    }
    const std::string whole(name);
    return {whole + " (M)", whole + " (F)"};
}

NameLookup build_name_lookup(const Json& slim_items) {
    NameLookup lookup;
    if (!slim_items.is_array()) return lookup;
    lookup.reserve(slim_items.size());
    for (const Json& slim : slim_items) add_lookup(lookup, slim);
    return lookup;
}

NameLookup build_name_lookup(const inventory_utils::SlimLookup& slim_lookup) {
    NameLookup lookup;
    lookup.reserve(slim_lookup.size());
    for (const auto& entry : slim_lookup) add_lookup(lookup, entry.second);
    return lookup;
}

// Tries the name as given first and then looser forms, so an exact entry always wins over a guess.
// The result is 0 when none fits, and ids of 0 or below in the lookup count as not found.
int64_t resolve_item_id(std::string_view name, const NameLookup& name_lookup) {
    const auto find = [&](const std::string& key) -> int64_t {
        const auto it = name_lookup.find(key);
        return it == name_lookup.end() ? 0 : it->second;
    };
    const std::string normal = normalize_name(name);
    if (const auto id = find(normal); id > 0) return id;
    // The gender pattern is in capitals, so it runs on the name as given, before normalizing
    // lowers it: "Boots (M)" is looked up as "boots".
    if (const auto id = find(normalize_name(remove_all(name, gender_group()))); id > 0) return id;
    constexpr std::string_view pet = " pet";
    if (normal.ends_with(pet)) {
        if (const auto id = find(normal.substr(0, normal.size() - pet.size())); id > 0) return id;
    }
    // Drops apostrophes from the imported name only, so this finds entries that are spelled
    // without them.
    if (normal.find('\'') != std::string::npos) {
        std::string bare = normal;
        std::erase(bare, '\'');
        if (const auto id = find(bare); id > 0) return id;
    }
    return 0;
}

bool import_name_has_tag(std::string_view name, std::string_view tag) {
    RegexMatch match;
    if (!tag_group().search(name, match)) return false;
    const std::string_view tags = match.group(1);
    // Compares each piece between commas as a whole, so the tag "L" is found in "Print (L)" but
    // not in "Print (Large)".
    for (size_t at = 0;;) {
        const size_t comma = tags.find(',', at);
        if (tags.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at) == tag)
            return true;
        if (comma == std::string_view::npos) return false;
        at = comma + 1;
    }
}

// Each range includes its lower bound and excludes its upper one. For blueprints the id alone is
// not enough; the name must also carry the "L" tag.
bool is_stackable_by_id(int64_t item_id, std::string_view item_name) {
    if (item_id <= 0) return false;
    if (item_id >= MATERIAL_MIN && item_id < MATERIAL_MAX) return true;
    if (item_id >= CONSUMABLE_MIN && item_id < CONSUMABLE_MAX) return true;
    if (item_id >= BLUEPRINT_MIN && item_id < BLUEPRINT_MAX) return import_name_has_tag(item_name, "L");
    return false;
}

std::optional<std::string> extract_planet(const std::optional<std::string>& storage) {
    if (!storage) return std::nullopt;
    constexpr std::string_view prefix = "storage (";
    const std::string_view text = *storage;
    // The length test comes first, so back() is not called on an empty text and the loop below
    // stays within bounds.
    if (text.size() < prefix.size() + 1 || text.back() != ')') return std::nullopt;
    // Compares the prefix without regard to ASCII case, so "STORAGE (Moon)" gives "Moon" with its
    // own spelling kept.
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i]) return std::nullopt;
    }
    const std::string_view inner = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    // A second closing bracket means more than one group, as in "Storage (A) (B)", and such a text
    // names no single planet.
    if (inner.find(')') != std::string_view::npos) return std::nullopt;
    return std::string(trim_space(inner));
}

}  // namespace vardant::ui
