#pragma once
// Points HOME at a fresh temporary folder for the lifetime of the object, so
// no test reads or writes the real user's files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace vardant::test {

class ScopedHome {
public:
    // `prefix` starts the folder's name, as TempDir's does.
    explicit ScopedHome(std::string_view prefix = "vardant-test");
    ~ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::optional<std::string> previous_;
};

}  // namespace vardant::test
