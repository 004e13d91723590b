/*
 * Sets up the folder for runs of the real program and builds the command that points it at the
 * folder's settings file. The constructor writes the settings, so they exist before a run starts.
 */
#include "tests/chat_parser/e2e_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "client/core/json.h"
#include "tests/support/fixture_paths.h"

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
    return ProcessOptions{
        private_package(dir_ / "package"), std::move(args), {{"HOME", dir_.path().string()}}, dir_.path()};
}

SqliteObserver& ChatRunFolder::observer() {
    // Opened on first use, then kept, so later calls share one connection.
    if (!observer_) observer_ = std::make_unique<SqliteObserver>(database());
    return *observer_;
}

}  // namespace vardant::test
