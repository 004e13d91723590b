#pragma once
// A large planet of our own for the benchmarks and the developer tool: n
// merged records over a 21 x 22-tile map, the same for the same seed.
#include <QImage>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

#include "client/core/json.h"

namespace vardant::test {

struct SyntheticPlanet {
    Json planet;
    // Merged and annotated as the loader hands them over.
    std::shared_ptr<const Json> locations;
};

// 5 % polygons of up to 200 vertices, 25 % circles, 2.5 % rectangles, the
// rest points (a third of them teleporters); half the areas are mob areas
// with maturities.
SyntheticPlanet make_synthetic_planet(uint32_t seed, int n);
// The picture of the synthetic planet, `size` pixels square.
QImage synthetic_planet_picture(int size);

}  // namespace vardant::test
