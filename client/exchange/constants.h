#pragma once
// The exchange's fixed rules: how old an order may grow before it is stale,
// expired or terminated, the undercut step, the poll periods and the colour
// of each order state. The order limits are declared only: the service
// enforces them, nothing here does.
#include <array>
#include <string_view>
#include <utility>

#include "client/core/inventory_utils.h"

namespace vardant::exchange::constants {

inline constexpr int STALE_DAYS = 3;
inline constexpr int EXPIRED_DAYS = 7;
inline constexpr int TERMINATED_DAYS = 30;

inline constexpr int MAX_SELL_ORDERS = 1000;
inline constexpr int MAX_BUY_ORDERS = 1000;
inline constexpr int MAX_ORDERS_PER_ITEM = 5;

inline constexpr double UNDERCUT_PERCENT = 0.02;
inline constexpr double MIN_UNDERCUT = 0.01;
inline constexpr double DEFAULT_PARTIAL_RATIO = 0.2;

inline constexpr const auto& PLANETS = inventory_utils::PLANETS;

inline constexpr int POLL_ORDERS_MS = 60000;
inline constexpr int POLL_INVENTORY_MS = 120000;
inline constexpr int POLL_TRADE_REQUESTS_MS = 60000;

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> STATUS_COLORS = {{
    {"active", "#4ade80"},
    {"stale", "#fbbf24"},
    {"expired", "#ef4444"},
    {"terminated", "#666666"},
    {"closed", "#666666"},
}};

// The colour of an order state; "" for a state not in STATUS_COLORS.
constexpr std::string_view status_color(std::string_view state) {
    for (const auto& [name, color] : STATUS_COLORS) {
        if (name == state) return color;
    }
    return {};
}

}  // namespace vardant::exchange::constants
