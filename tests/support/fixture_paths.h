#pragma once
// Where tests, benchmarks and tools find what the source and build trees hold
// for them. CTest names each in an environment variable, which wins; a
// program started by hand (a benchmark, the developer tool, a test under a
// debugger) falls back to the trees it was built from.
#include <filesystem>

namespace vardant::test {

// tests/fixtures (VARDANT_FIXTURES).
std::filesystem::path fixtures_dir();
// A file or folder below fixtures_dir(), e.g. fixture_path("ocr/refdata").
std::filesystem::path fixture_path(const std::filesystem::path& relative);

// build/vardant (VARDANT_BINARY).
std::filesystem::path vardant_binary();
// The fake web service as a program (VARDANT_FAKE_SERVICE).
std::filesystem::path fake_service_binary();

// A path only CTest knows (e.g. VARDANT_OCR_PACKS, made for one test
// folder); throws std::runtime_error when the variable is unset or empty.
std::filesystem::path env_path(const char* name);

}  // namespace vardant::test
