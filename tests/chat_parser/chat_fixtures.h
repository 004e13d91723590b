#pragma once
// Files of tests/fixtures/chat.
#include <filesystem>
#include <string>
#include <vector>

#include "client/core/json.h"

namespace vardant::test {

std::filesystem::path chat_fixture_path(const std::string& name);
Json load_chat_fixture_json(const std::string& name);
// The lines of a fixture split at LF, each without its LF.
std::vector<std::string> load_chat_fixture_lines(const std::string& name);

}  // namespace vardant::test
