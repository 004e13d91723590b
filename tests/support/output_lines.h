#pragma once
// Checks on the text a process printed, line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardant::test {

// The lines of `text`, without their line ends.
std::vector<std::string> split_lines(const std::string& text);

// Each wanted line appears as a whole line, after the one before it.
::testing::AssertionResult lines_in_order(const std::string& text, const std::vector<std::string>& wanted);

}  // namespace vardant::test
