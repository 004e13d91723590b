#pragma once
// The Skills end-to-end set-up: the fake service's reference data and a
// package folder of the program with a rendered scene's assets.
#include <filesystem>

#include "tests/support/fixture_paths.h"
#include "tests/ui/windowed_program.h"

namespace vardant::test {

// The page and the screen reader know the same 40 skills: the reader's
// reference skills and ranks, with three professions over them.
inline fs::path service_fixtures(const fs::path& folder) {
    fs::create_directories(folder / "pub");
    for (const char* name : {"skills.json", "skill_ranks.json"}) {
        fs::copy_file(fixture_path("ocr/service/pub") / name, folder / "pub" / name);
    }
    fs::copy_file(fixture_path("skills/e2e/pub/professions.json"), folder / "pub" / "professions.json");
    return folder;
}

// A package folder of its own (private_package): the program keeps its data
// cache beside itself, and a cache of an earlier run would answer instead of
// the service. A rendered scene's `assets` and `data` come first when given,
// the build's assets fill in the rest.
inline fs::path make_package(const fs::path& package, const fs::path& scene = {}) {
    fs::create_directories(package);
    if (!scene.empty()) {
        fs::copy(scene / "assets", package / "assets", fs::copy_options::recursive);
        fs::copy(scene / "data", package / "data", fs::copy_options::recursive);
    }
    return private_package(package);
}

}  // namespace vardant::test
