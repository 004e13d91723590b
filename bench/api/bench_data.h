#pragma once
// Generated reference data of realistic shape for the benchmarks.
#include <cstddef>

#include "client/core/json.h"

namespace vardant::bench {

// A category list of about `bytes` bytes of JSON text (records with Id,
// Name, Type and Properties, some names non-ASCII).
Json category_list(size_t bytes);

// An exchange catalogue of `items` slim items in nested categories.
Json exchange_tree(size_t items);

}  // namespace vardant::bench
