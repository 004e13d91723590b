#pragma once
// For the wiki's tests of the real program: its settings on the standalone
// fake, and the request lines the fake printed so far ("GET /pub/weapons 200"
// read as "GET /pub/weapons").
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_service_process.h"

namespace vardant::test {

// Settings with a chat log and database in `folder` and the fake's addresses.
inline void write_wiki_settings(const std::filesystem::path& config, const std::filesystem::path& folder,
                                const std::filesystem::path& db, FakeServiceProcess& fake) {
    std::ofstream(config) << R"({"chat_log_path": ")" << (folder / "chat.log").string()
                          << R"(", "database_path": ")" << db.string() << R"(", "api_base_url": ")"
                          << fake.site_base() << R"(/pub", "vardant_base_url": ")" << fake.site_base()
                          << R"("})";
}

// Every request line printed so far, as "METHOD /path".
inline std::vector<std::string> fake_requests(FakeServiceProcess& fake) {
    std::vector<std::string> lines;
    std::istringstream out(fake.process().stdout_text());
    for (std::string line; std::getline(out, line);) {
        const auto last = line.rfind(' ');
        if (line.find(' ') < last && last != std::string::npos) lines.push_back(line.substr(0, last));
    }
    return lines;
}

// The GET lines among them.
inline std::vector<std::string> requests(FakeServiceProcess& fake) {
    std::vector<std::string> lines;
    for (auto& line : fake_requests(fake)) {
        if (line.rfind("GET ", 0) == 0) lines.push_back(std::move(line));
    }
    return lines;
}

inline size_t count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace vardant::test
