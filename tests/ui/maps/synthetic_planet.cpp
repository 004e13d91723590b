/*
 * Builds a planet record and its locations from one seeded generator, in the JSON form the map
 * widgets read. Each record gets an id, a name and coordinates, then one draw decides between
 * polygon, circle, rectangle and point. The finished array is annotated while it can still be
 * changed and is then frozen behind a shared pointer to const. Since all draws share the
 * generator, adding, removing or moving one changes everything generated after it.
 */
#include "tests/ui/maps/synthetic_planet.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <random>
#include <string>

#include "client/ui/widgets/mob_areas.h"
#include "tests/ui/maps/planet_pictures.h"

namespace vardant::test {

namespace {

// Game units per tile side: 21 tiles make the map 172032 units wide, 22 make it 180224 high.
constexpr double kTile = 8192;
constexpr int kWidthTiles = 21;
constexpr int kHeightTiles = 22;

constexpr std::array<const char*, 12> kSyllables{"cal", "ypso", "port",  "atl",  "antis", "camp",
                                                 "ica", "rus",  "atrox", "twin", "peak",  "fort"};
constexpr std::array<const char*, 6> kAreaTypes{"MobArea",  "LandArea",  "PvpArea",
                                                "ZoneArea", "EventArea", "PvpLootArea"};

}  // namespace

SyntheticPlanet make_synthetic_planet(uint32_t seed, int n) {
    std::mt19937 random(seed);
    const auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    // Both ends of the distribution are included, hence count - 1; count must be at least 1.
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const auto name = [&] {
        std::string text = kSyllables[pick(kSyllables.size())];
        text += kSyllables[pick(kSyllables.size())];
        // Works on lower-case ASCII only, so the syllables must start with such a letter: "cal"
        // and "ypso" give "Calypso".
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
        if (pick(2) == 0) text += std::string(" ") + kSyllables[pick(kSyllables.size())];
        return text;
    };
    const double width = kWidthTiles * kTile;
    const double height = kHeightTiles * kTile;

    Json locations = Json::array();
    for (int i = 0; i < n; ++i) {
        const double x = uniform(0, width);
        const double y = uniform(0, height);
        Json record = {{"Id", 100000 + i}, {"Name", name()}};
        Json properties = {
            {"Coordinates", {{"Longitude", x}, {"Latitude", y}, {"Altitude", uniform(0, 500)}}}};
        // One draw against rising limits sets the shares: below 0.05 a polygon, below 0.30 a
        // circle, below 0.325 a rectangle, else a point.
        const double kind = uniform(0, 1);
        if (kind < 0.325) {
            const char* type = kAreaTypes[pick(kAreaTypes.size())];
            properties["Type"] = type;
            if (kind < 0.05) {
                properties["Shape"] = "Polygon";
                Json vertices = Json::array();
                // pick(198) gives 0 to 197, so a polygon has 3 to 200 vertices.
                const int count = 3 + pick(198);
                const double radius = uniform(200, 3000);
                for (int v = 0; v < count; ++v) {
                    const double angle = 2 * M_PI * v / count;
                    // Angles rise evenly and only the distance varies, from 0.6 to 1.0 of the
                    // radius, so the outline is ragged but never crosses itself.
                    const double reach = radius * uniform(0.6, 1.0);
                    // Vertices are one flat list of alternating x and y, not pairs.
                    vertices.push_back(x + reach * std::cos(angle));
                    vertices.push_back(y + reach * std::sin(angle));
                }
                properties["Data"] = {{"vertices", vertices}};
            } else if (kind < 0.30) {
                properties["Shape"] = "Circle";
                properties["Data"] = {{"x", x}, {"y", y}, {"radius", uniform(100, 2000)}};
            } else {
                properties["Shape"] = "Rectangle";
                properties["Data"] = {
                    {"x", x}, {"y", y}, {"width", uniform(200, 4000)}, {"height", uniform(200, 4000)}};
            }
            if (std::string(type) == "MobArea") {
                Json maturities = Json::array();
                const int count = 1 + pick(5);
                for (int m = 0; m < count; ++m) {
                    // Only the fifth maturity is a boss, so an area has one only when count comes
                    // out as 5.
                    maturities.push_back(
                        {{"Maturity",
                          {{"Name", "M" + std::to_string(m)},
                           {"Mob", {{"Name", record["Name"]}}},
                           {"Properties",
                            {{"Level", 1 + pick(100)}, {"Health", 100 * (m + 1)}, {"Boss", m == 4}}}}}});
                }
                record["Maturities"] = maturities;
            }
        } else {
            properties["Type"] = pick(3) == 0 ? "Teleporter" : "Outpost";
        }
        record["Properties"] = properties;
        locations.push_back(std::move(record));
    }
    // Has to run before the array moves into the pointer to const below.
    ui::precompute_mob_area_data(locations);
    SyntheticPlanet planet;
    planet.planet = {
        {"Id", 1},
        {"Name", "Synthetica"},
        {"Properties", {{"Map", {{"X", 0}, {"Y", 0}, {"Width", kWidthTiles}, {"Height", kHeightTiles}}}}}};
    planet.locations = std::make_shared<const Json>(std::move(locations));
    return planet;
}

QImage synthetic_planet_picture(int size) {
    return paint_planet(QSize(size, size), QColor(0x2a, 0x4d, 0x69));
}

}  // namespace vardant::test
