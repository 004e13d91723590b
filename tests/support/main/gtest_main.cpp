// The main of the test programs without widgets: GoogleMock's, plus the
// choice of the cases of one CTest test (source_selection.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/main/source_selection.h"

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    if (!vardant::test::select_cases_by_source(argc, argv)) return 1;
    return RUN_ALL_TESTS();
}
