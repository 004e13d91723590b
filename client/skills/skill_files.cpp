/*
 * Reads and writes skill values as CSV, TSV or JSON text. On export the path's extension picks the
 * format, and the whole text is built before the file is written in one step. On import the bytes
 * are read, the extension and the UTF-8 encoding are checked, a byte order mark is dropped, and
 * the JSON or the delimited parser takes over. Both parsers use the same check for numbers given
 * as text and throw on a bad one, so a caller gets a finished map or an exception, not a partial
 * result.
 */
#include "client/skills/skill_files.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "client/core/json.h"
#include "client/core/numbers.h"
#include "client/core/unicode_text.h"
#include "client/core/utf8.h"
#include "client/platform/file_system.h"

namespace vardant::skills {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Changes the letters A to Z only and leaves other bytes alone, so the result does not depend on
// the locale.
std::string lower_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string extension_of(const std::filesystem::path& path) { return path.extension().string(); }

// Quotes a field only when it needs it: a"b becomes "a""b", which split_delimited_rows reads back
// as a"b. Only the file's own separator counts, so a comma is quoted in CSV but stays bare in TSV.
std::string delimited_field(const std::string& field, char separator) {
    if (field.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string delimited_text(const SkillValues& values, char separator) {
    std::string text = std::string("Skill") + separator + "Value\r\n";
    for (const auto& [name, points] : values) {
        text += delimited_field(name, separator);
        text += separator;
        text += format_shortest(points);
        text += "\r\n";
    }
    return text;
}

double number_or_fail(std::string_view text) {
    double value = 0.0;
    if (!read_number_text(text, value)) {
        throw SkillFileFormatError("Value \"" + std::string(text) + "\" is not a number");
    }
    return value;
}

SkillValues parse_json_values(std::string_view text) {
    Json document;
    try {
        document = Json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        throw SkillFileFormatError(error.what());
    }
    if (!document.is_object())
        throw SkillFileFormatError("JSON must be an object mapping skill names to values");
    SkillValues values;
    for (const auto& [name, value] : document.items()) {
        double points = 0.0;
        if (value.is_number()) {
            points = value.get<double>();
            if (!std::isfinite(points))
                throw SkillFileFormatError("Value \"" + value.dump() + "\" is not a number");
        } else if (value.is_string()) {
            // A number stored as text goes through the same check as a delimited cell, so "+12.5"
            // is held as 12.5.
            points = number_or_fail(value.get_ref<const std::string&>());
        } else {
            // This type and SkillFileFormatError are siblings under std::runtime_error, so a
            // handler for one does not catch the other.
            throw SkillFileError("Value of \"" + name + "\" is neither a number nor a text");
        }
        values.insert_or_assign(name, points);
    }
    return values;
}

SkillValues parse_delimited_values(std::string_view text, char separator) {
    auto rows = split_delimited_rows(text, separator);
    // The first row must have two columns and is then skipped unread, so the header's wording does
    // not matter. In a .csv file, "Skill;Value" is a single field and throws here.
    if (rows.empty() || rows.front().size() < 2) {
        throw SkillFileFormatError("File must have at least two columns (Skill, Value)");
    }
    SkillValues values;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (row.size() < 2) continue;
        std::string_view name = trim_white_space(row[0]);
        std::string_view value = trim_white_space(row[1]);
        // Incomplete rows are passed over, but a value that is present and not a number fails the
        // whole file: "Aim," is skipped while "Aim,abc" throws.
        if (name.empty() || value.empty()) continue;
        values.insert_or_assign(std::string(name), number_or_fail(value));
    }
    return values;
}

}  // namespace

SkillFileFormat export_format_for(const std::filesystem::path& path) {
    std::string extension = lower_ascii(extension_of(path));
    if (extension == ".json") return SkillFileFormat::json;
    if (extension == ".tsv") return SkillFileFormat::tsv;
    return SkillFileFormat::csv;
}

std::string skill_file_text(const SkillValues& values, SkillFileFormat format) {
    switch (format) {
        case SkillFileFormat::json:
            return write_json(skill_values_json(values), JsonStyle::indented(2));
        case SkillFileFormat::tsv:
            return delimited_text(values, '\t');
        case SkillFileFormat::csv:
            break;
    }
    return delimited_text(values, ',');
}

void export_skill_file(const std::filesystem::path& path, const SkillValues& values) {
    platform::write_file_atomically(path, skill_file_text(values, export_format_for(path)));
}

// Makes one pass with a pending field and a pending row, which the two lambdas move into the
// result. For example a,"b,c" followed by a blank line and d gives two rows: a and b,c in the
// first, d in the second.
std::vector<std::vector<std::string>> split_delimited_rows(std::string_view text, char separator) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool row_started = false;
    auto end_field = [&] {
        row.push_back(std::move(field));
        // A moved-from string has no specified content, so it must be cleared before the next
        // field is gathered; the same holds for `row` below.
        field.clear();
    };
    auto end_row = [&] {
        // The flag tells a blank line, which adds no row, from a line holding just a separator,
        // which adds a row of two empty fields.
        if (row_started) {
            end_field();
            rows.push_back(std::move(row));
        }
        row.clear();
        row_started = false;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            end_row();
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        row_started = true;
        if (c == separator) {
            end_field();
            ++i;
            continue;
        }
        // A quote opens a quoted part only while the field is still empty; in ab"c it is an
        // ordinary character.
        if (c == '"' && field.empty()) {
            // A quoted part runs to the next lone quote; text after it is appended.
            ++i;
            bool closed = false;
            // Separators and line breaks are plain content in here. Without a closing quote the
            // loop runs to the end of the text, and the rest of the file joins this field.
            while (i < text.size() && !closed) {
                char q = text[i];
                if (q == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                    } else {
                        closed = true;
                        ++i;
                    }
                } else if (q == '\r') {
                    // CR LF and a lone CR both become one LF, so a break inside a field is the
                    // same whichever line ends the file uses.
                    field += '\n';
                    i += (i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
                } else {
                    field += q;
                    ++i;
                }
            }
            continue;
        }
        field += c;
        ++i;
    }
    // Stores a last line that has no line end. After a final line break `row_started` is false, so
    // no extra row appears.
    end_row();
    return rows;
}

bool read_number_text(std::string_view text, double& out) {
    std::string_view trimmed = trim_white_space(text);
    // Trimming comes first, so " +7.5 " loses its sign as well and gives 7.5. `out` is written
    // only on success.
    if (trimmed.starts_with('+')) trimmed.remove_prefix(1);
    auto value = parse_double(trimmed);
    if (!value || !std::isfinite(*value)) return false;
    out = *value;
    return true;
}

SkillValues parse_skill_file(std::string_view text, const std::filesystem::path& path) {
    std::string extension = extension_of(path);
    std::string lower = lower_ascii(extension);
    if (lower != ".json" && lower != ".csv" && lower != ".tsv") {
        throw SkillFileFormatError("Unsupported file type: " + extension);
    }
    if (!is_valid_utf8(text)) throw SkillFileFormatError("File is not valid UTF-8 text");
    // Left in place, the mark would make the first field non-empty, and a quote opening the
    // header's first cell would then be read as plain text.
    if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
    if (lower == ".json") return parse_json_values(text);
    return parse_delimited_values(text, lower == ".tsv" ? '\t' : ',');
}

SkillValues import_skill_file(const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = platform::read_file_bytes(path);
    } catch (const std::exception& error) {
        throw SkillFileError(error.what());
    }
    // Parsing stays outside the try block so that a SkillFileFormatError reaches the caller with
    // its own type instead of being turned into a SkillFileError.
    return parse_skill_file(bytes, path);
}

}  // namespace vardant::skills
