/*
 * Keeps its own copy of the old HOME, since setenv may invalidate getenv's pointer, and on
 * destruction restores it or unsets HOME.
 */
#include "tests/support/scoped_home.h"

#include <cstdlib>

namespace vardant::test {

ScopedHome::ScopedHome(std::string_view prefix) : dir_(prefix) {
    if (const char* home = std::getenv("HOME")) previous_ = home;
    setenv("HOME", dir_.path().c_str(), 1);
}

ScopedHome::~ScopedHome() {
    if (previous_) {
        setenv("HOME", previous_->c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

}  // namespace vardant::test
