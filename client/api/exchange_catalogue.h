#pragma once
// The exchange catalogue arrives as a tree of categories whose leaves are
// lists of slim exchange items; callers want one flat list.
#include "client/core/json.h"

namespace vardant::api {

// Depth-first in member order: a list appends its elements as they are (a
// list inside a list stays one element), an object walks its members, any
// other value adds nothing. A list at the top is the answer itself. Items are
// moved out of the tree, not copied.
Json flatten_exchange_catalogue(Json tree);

}  // namespace vardant::api
