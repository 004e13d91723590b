#pragma once
// The index page beside the shots: every shot's name, what it shows and the
// fixture folder it was taken with, with its picture, on one page.
#include <filesystem>
#include <string>
#include <vector>

namespace vardant::tools {

struct Shot;

// Writes "<out>/index.html". `given_fixtures`: the folder the run was given
// for every shot; empty when each shot had its own.
void write_index_page(const std::filesystem::path& out, const std::vector<const Shot*>& shots,
                      const std::string& given_fixtures);

}  // namespace vardant::tools
