#pragma once
// A folder for one run of the real program on a chat log: its settings file
// "c.json" names "chat.log" and "db.sqlite" in the folder, which is also the
// program's home and working folder and holds its package folder.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/database/sqlite_observer.h"
#include "tests/support/output_lines.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

class ChatRunFolder {
public:
    // With `log_path`, the settings name that log instead of the folder's own.
    explicit ChatRunFolder(std::filesystem::path log_path = {});

    const std::filesystem::path& path() const { return dir_.path(); }
    const std::filesystem::path& log() const { return log_; }
    std::filesystem::path database() const { return dir_ / "db.sqlite"; }

    // `vardant <args...> --config c.json` in this folder.
    ProcessOptions run(std::vector<std::string> args) const;
    // A second connection to the program's database (open it once the file exists).
    SqliteObserver& observer();

private:
    TempDir dir_;
    std::filesystem::path log_;
    std::unique_ptr<SqliteObserver> observer_;
};

}  // namespace vardant::test
