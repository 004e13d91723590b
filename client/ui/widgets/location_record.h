#pragma once
// Reading the fields of a map location record (a record of the public data
// API, merged per planet). Missing or mistyped fields never throw: they read
// as absent, so one odd record cannot stop a planet from loading or drawing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/core/json.h"

namespace vardant::ui {

// The record's `Id` when it is an integer; any other `Id` is no id, so such a
// record is drawn but never hovered, selected or found by id.
std::optional<int64_t> location_id(const Json& record);
// `Properties.Type`, or "" when absent or not text.
std::string location_type(const Json& record);

}  // namespace vardant::ui
