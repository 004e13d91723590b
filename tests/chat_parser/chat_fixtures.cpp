/*
 * Reads chat fixtures by bare name, either as one JSON value or as raw lines. Both loaders throw
 * when the file cannot be opened, so a missing fixture cannot pass for an empty one.
 */
#include "tests/chat_parser/chat_fixtures.h"

#include "tests/support/fixture_paths.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vardant::test {

std::filesystem::path chat_fixture_path(const std::string& name) { return fixture_path("chat") / name; }

Json load_chat_fixture_json(const std::string& name) {
    std::ifstream in(chat_fixture_path(name));
    if (!in) throw std::runtime_error("cannot read fixture " + name);
    return Json::parse(in);
}

std::vector<std::string> load_chat_fixture_lines(const std::string& name) {
    // Binary mode keeps a CR before an LF in the line.
    std::ifstream in(chat_fixture_path(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read fixture " + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace vardant::test
