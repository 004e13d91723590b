#pragma once
// The writer's number and text rules as a table, shared by the writer's own
// test and the locale test (a decimal comma must never change them).
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/core/json.h"

namespace vardant::test {

struct JsonWriterCase {
    const char* name;
    Json input;
    std::string expected;
};

inline std::vector<JsonWriterCase> json_writer_cases() {
    return {
        {"one", 1.0, "1.0"},
        {"fraction", 0.85, "0.85"},
        {"hundred_thousand", 100000.0, "100000.0"},
        {"small_exponent", 1e-05, "1e-05"},
        {"smallest_positional", 0.0001, "0.0001"},
        {"large_exponent", 1e16, "1e+16"},
        {"largest_positional", 1e15, "1000000000000000.0"},
        {"negative_zero", -0.0, "-0.0"},
        {"subnormal", 5e-324, "5e-324"},
        {"shortest_round_trip", 0.1 + 0.2, "0.30000000000000004"},
        {"text", "\xc3\xa9\xf0\x9f\x98\x80\x7f\x01\n\"/", R"("\u00e9\ud83d\ude00\u007f\u0001\n\"/")"},
    };
}

}  // namespace vardant::test
