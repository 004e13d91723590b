#pragma once
// Runs the screenshot tool on the skills fixtures for the named shots into
// VARDANT_SHOTS_DIR (emptied first) and reads a written shot back.
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"

namespace vardant::test {

inline ProcessResult run_skill_shots(const std::vector<const char*>& names) {
    const std::filesystem::path out = env_path("VARDANT_SHOTS_DIR");
    std::filesystem::remove_all(out);
    std::string only;
    for (const char* name : names) only += (only.empty() ? "" : ",") + std::string(name);
    return run_process({env_path("VARDANT_SCREENSHOTS"),
                        {out.string(), "--fixtures", fixture_path("skills/service").string(), "--only", only},
                        {},
                        {}},
                       std::chrono::seconds(180));
}

inline QImage skill_shot(const char* name) {
    const std::filesystem::path file = env_path("VARDANT_SHOTS_DIR") / (std::string(name) + ".png");
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
}

}  // namespace vardant::test
