#pragma once
// How the Database& forms of the hunt store run their DatabaseUnit& forms.
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include "client/core/database/database.h"

#include "client/core/json.h"

namespace vardant::hunt::detail {

template <class Body>
auto write_unit(Database& db, Body&& body) {
    return db.run(CommitRule::automatic, std::forward<Body>(body));
}

template <class Body>
auto read_unit(Database& db, Body&& body) {
    return db.run(CommitRule::none, std::forward<Body>(body));
}

inline std::optional<Json> first_row(std::vector<Json> rows) {
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

}  // namespace vardant::hunt::detail
