// The site's scripts are ES modules; the engine runs them as one classic
// script each in a shared global scope, where imports between them are
// unnecessary and export keywords are syntax errors.
#include <functional>
#include <string>
#include <vector>

#include "client/core/regex.h"
#include "client/loadout/loadout_bridge.h"

namespace vardant::loadout {
namespace {

// A module path holds no quote character of either kind.
#define MODULE_PATH R"((?:'[^'"]*'|"[^'"]*"))"
// An optional ";", then white space up to a line end, over blank lines.
#define TRAILING R"(;?\s*$)"

Regex line_pattern(const char* pattern) {
    return Regex(pattern, Regex::LetterCase::sensitive, Regex::Anchors::lines);
}

std::string remove_all(const std::string& text, const Regex& pattern) {
    return replace_all(text, pattern, [](const RegexMatch&) { return std::string(); });
}

}  // namespace

std::string strip_esm(std::string_view source) {
    static const Regex namespace_import =
        line_pattern(R"(^import\s+\*\s+as\s+(\w+)\s+from\s+)" MODULE_PATH TRAILING);
    static const Regex named_import = line_pattern(R"(^import\s*\{[^}]*\}\s*from\s*)" MODULE_PATH TRAILING);
    static const Regex default_import = line_pattern(R"(^import\s+[\w$]+\s+from\s+)" MODULE_PATH TRAILING);
    static const Regex export_default = line_pattern(R"(^export\s+default\b\s*)");
    static const Regex export_declaration = line_pattern(R"(^export\s+(function|const|let|var|class)\s)");
    static const Regex export_list = line_pattern(R"(^export\s*\{[^}]*\})" TRAILING);

    std::string text(source);
    std::vector<std::string> aliases;
    replace_all(text, namespace_import, [&](const RegexMatch& match) {
        aliases.emplace_back(match.group(1));
        return std::string();
    });
    text = remove_all(text, named_import);
    text = remove_all(text, default_import);
    text = remove_all(text, namespace_import);
    for (const auto& alias : aliases) text = remove_all(text, Regex("\\b" + alias + "\\."));
    text = remove_all(text, export_default);
    text = replace_all(text, export_declaration,
                       [](const RegexMatch& match) { return std::string(match.group(1)) + " "; });
    return remove_all(text, export_list);
}

#undef MODULE_PATH
#undef TRAILING

}  // namespace vardant::loadout
