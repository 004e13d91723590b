#pragma once
// Where the screen-reading tests find their inputs (set by CTest).
#include <filesystem>
#include <string>

#include "tests/support/fixture_paths.h"

namespace vardant::test {

inline std::filesystem::path ocr_fixture(const std::string& name) { return fixture_path("ocr") / name; }
inline std::filesystem::path ocr_pack(const std::string& name) {
    return env_path("VARDANT_OCR_PACKS") / name;
}
inline std::filesystem::path ocr_tool() { return env_path("VARDANT_OCR_TOOL"); }

}  // namespace vardant::test
