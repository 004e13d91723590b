#pragma once
// What the screen reader reports: plain value records published on the bus
// and read-only to every receiver, and the screen reader's events.
#include "client/core/chat_time.h"
#include "client/core/constants.h"
#include "client/core/event.h"
#include "client/core/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardant::ocr {

// Read and published like any other skill, but counted nowhere in a scan result.
inline constexpr std::array<std::string_view, 2> EXCLUDED_SKILL_NAMES = {"Promoter Rating", "Reputation"};
bool is_excluded_skill(std::string_view name);

// One skill row as read from the game.
struct SkillReading {
    std::string skill_name;
    std::string rank;  // "Unknown" when none was read
    double current_points = 0.0;
    double progress_percent = 0.0;
    double rank_bar_percent = 0.0;
    std::string category = "manual";
    LocalDateTime scan_timestamp;
    // Set by enrich_skill_reading.
    double estimated_points = 0.0;
    std::int64_t rank_threshold = 0;
    bool is_mismatch = false;

    Json to_json() const;
};

// One scan from its start to its stop.
struct SkillScanResult {
    std::vector<SkillReading> skills;
    std::vector<std::string> missing_skills;
    std::optional<LocalDateTime> scan_start;
    std::optional<LocalDateTime> scan_end;
    int total_expected = 0;
    int total_found = 0;

    Json to_json() const;
};

// The state after each accepted page.
struct ScanProgress {
    int total_skills_expected = 0;
    int skills_found = 0;
    std::string current_category = "manual";
    int current_page = 0;
    int total_pages = 0;
    std::vector<std::string> missing_names;

    Json to_json() const;
};

// Below this many unread skills, a progress record names them.
inline constexpr std::size_t MISSING_NAMES_LIMIT = 10;

// The counts of a finished scan: excluded names count nowhere, and a skill
// read on several pages counts once.
SkillScanResult build_scan_result(std::vector<SkillReading> readings,
                                  const std::vector<std::string>& reference_names,
                                  std::optional<LocalDateTime> scan_start,
                                  std::optional<LocalDateTime> scan_end);
// The progress after a page: excluded names count here.
ScanProgress build_scan_progress(const std::vector<SkillReading>& readings,
                                 const std::vector<std::string>& reference_names, int current_page);

inline constexpr Event<SkillReading> skill_scanned_event{EVENT_SKILL_SCANNED};
inline constexpr Event<ScanProgress> ocr_progress_event{EVENT_OCR_PROGRESS};
inline constexpr Event<SkillScanResult> ocr_complete_event{EVENT_OCR_COMPLETE};
inline constexpr Event<void> ocr_page_changed_event{EVENT_OCR_PAGE_CHANGED};
inline constexpr Event<void> ocr_overlays_hide_event{EVENT_OCR_OVERLAYS_HIDE};
inline constexpr Event<void> ocr_overlays_show_event{EVENT_OCR_OVERLAYS_SHOW};
// Asks a running scan to stop.
inline constexpr Event<void> ocr_cancel_event{EVENT_OCR_CANCEL};
// The regions of the scan layout and the reading of one row, for the
// debug overlays and tools (the JSON forms of debug_maps.h).
inline constexpr Event<Json> debug_regions_event{EVENT_DEBUG_REGIONS};
inline constexpr Event<Json> debug_row_event{EVENT_DEBUG_ROW};
// New region overrides (a JSON object, as roi_overrides_from_json reads it).
inline constexpr Event<Json> roi_config_changed_event{EVENT_ROI_CONFIG_CHANGED};

}  // namespace vardant::ocr
