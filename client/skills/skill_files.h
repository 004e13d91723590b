#pragma once
// Skill value files: CSV and TSV with the header row Skill, Value, and JSON as
// one object of skill names to points. Pure text in and out, plus the two
// whole-file operations the page uses.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "client/skills/skill_entries.h"

namespace vardant::skills {

enum class SkillFileFormat { csv, tsv, json };

inline constexpr const char* EXPORT_FILTERS =
    "CSV files (*.csv);;TSV files (*.tsv);;JSON files (*.json);;All files (*)";
inline constexpr const char* IMPORT_FILTERS =
    "Skill files (*.csv *.tsv *.json);;CSV files (*.csv);;TSV files (*.tsv);;JSON files (*.json);;All files "
    "(*)";

// The file's content is not what a skill file holds; shown after "Invalid file format:".
class SkillFileFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Any other failure to load (an unreadable file, a value neither number nor text).
class SkillFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ".json" JSON, ".tsv" TSV, everything else (no extension included) CSV; without case.
SkillFileFormat export_format_for(const std::filesystem::path& path);
// The file's text, names sorted by character codes, numbers by format_shortest.
std::string skill_file_text(const SkillValues& values, SkillFileFormat format);
// Writes the whole text at once; throws std::exception with the system's text.
void export_skill_file(const std::filesystem::path& path, const SkillValues& values);

// Rows of CSV/TSV text: CR LF, CR and LF end a line; quoted fields may hold
// separators and line breaks; a blank line has no fields.
std::vector<std::vector<std::string>> split_delimited_rows(std::string_view text, char separator);

// True with `out` set when `text`, trimmed and one leading "+" removed, is a
// whole finite number.
bool read_number_text(std::string_view text, double& out);

// The values of a file's text chosen by its extension (".csv", ".tsv",
// ".json", without case). A later entry of one name replaces an earlier one.
SkillValues parse_skill_file(std::string_view text, const std::filesystem::path& path);
// Reads the file and parses it.
SkillValues import_skill_file(const std::filesystem::path& path);

}  // namespace vardant::skills
