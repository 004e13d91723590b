#include "tests/chat_parser/e2e_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "client/core/json.h"

namespace vardant::test {

ChatRunFolder::ChatRunFolder(std::filesystem::path log_path)
    : log_(log_path.empty() ? dir_ / "chat.log" : std::move(log_path)) {
    Json settings = Json::object();
    settings["chat_log_path"] = log_.string();
    settings["database_path"] = database().string();
    write_file(dir_ / "c.json", settings.dump());
}

ProcessOptions ChatRunFolder::run(std::vector<std::string> args) const {
    args.push_back("--config");
    args.push_back((dir_ / "c.json").string());
    return ProcessOptions{vardant_binary(), std::move(args), {{"HOME", dir_.path().string()}}, dir_.path()};
}

SqliteObserver& ChatRunFolder::observer() {
    if (!observer_) observer_ = std::make_unique<SqliteObserver>(database());
    return *observer_;
}

::testing::AssertionResult lines_in_order(const std::string& text, const std::vector<std::string>& wanted) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    auto from = lines.begin();
    for (const auto& line : wanted) {
        from = std::find(from, lines.end(), line);
        if (from == lines.end()) {
            return ::testing::AssertionFailure() << "missing, or out of order: " << line << "\nin:\n" << text;
        }
        ++from;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vardant::test
