#pragma once
// The wiki fixtures' records of one page type, as its leaf table gets them:
// the list file of the page type's endpoint, the locations' planet map made
// one list, and the maturity rows derived from the mobs.
#include <string>

#include "client/core/json.h"

namespace vardant::test {

Json wiki_fixture_records(const std::string& page_type);

}  // namespace vardant::test
