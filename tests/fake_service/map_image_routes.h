#pragma once
// Planet map pictures, open to anyone, at the site's root:
//   GET /{slug}.jpg     fixture "maps/{slug}.jpg" as image/jpeg
// Anything else, a name other than A-Z a-z 0-9 "_" "-" before ".jpg", and a
// missing file, is 404.
#include "tests/fake_service/fake_service.h"

namespace vardant::fake {

void add_map_image_routes(FakeService& service);

}  // namespace vardant::fake
