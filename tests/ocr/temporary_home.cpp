// Linked into every screen-reading test: the whole run, child processes
// included, sees HOME in a temporary folder of its own.
#include "tests/support/scoped_home.h"

#include <gtest/gtest.h>

#include <optional>

namespace vardant::test {
namespace {

class TemporaryHome : public ::testing::Environment {
public:
    void SetUp() override { home_.emplace(); }
    void TearDown() override { home_.reset(); }

private:
    std::optional<ScopedHome> home_;
};

[[maybe_unused]] const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new TemporaryHome);

}  // namespace
}  // namespace vardant::test
