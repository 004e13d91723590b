/*
 * Turns a list of source files into a GoogleTest filter. The option is taken out of argv, every
 * registered case is checked against both the files and the filter already in force, and the full
 * names that pass are joined into a new filter. This has to happen after GoogleTest has parsed its
 * own flags and before the tests run. The existing filter is evaluated here by a small glob
 * matcher because the new one replaces it.
 */
#include "tests/support/main/source_selection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vardant::test {
namespace {

constexpr std::string_view kOption = "--test-sources=";

// On a mismatch the last star takes one more character and matching resumes behind it. For "abcbd"
// against "a*bd", the star first stands for nothing and 'c' fails against 'd'; it then grows to
// "b" and to "bc", after which "bd" matches.
bool glob_matches(std::string_view name, std::string_view pattern) {
    // Iterative '*' backtracking: one remembered star is enough.
    std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool matches_any(std::string_view name, std::string_view patterns) {
    while (true) {
        const std::size_t colon = patterns.find(':');
        // For the last pattern `colon` is npos, and substr then takes all that is left.
        if (glob_matches(name, patterns.substr(0, colon))) return true;
        if (colon == std::string_view::npos) return false;
        patterns.remove_prefix(colon + 1);
    }
}

std::vector<std::string> split_commas(std::string_view list) {
    std::vector<std::string> parts;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        // Empty parts are dropped, so "a.cpp,,b.cpp" gives two. An empty source must not get
        // through.
        if (comma != 0) parts.emplace_back(list.substr(0, comma));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return parts;
}

bool defined_in(const char* file, const std::vector<std::string>& sources) {
    if (file == nullptr) return false;
    const std::string_view path(file);
    for (const std::string& source : sources) {
        if (path == source) return true;
        // The compiler may have recorded a longer path than the option gives, so a match at the
        // end is enough if it starts at a folder boundary: "/src/ui/test_a.cpp" matches
        // "ui/test_a.cpp", but "ui/my_test_a.cpp" does not match "test_a.cpp".
        if (path.size() > source.size() && path.ends_with(source) &&
            path[path.size() - source.size() - 1] == '/')
            return true;
    }
    return false;
}

// GoogleTest's filter rule: ':'-separated patterns with '*' and '?', an
// optional '-' before the excluded ones.
bool matches_filter(const char* name, const char* filter) {
    const std::string_view all(filter);
    // The first dash divides the filter: "A.*-A.Slow" takes A's cases except A.Slow. With
    // "-A.Slow" the positive part is empty and stands for "*".
    const std::size_t dash = all.find('-');
    const std::string_view positive = all.substr(0, dash);
    const std::string_view negative =
        dash == std::string_view::npos ? std::string_view() : all.substr(dash + 1);
    if (!matches_any(name, positive.empty() ? "*" : positive)) return false;
    return negative.empty() || !matches_any(name, negative);
}

// The option's value, removed from argv; empty when absent.
std::string take_option(int& argc, char** argv) {
    std::string value;
    // Starts at 1 to keep the program name. Remaining arguments move down over the removed option,
    // and if it is given twice the last value wins.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.starts_with(kOption))
            value = std::string(arg.substr(kOption.size()));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // Restores the null that ends argv; `kept` never exceeds the old argc, so the slot exists.
    argv[argc] = nullptr;
    return value;
}

}  // namespace

bool select_cases_by_source(int& argc, char** argv) {
    const std::string option = take_option(argc, argv);
    if (option.empty()) return true;
    const std::vector<std::string> sources = split_commas(option);
    const std::string filter = GTEST_FLAG_GET(filter);
    std::string chosen;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            const std::string name = std::string(info.test_suite_name()) + "." + info.name();
            if (!defined_in(info.file(), sources) || !matches_filter(name.c_str(), filter.c_str())) continue;
            if (!chosen.empty()) chosen += ':';
            chosen += name;
        }
    }
    if (chosen.empty()) {
        std::fprintf(stderr, "no test case of %s passes the filter \"%s\"\n", option.c_str(), filter.c_str());
        return false;
    }
    // The filter now lists full names only. Exclusions from the old filter are not lost, as the
    // cases they hit were never added.
    GTEST_FLAG_SET(filter, chosen);
    return true;
}

}  // namespace vardant::test
