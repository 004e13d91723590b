#pragma once
// Where the screen-reading tests find their inputs (set by CTest).
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vardant::test {

inline std::filesystem::path env_path(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        throw std::runtime_error(std::string(name) + " is not set; run the test through CTest");
    return value;
}

inline std::filesystem::path ocr_fixture(const std::string& name) {
    return env_path("VARDANT_FIXTURES") / "ocr" / name;
}
inline std::filesystem::path ocr_pack(const std::string& name) {
    return env_path("VARDANT_OCR_PACKS") / name;
}
inline std::filesystem::path ocr_tool() { return env_path("VARDANT_OCR_TOOL"); }

}  // namespace vardant::test
