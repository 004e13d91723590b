#pragma once
// The table of rank names and the skill points at which each begins: checks a
// row's rank against its points and names the rank for a text read.
#include "client/ocr/reference_fetch.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardant {
class Clock;
}

namespace vardant::ocr {

struct RankRecord {
    std::string name;
    std::int64_t threshold = 0;  // the points at which the rank begins
    friend bool operator==(const RankRecord&, const RankRecord&) = default;
};

struct RankCheck {
    bool rank_matches = true;
    std::string expected_rank = "?";
    double expected_bar_pct = 0.0;
    double bar_diff = 0.0;
};

// The address of the rank table under a base address ("%20" stays literal).
std::string ranks_api_url(const std::string& base = REFERENCE_API_BASE);

class RankVerifier {
public:
    // Loads "skill_ranks.json" in the data folder, refreshed from the service
    // when older than a day; empty (with a warning) when neither source has
    // data. Throws ReferenceShapeError when the fetched body has another shape.
    explicit RankVerifier(ReferenceFetcher fetcher, std::optional<std::filesystem::path> cache_path = {},
                          std::optional<std::string> base_url = {}, const Clock* clock = nullptr);

    // The rank of a point total; below the first threshold the first rank.
    std::optional<std::string> expected_rank(double points) const;
    std::optional<std::string> match_rank(const std::string& ocr_text, double threshold = 0.75) const;
    RankCheck verify(const std::string& ocr_rank, double ocr_points, double rank_bar_pct) const;

    // Ascending by threshold; equal thresholds keep the service's order.
    const std::vector<RankRecord>& ranks() const { return ranks_; }
    const std::vector<std::string>& rank_names() const { return names_; }
    const std::filesystem::path& cache_path() const { return cache_path_; }

private:
    std::filesystem::path cache_path_;
    std::vector<RankRecord> ranks_;
    std::vector<std::u32string> lower_names_;
    std::vector<std::string> names_;
};

}  // namespace vardant::ocr
