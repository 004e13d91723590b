#pragma once
// The fixed limits of the upload of globals and trade messages.
#include <chrono>
#include <cstddef>
#include <string_view>

namespace vardant::ingestion {

// Items per upload request.
inline constexpr size_t MAX_BATCH_SIZE = 500;
// Seconds between a flush request and the flush, so that the globals of one
// moment travel in one request.
inline constexpr int REALTIME_FLUSH_DELAY = 5;
// Characters. A longer player or target drops the global; a longer location is cut.
inline constexpr size_t MAX_PLAYER_LENGTH = 200;
inline constexpr size_t MAX_TARGET_LENGTH = 300;
inline constexpr size_t MAX_LOCATION_LENGTH = 200;
// Identical globals within this window are numbered 1, 2, 3 ...
inline constexpr std::chrono::seconds OCCURRENCE_WINDOW{5 * 60};
// ... and never beyond this.
inline constexpr int MAX_OCCURRENCE = 3;
// Older trade messages are not uploaded.
inline constexpr std::chrono::seconds MAX_TRADE_AGE{24 * 60 * 60};

// Searched anywhere, ignoring letter case.
inline constexpr std::string_view TRADE_KEYWORDS_RE =
    R"(\b(wts|wtb|wtt|sell|selling|buy|buying|trade|trading|price|pc|offer|obo|lf|looking\s+for)\b)";
// Square brackets around at least two characters that are no brackets.
inline constexpr std::string_view ITEM_LINK_RE = R"(\[[^\[\]]{2,}\])";

}  // namespace vardant::ingestion
