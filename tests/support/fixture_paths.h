#pragma once
// Where tests, benchmarks and tools find what the source and build trees hold
// for them. CTest names each in an environment variable, which wins; a
// program started by hand (a benchmark, the developer tool, a test under a
// debugger) falls back to the trees it was built from.
#include <filesystem>
#include <string>

namespace vardant::test {

// tests/fixtures (VARDANT_FIXTURES).
std::filesystem::path fixtures_dir();
// A file or folder below fixtures_dir(), e.g. fixture_path("ocr/refdata").
std::filesystem::path fixture_path(const std::filesystem::path& relative);

// build/vardant (VARDANT_BINARY).
std::filesystem::path vardant_binary();
// A package folder of the caller's own at `folder` (made when missing), for a
// run of the real program: it keeps its data cache, markup stores, reference
// caches and debug output beside itself, so runs of build/vardant would share
// them, and one run's cached lists would answer for another's fake service.
// The folder gets vardant_binary() as `name` and its assets as hard links
// where the file system allows (the program only reads them), copies
// elsewhere, with copies of VERSION, data/changelog.json and vardant-js-host
// beside them; files already in the folder stay. Returns the program's path in
// the folder.
std::filesystem::path private_package(const std::filesystem::path& folder,
                                      const std::string& name = "vardant");
// The fake web service as a program (VARDANT_FAKE_SERVICE).
std::filesystem::path fake_service_binary();

// A path only CTest knows (e.g. VARDANT_OCR_PACKS, made for one test
// folder); throws std::runtime_error when the variable is unset or empty.
std::filesystem::path env_path(const char* name);

}  // namespace vardant::test
