#pragma once
// A seeded tab-separated inventory export, as the account site copies it:
// `rows` lines over the names of `slims`, with chains of containers up to five
// levels deep in planet storage, carried items, and a twentieth of names the
// catalogue does not know.
#include "client/core/json.h"

#include <cstdint>
#include <string>

namespace vardant::test {

std::string generate_export_tsv(int rows, const Json& slims, uint32_t seed = 1);

}  // namespace vardant::test
