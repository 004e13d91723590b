/*
 * Answers public data requests from fixtures and keeps no changes between them.
 * add_public_data_routes registers everything. The plain lists come from the names in
 * public_data_categories, which search walks as well, so one list steers both. Fixtures keyed by
 * planet go through planet_records, and those keyed by some other value through fixture_member.
 * The handlers hold a reference to the service, which must therefore outlive its routes.
 */
#include "tests/fake_service/public_data_routes.h"

#include "tests/fake_service/route_helpers.h"

namespace vardant::fake {

namespace {

// The limit counts hits from categories, locations and extras together. It is tested before a
// record is looked at, so the list can reach 50 but not pass it.
constexpr size_t kMaxSearchHits = 50;

// Each planet's records of a fixture that maps planet names to lists.
Reply planet_records(const FakeService& service, const std::string& fixture,
                     const std::optional<std::string>& planet) {
    // A missing fixture becomes an empty object, so the lookup and the loop below both end in an
    // empty list and not in an error.
    const Json by_planet = fixture_or(service, fixture, Json::object());
    if (planet) {
        const auto it = by_planet.find(*planet);
        return Reply::json(it == by_planet.end() ? Json::array() : *it);
    }
    Json all = Json::array();
    // Without a planet the lists are joined in the fixture's order and the planets' names are
    // dropped: {"A": [1, 2], "B": [3]} answers [1, 2, 3].
    for (const auto& [name, records] : by_planet.items()) {
        for (const auto& record : records) all.push_back(record);
    }
    return Reply::json(all);
}

// The members of a record that the service's hits carry: the name and type,
// and the display name and location sub-type when the record has them. A
// mob's own Type is its kind of creature ("Animal"); its hit says "Mob".
Json search_hit(const Json& record, const std::string& name, const std::string& category) {
    // The category stands in only for a record without a Type, so such a record from "weapons"
    // gets the Type "weapons".
    const Json type = category == "mobs" ? Json("Mob") : record.value("Type", Json(category));
    Json hit{{"Id", record.value("Id", Json(nullptr))}, {"Name", name}, {"Type", type}};
    for (const char* key : {"DisplayName", "LocationType"}) {
        if (record.contains(key)) hit[key] = record[key];
    }
    // The inner Type is copied alone. A record without an object under Properties, or without a
    // Type in it, yields a hit with no Properties member.
    const auto properties = record.find("Properties");
    if (properties != record.end() && properties->is_object() && properties->contains("Type")) {
        hit["Properties"] = Json{{"Type", properties->at("Type")}};
    }
    return hit;
}

// Builds the hits in a fixed order: categories as listed, then locations by planet, then the
// extras. Matching is a substring test on the name and hits are not ranked, so early categories
// can use up the whole limit before later ones are read.
Reply search(const FakeService& service, const RouteCall& call) {
    const std::string query = call.query("query").value_or("");
    if (query.empty()) return Reply::error(400, "query must not be empty");
    // An absent flag fails as well, because an empty optional never equals "true".
    if (call.query("fuzzy") != "true") return Reply::error(400, "fuzzy must be true");
    Json hits = Json::array();
    for (const auto& category : public_data_categories()) {
        const Json records = service.fixture("pub/" + category);
        if (!records.is_array()) continue;
        for (const auto& record : records) {
            if (hits.size() >= kMaxSearchHits) return Reply::json(hits);
            const std::string name = record.value("Name", std::string{});
            if (!contains_ignoring_case(name, query)) continue;
            hits.push_back(search_hit(record, name, category));
        }
    }
    // Locations are keyed by planet; a hit's type is the record's, else "Location".
    const Json by_planet = service.fixture("pub/locations");
    if (by_planet.is_object()) {
        for (const auto& [planet, records] : by_planet.items()) {
            if (!records.is_array()) continue;
            for (const auto& record : records) {
                if (hits.size() >= kMaxSearchHits) return Reply::json(hits);
                const std::string name = record.value("Name", std::string{});
                if (contains_ignoring_case(name, query)) hits.push_back(search_hit(record, name, "Location"));
            }
        }
    }
    // Users and societies a fixture folder adds to the search ("Type" in each record).
    const Json extra = service.fixture("pub/search_extra");
    if (extra.is_array()) {
        for (const auto& record : extra) {
            if (hits.size() >= kMaxSearchHits) break;
            const std::string name = record.value("Name", std::string{});
            // The last argument shows up in a hit only when the record lacks a Type.
            if (contains_ignoring_case(name, query)) hits.push_back(search_hit(record, name, "search_extra"));
        }
    }
    return Reply::json(hits);
}

}  // namespace

// Each name is used three ways: as the path after "/pub/", as the fixture's name and as the
// category that search passes to search_hit. Adding a name therefore adds a route and widens the
// search, and its position decides where its hits come. Locations, areas and mobspawns stay out
// because they are read as fixtures keyed by planet. The list is built once and handed out by
// reference.
const std::vector<std::string>& public_data_categories() {
    static const std::vector<std::string> categories = {"weapons",
                                                        "weaponamplifiers",
                                                        "weaponvisionattachments",
                                                        "absorbers",
                                                        "mindforceimplants",
                                                        "armorsets",
                                                        "armors",
                                                        "armorplatings",
                                                        "enhancers",
                                                        "clothings",
                                                        "pets",
                                                        "medicaltools",
                                                        "stimulants",
                                                        "effects",
                                                        "skills",
                                                        "refiningrecipes",
                                                        "items",
                                                        "materials",
                                                        "blueprints",
                                                        "vehicles",
                                                        "mobs",
                                                        "professions",
                                                        "vendors",
                                                        "missions",
                                                        "missionchains",
                                                        "planets",
                                                        "finderamplifiers",
                                                        "medicalchips",
                                                        "refiners",
                                                        "scanners",
                                                        "finders",
                                                        "excavators",
                                                        "teleportationchips",
                                                        "effectchips",
                                                        "misctools",
                                                        "capsules",
                                                        "furniture",
                                                        "decorations",
                                                        "storagecontainers",
                                                        "signs",
                                                        "strongboxes"};
    return categories;
}

void add_public_data_routes(FakeService& service) {
    for (const auto& category : public_data_categories()) {
        service.add_route(route("GET", "/pub/" + category, Access::open,
                                answer_fixture(service, "pub/" + category, Json::array())));
    }
    service.add_route(route("GET", "/pub/enumerations/Skill Ranks", Access::open,
                            answer_fixture(service, "pub/skill_ranks", Json::object())));

    auto locations = route("GET", "/pub/locations", Access::open, [&service](const RouteCall& call) {
        return planet_records(service, "pub/locations", call.query("Planet"));
    });
    locations.query = {{"Planet"}};
    service.add_route(locations);
    for (const std::string name : {"areas", "mobspawns"}) {
        // The name is captured by copy, since the handler runs after this loop's string is gone.
        auto definition = route("GET", "/pub/" + name, Access::open, [&service, name](const RouteCall& call) {
            return planet_records(service, "pub/" + name, call.query("Planet"));
        });
        definition.query = {{"Planet", true}};
        service.add_route(definition);
    }

    // Looks one key up in a fixture and answers the fallback with success when the fixture or the
    // key is missing, so unknown mobs or items are not errors. It is copied into the handlers
    // below because this local variable ends with the function.
    auto member_or = [&service](const std::string& fixture, const std::string& key, Json fallback) {
        Json value = fixture_member(service, fixture, key);
        return Reply::json(value.is_null() ? fallback : value);
    };
    auto loots = route("GET", "/pub/mobloots", Access::open, [member_or](const RouteCall& call) {
        return member_or("pub/mobloots", call.query("Mob").value_or(""), Json::array());
    });
    loots.query = {{"Mob", true}};
    service.add_route(loots);

    auto acquisition = route("GET", "/pub/acquisition", Access::open, [member_or](const RouteCall& call) {
        // The text of items is one key as a whole: "a,b" is looked up under "a,b" and is not
        // split.
        return member_or("pub/acquisition", call.query("items").value_or(""), Json::object());
    });
    acquisition.query = {{"items", true}};
    service.add_route(acquisition);

    service.add_route(route("GET", "/pub/usage/{name}", Access::open, [member_or](const RouteCall& call) {
        return member_or("pub/usage", call.param("name"), Json::object());
    }));

    auto tiers = route("GET", "/pub/tiers", Access::open, [member_or](const RouteCall& call) {
        const std::string flag = call.query("IsArmorSet").value_or("");
        if (flag != "0" && flag != "1") return Reply::error(400, "IsArmorSet must be 0 or 1");
        // The fixture's keys join both parameters: ItemId 12 with IsArmorSet 1 reads "12,1". The
        // flag is checked first so that a bad one is a 400 and not an empty list.
        return member_or("pub/tiers", call.query("ItemId").value_or("") + "," + flag, Json::array());
    });
    tiers.query = {{"ItemId", true, true}, {"IsArmorSet", true}};
    service.add_route(tiers);

    // Details come from a different fixture than the "missionchains" list, and here an unknown
    // name is a 404, unlike the lookups above.
    service.add_route(route("GET", "/pub/missionchains/{name}", Access::open,
                            answer_member(service, "pub/missionchain_details", "name", "mission chain")));

    auto search_route = route("GET", "/pub/search", Access::open,
                              [&service](const RouteCall& call) { return search(service, call); });
    search_route.query = {{"query", true}, {"fuzzy", true}};
    service.add_route(search_route);
}

}  // namespace vardant::fake
