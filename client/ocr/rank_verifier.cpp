/*
 * Loads the rank table and compares what was read from a row with what the row's points imply. The
 * constructor obtains the records through the shared cache loader, with one function here
 * converting the service's body to cache records and another converting cache records to
 * RankRecord. Lookups then walk the ranks in ascending threshold order, which both converters
 * establish. The lists of names and lower-case names run parallel to the ranks, so one index
 * serves all three. With no ranks loaded, the lookups return nothing and verify reports no
 * mismatch.
 */
#include "client/ocr/rank_verifier.h"

#include "client/core/logger.h"
#include "client/core/numbers.h"
#include "client/core/unicode_text.h"
#include "client/ocr/reference_cache.h"
#include "client/ocr/similarity.h"
#include "client/ocr/text_utils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace vardant::ocr {
namespace {

// "Skill" may be a real; it is cut toward zero to whole points.
std::int64_t whole_points(const Json& value, const std::string& where) {
    // Integers skip the double below, which could not hold values beyond 2^53 exactly.
    if (value.is_number_integer()) return require_int64(value, where);
    if (!value.is_number_float()) throw ReferenceShapeError(where + " is not a number");
    // Truncated before the range test, so the value tested is the one converted: 1500.9 becomes
    // 1500. NaN and infinities fail the finite test, since casting them to an integer is
    // undefined.
    const double v = std::trunc(value.get<double>());
    // 2^63 is exactly representable; everything below it fits.
    if (!std::isfinite(v) || v < -9223372036854775808.0 || v >= 9223372036854775808.0) {
        throw ReferenceShapeError(where + " is outside the 64-bit integer range");
    }
    return static_cast<std::int64_t>(v);
}

// Expects records that already hold an integer "threshold", as the rows built below do.
void sort_by_threshold(Json& records) {
    std::stable_sort(records.begin(), records.end(), [](const Json& a, const Json& b) {
        return a["threshold"].get<std::int64_t>() < b["threshold"].get<std::int64_t>();
    });
}

// A missing "Table" or "Rows" gives an empty list, which the loader treats as no data and does not
// cache. A member of the wrong type throws instead, and one bad row rejects the whole table.
Json ranks_from_service(const Json& body) {
    if (!body.is_object()) throw ReferenceShapeError("The rank table is not an object");
    Json records = Json::array();
    auto table = body.find("Table");
    if (table == body.end()) return records;
    if (!table->is_object()) throw ReferenceShapeError("The rank table's \"Table\" is not an object");
    auto rows = table->find("Rows");
    if (rows == table->end()) return records;
    if (!rows->is_array()) throw ReferenceShapeError("The rank table's \"Rows\" is not an array");
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const Json& row = (*rows)[i];
        const std::string where = "Rank row " + std::to_string(i);
        if (!row.is_object()) throw ReferenceShapeError(where + " is not an object");
        const std::string& name = require_string(require_member(row, "Name", where), where + " \"Name\"");
        const std::int64_t threshold =
            whole_points(require_member(row, "Skill", where), where + " \"Skill\"");
        records.push_back(Json{{"name", name}, {"threshold", threshold}});
    }
    sort_by_threshold(records);
    return records;
}

// Runs on cached and freshly fetched records alike. The loader also calls it once beforehand, just
// to test a cache file, so it must have no side effects.
std::vector<RankRecord> ranks_from_cache(const Json& cached) {
    if (!cached.is_array()) throw ReferenceShapeError("The cached rank list is not an array");
    std::vector<RankRecord> ranks;
    for (std::size_t i = 0; i < cached.size(); ++i) {
        const std::string where = "Cached rank " + std::to_string(i);
        if (!cached[i].is_object()) throw ReferenceShapeError(where + " is not an object");
        RankRecord rank;
        rank.name = require_string(require_member(cached[i], "name", where), where + " \"name\"");
        rank.threshold =
            require_int64(require_member(cached[i], "threshold", where), where + " \"threshold\"");
        ranks.push_back(std::move(rank));
    }
    // Sorted again because the order in a cache file is not checked, while expected_rank and
    // verify depend on it.
    std::stable_sort(ranks.begin(), ranks.end(),
                     [](const RankRecord& a, const RankRecord& b) { return a.threshold < b.threshold; });
    return ranks;
}

}  // namespace

std::string ranks_api_url(const std::string& base) { return base + "/enumerations/Skill%20Ranks"; }

RankVerifier::RankVerifier(ReferenceFetcher fetcher, std::optional<std::filesystem::path> cache_path,
                           std::optional<std::string> base_url, const Clock* clock)
    : cache_path_(cache_path.value_or(reference_data_dir() / "skill_ranks.json")) {
    log::Logger& logger = log::get_logger("RankVerifier");
    auto ranks =
        load_reference_records(ReferenceList{.what = "ranks",
                                             .fetched_noun = "rank thresholds",
                                             .url = ranks_api_url(base_url.value_or(REFERENCE_API_BASE)),
                                             .cache_path = cache_path_,
                                             .logger = &logger,
                                             .from_service = ranks_from_service},
                               ranks_from_cache, fetcher, clock);
    // Leaves all three lists empty, the state that every lookup tests for first.
    if (!ranks) {
        logger.warning("No rank data available — cross-verification disabled");
        return;
    }
    ranks_ = std::move(*ranks);
    for (const auto& rank : ranks_) {
        // Filled in the same order as ranks_; match_rank uses an index into one list to read the
        // other.
        lower_names_.push_back(lower_code_points(rank.name));
        names_.push_back(rank.name);
    }
}

std::optional<std::string> RankVerifier::expected_rank(double points) const {
    if (ranks_.empty()) return std::nullopt;
    std::string name = ranks_.front().name;
    for (const auto& rank : ranks_) {
        // A total equal to a threshold already has that rank. With thresholds 0, 100 and 500, 250
        // points stop at 500 and give the rank that begins at 100. Among equal thresholds the last
        // one wins.
        if (static_cast<double>(rank.threshold) > points) break;
        name = rank.name;
    }
    return name;
}

// Here threshold is the lowest accepted similarity ratio, not a number of points. The name
// returned has the table's spelling, not that of the text read.
std::optional<std::string> RankVerifier::match_rank(const std::string& ocr_text, double threshold) const {
    const std::string_view trimmed = trim_white_space(ocr_text);
    if (ranks_.empty() || trimmed.empty()) return std::nullopt;
    const std::u32string text = lower_code_points(trimmed);
    // An exact match, ignoring case, wins before any similarity is computed and whatever the
    // threshold is.
    for (std::size_t i = 0; i < ranks_.size(); ++i) {
        if (lower_names_[i] == text) return ranks_[i].name;
    }
    // There are ranks, so there is a closest one.
    const ClosestText best = *closest_text(text, lower_names_);
    const std::string& name = ranks_[best.index].name;
    log::Logger& logger = log::get_logger("RankVerifier");
    if (best.ratio >= threshold) {
        logger.debug("Rank OCR '{}' matched to '{}' ({})", ocr_text, name, format_fixed(best.ratio, 2));
        return name;
    }
    logger.debug("Rank OCR '{}' no match (best: '{}' at {})", ocr_text, name, format_fixed(best.ratio, 2));
    return std::nullopt;
}

RankCheck RankVerifier::verify(const std::string& ocr_rank, double ocr_points, double rank_bar_pct) const {
    RankCheck check;
    // The default result says that the rank matches, so a missing table never flags a row.
    if (ranks_.empty()) return check;
    const std::string expected = expected_rank(ocr_points).value_or("?");
    // Only case and outer white space are forgiven; a misread letter counts as a mismatch, so near
    // misses need match_rank first.
    check.rank_matches = lower_utf8(trim_white_space(ocr_rank)) == lower_utf8(expected);
    check.expected_rank = expected;
    double bar = 0.0;
    for (std::size_t i = 0; i < ranks_.size(); ++i) {
        const auto threshold = static_cast<double>(ranks_[i].threshold);
        // No early exit: each rank already reached overwrites bar, and the highest one remains.
        // Below the first threshold bar stays 0.
        if (threshold > ocr_points) continue;
        const auto next =
            static_cast<double>(i + 1 < ranks_.size() ? ranks_[i + 1].threshold : ranks_[i].threshold);
        // With thresholds 100 and 500, 250 points give 150 / 400, or 37.5 percent. The last rank
        // has no successor, so its next equals its own threshold; the test avoids dividing by zero
        // and calls the bar full.
        bar = next > threshold ? (ocr_points - threshold) / (next - threshold) * 100.0 : 100.0;
    }
    check.expected_bar_pct = round_to(bar, 2);
    // Taken from the unrounded bar, so it can differ slightly from the difference to
    // expected_bar_pct.
    check.bar_diff = round_to(std::abs(rank_bar_pct - bar), 2);
    return check;
}

}  // namespace vardant::ocr
