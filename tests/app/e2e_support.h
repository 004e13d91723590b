#pragma once
// Running the real program in a fresh folder that is also its home folder,
// from a package folder inside it.
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace vardant::test {

inline ProcessOptions vardant_in(const TempDir& folder, std::vector<std::string> args) {
    return ProcessOptions{private_package(folder / "package"),
                          std::move(args),
                          {{"HOME", folder.path().string()}},
                          folder.path()};
}

inline const char* const RUNNING = "[Vardant.App] Running headless... Press Ctrl+C to stop.";

}  // namespace vardant::test
