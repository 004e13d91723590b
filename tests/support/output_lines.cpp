/*
 * Splits printed text into whole lines and looks for the wanted ones in a single forward pass, so
 * other lines may stand between them.
 */
#include "tests/support/output_lines.h"

#include <algorithm>
#include <sstream>

namespace vardant::test {

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

::testing::AssertionResult lines_in_order(const std::string& text, const std::vector<std::string>& wanted) {
    const auto lines = split_lines(text);
    auto from = lines.begin();
    for (const auto& line : wanted) {
        from = std::find(from, lines.end(), line);
        if (from == lines.end()) {
            return ::testing::AssertionFailure() << "missing, or out of order: " << line << "\nin:\n" << text;
        }
        // Stepping past the match means a line wanted twice must also appear twice.
        ++from;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vardant::test
