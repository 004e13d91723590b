#pragma once
// One test program holds the cases of a whole test folder; each CTest test
// runs the cases of its own source files. The test passes those files as
//   --test-sources=tests/ui/test_a.cpp,tests/ui/test_b.cpp
// and select_cases_by_source() narrows GoogleTest's filter to the cases
// defined in them (a --gtest_filter or GTEST_FILTER given as well narrows
// further). Without the option every case runs, as in any GoogleTest program.

namespace vardant::test {

// Call after testing::InitGoogleTest/InitGoogleMock. Removes the option from
// argv. False (with the reason on stderr) when the option names no file that
// holds a case the filter lets through: such a test would pass having run
// nothing.
bool select_cases_by_source(int& argc, char** argv);

}  // namespace vardant::test
