#include "tests/support/fixture_paths.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vardant::test {
namespace {

std::filesystem::path env_or(const char* name, const char* built) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : built;
}

}  // namespace

std::filesystem::path fixtures_dir() { return env_or("VARDANT_FIXTURES", VARDANT_DEFAULT_FIXTURES); }

std::filesystem::path fixture_path(const std::filesystem::path& relative) {
    return fixtures_dir() / relative;
}

std::filesystem::path vardant_binary() { return env_or("VARDANT_BINARY", VARDANT_DEFAULT_BINARY); }

std::filesystem::path fake_service_binary() {
    return env_or("VARDANT_FAKE_SERVICE", VARDANT_DEFAULT_FAKE_SERVICE);
}

std::filesystem::path env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        throw std::runtime_error(std::string(name) + " is not set; run the test through CTest");
    return value;
}

}  // namespace vardant::test
