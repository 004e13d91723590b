/*
 * Reads a rank table out of JSON and places a point value within it. load_rank_thresholds turns
 * either accepted layout into rows through row_of and threshold_of, which throw BadRankRow on the
 * first value they cannot use, and then sorts the rows. rank_and_progress walks that list from the
 * front and stops at the first threshold not yet reached, so it needs the ascending order.
 * progress_bar_value scales the resulting percentage for a widget.
 */
#include "client/skills/skill_ranks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "client/core/numbers.h"

namespace vardant::skills {

namespace {

struct BadRankRow {};

// A JSON integer, a real truncated, or a text read by parse_int.
std::int64_t threshold_of(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        double real = value.get<double>();
        // The limit lies just under the int64 maximum of about 9.22e18, so the cast below stays in
        // range; infinities and NaN are refused as well.
        if (!std::isfinite(real) || std::fabs(real) > 9.0e18) throw BadRankRow{};
        return static_cast<std::int64_t>(std::trunc(real));
    }
    if (value.is_string()) {
        if (auto whole = parse_int(value.get_ref<const std::string&>())) return *whole;
    }
    throw BadRankRow{};
}

RankThreshold row_of(const Json& row, const char* name_key, const char* threshold_key,
                     bool threshold_optional) {
    if (!row.is_object()) throw BadRankRow{};
    auto name = row.find(name_key);
    if (name == row.end() || !name->is_string()) throw BadRankRow{};
    auto threshold = row.find(threshold_key);
    if (threshold == row.end()) {
        if (!threshold_optional) throw BadRankRow{};
        return RankThreshold{name->get<std::string>(), 0};
    }
    return RankThreshold{name->get<std::string>(), threshold_of(*threshold)};
}

}  // namespace

std::vector<RankThreshold> load_rank_thresholds(const Json& ranks) {
    std::vector<RankThreshold> rows;
    try {
        if (ranks.is_object()) {
            const Json* list = nullptr;
            auto table = ranks.find("Table");
            if (table != ranks.end() && table->is_object()) {
                auto found = table->find("Rows");
                // `list` stays null when "Table" is absent or null or has no "Rows"; the result is
                // then empty without an exception.
                if (found != table->end()) list = &*found;
            } else if (table != ranks.end() && !table->is_null()) {
                throw BadRankRow{};
            }
            if (list && !list->is_null()) {
                if (!list->is_array()) throw BadRankRow{};
                for (const Json& row : *list) rows.push_back(row_of(row, "Name", "Skill", false));
            }
        } else if (ranks.is_array()) {
            for (const Json& row : ranks) rows.push_back(row_of(row, "name", "threshold", true));
        }
    } catch (const BadRankRow&) {
        // Rows read before the bad one are dropped too, so a caller gets a full table or an empty
        // one.
        return {};
    } catch (const std::exception&) {
        return {};
    }
    std::stable_sort(rows.begin(), rows.end(), [](const RankThreshold& a, const RankThreshold& b) {
        return a.threshold < b.threshold;
    });
    return rows;
}

RankProgress rank_and_progress(double points, const std::vector<RankThreshold>& thresholds) {
    // Written as a negation so that NaN also ends here, along with zero and negative points.
    if (thresholds.empty() || !(points > 0)) return RankProgress{NO_RANK, 0.0};
    std::string rank = thresholds.front().name;
    double current = 0.0;
    // Points below the first threshold still get the first rank's name, with progress measured
    // from 0: 50 points against a first threshold of 200 give 25 %.
    double next = static_cast<double>(thresholds.front().threshold);
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        if (points < static_cast<double>(thresholds[i].threshold)) break;
        rank = thresholds[i].name;
        current = static_cast<double>(thresholds[i].threshold);
        next = static_cast<double>(i + 1 < thresholds.size() ? thresholds[i + 1].threshold
                                                             : thresholds[i].threshold);
    }
    // With thresholds 100 and 300, 150 points give (150 - 100) / 200 = 25 %. On the last row
    // `next` equals `current`, and the test avoids a division by zero.
    double progress = next > current ? (points - current) / (next - current) * 100.0 : 100.0;
    return RankProgress{std::move(rank), std::min(progress, 100.0)};
}

double whole_part(double value) { return std::trunc(round_to(value, 6)); }

int progress_bar_value(double progress_percent) {
    return static_cast<int>(std::clamp(whole_part(progress_percent * 10.0), 0.0, 1000.0));
}

}  // namespace vardant::skills
