// The exchange's order rules: the worked examples of prices and steps, order
// states and ages, and the enrichment of the fixture orders.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/api/exchange_catalogue.h"
#include "client/core/clock.h"
#include "client/core/iso_time.h"
#include "client/exchange/constants.h"
#include "client/exchange/order_utils.h"
#include "tests/core/database/german_locale.h"
#include "tests/exchange/support/exchange_generator.h"
#include "tests/support/fixture_paths.h"

namespace vardant::exchange {
namespace {

using namespace order_utils;
using namespace std::chrono_literals;

// Checks the order rules one by one and then together: undercut steps, prices, values, texts,
// states and ages, and last enrich_orders, which joins them into the display keys of an order. The
// helpers read the fixture files, and the catalogue is kept for the whole run because the lookups
// point into it. The current time is always passed in through at(), so no result depends on the
// day of the run. Tests of formatted numbers set a German locale, under which a decimal comma
// would show up as a wrong text.
TimePoint at(const char* iso) {
    const auto time = parse_iso_time(iso);
    EXPECT_TRUE(time.has_value()) << iso;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(time->to_utc());
}

// Reads the file anew at each call, so a caller can change its copy or compare it with a fresh
// one. Parsing throws if the file can't be read.
Json site_fixture(const char* name) {
    std::ifstream in(test::fixture_path(std::string("exchange/service/site/") + name + ".json"));
    return Json::parse(in);
}

// Built once and never changed, so pointers to its items stay good until the program ends.
const Json& catalogue() {
    static const Json items = api::flatten_exchange_catalogue(site_fixture("exchange"));
    return items;
}

// Gives a pointer into catalogue(), or null for an id it doesn't have. Most callers dereference it
// at once, so they may only ask for ids that are in the fixture.
const Json* slim(int64_t id) {
    static const ItemLookup lookup = make_item_lookup(catalogue());
    const auto found = lookup.find(id);
    return found == lookup.end() ? nullptr : found->second;
}

// The item and side must exist in the fixture, because operator[] on a const Json can't add a
// missing key. A missing order marks the test as failed and gives null, and the test runs on.
Json book_order(const char* item_id, const char* side, int64_t order_id) {
    const Json books = site_fixture("item_orders");
    for (const Json& order : books[item_id][side]) {
        if (order["id"] == order_id) return order;
    }
    ADD_FAILURE() << "no order " << order_id;
    return nullptr;
}

// Writes a missing price as "null", so that tables can hold prices and gaps in one text column.
std::string price_text(const Json& value) { return value.is_null() ? "null" : format_ped(value); }

TEST(ExchangeRules, UndercutStepsRoundHalvesToEven) {
    struct Case {
        double markup;
        bool percent;
        double step;
    };
    // The cases fit 2 % of the markup, for percent only of the part above 100, rounded to cents
    // and never below 0.01. So 110.3 gives 0.206 and then 0.21. Halves go to the even cent: 102.25
    // gives 0.045 and then 0.04, while 100.75 gives 0.015 and then 0.02. At 100.25 the 0.005 would
    // round to 0, so the smallest step applies, as it does for zero and negative markups.
    const std::vector<Case> cases = {
        {150, true, 1.0},     {125, true, 0.5},    {105, true, 0.1},     {102.25, true, 0.04},
        {100.75, true, 0.02}, {110.3, true, 0.21}, {100.01, true, 0.01}, {100.25, true, 0.01},
        {100, true, 0.01},    {90, true, 0.01},    {25, false, 0.5},     {0.75, false, 0.02},
        {1.25, false, 0.02},  {12.5, false, 0.25}, {0.25, false, 0.01},  {0, false, 0.01},
        {-3, false, 0.01},
    };
    for (const auto& c : cases) {
        const double step = c.percent ? get_percent_undercut(c.markup) : get_absolute_undercut(c.markup);
        EXPECT_NEAR(step, c.step, 1e-9) << c.markup << (c.percent ? " %" : " absolute");
    }
}

TEST(ExchangeRules, UnitPricesOfTheWorkedExamples) {
    test::GermanLocale german;
    // The two items differ in their names and in v. The "(L)" makes the first one's markup a
    // percentage; the second one's is an amount added to the value.
    const Json percent_item = {{"i", 1}, {"n", "Gun (L)"}, {"t", "Weapon"}, {"v", 10}};
    const Json absolute_item = {{"i", 2}, {"n", "Gun"}, {"t", "Weapon"}, {"v", 50}};
    const Json plate = *slim(5500204);
    const Json blueprint = *slim(6000401);
    const Json with_tt = {{"details", {{"CurrentTT", 30}}}};
    const Json rated = {{"details", {{"QualityRating", 50}}}};
    struct Case {
        const char* what;
        Json slim;
        std::optional<double> markup;
        Json order;
        double price;
        const char* text;
    };
    // Percent multiplies and absolute adds: 10 at 120 % is 12, and 30 + 5 is 35. Without a
    // readable CurrentTT the item's v counts, so 50 + 5 is 55. Seven plates are priced as one set,
    // 14 x 1.1 = 15.4, but six at the price of a single plate, 2 x 1.1 = 2.2. A rating of 50 adds
    // 0.5 to a blueprint's markup of 3. Order 9001 gives 31.25 x 1.25 = 39.0625.
    const std::vector<Case> cases = {
        {"percent, MaxTT 10 @120", percent_item, 120, nullptr, 12, "12.00"},
        {"absolute, CurrentTT 30 @+5", absolute_item, 5, with_tt, 35, "35.00"},
        {"absolute, no order", absolute_item, 5, nullptr, 55, "55.00"},
        {"a CurrentTT text reads", absolute_item, 5, {{"details", {{"CurrentTT", " 30 "}}}}, 35, "35.00"},
        {"a CurrentTT that is no number is passed over",
         absolute_item,
         5,
         {{"details", {{"CurrentTT", "n/a"}}}},
         55,
         "55.00"},
        {"limited plate set", plate, 110, {{"quantity", 7}}, 15.4, "15.40"},
        {"limited plate, 6 pieces", plate, 110, {{"quantity", 6}}, 2.2, "2.20"},
        {"blueprint QR 50", blueprint, 3, rated, 3.5, "3.50"},
        {"blueprint without rating", blueprint, 3, nullptr, 3, "3.00"},
        {"9001", *slim(2000101), 125, book_order("2000101", "sell", 9001), 39.0625, "39.06"},
        {"stackable @150", *slim(1000301), 150, {{"quantity", 0}}, 0.015, "0.015"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto price = compute_order_unit_price(c.slim, c.markup, c.order);
        ASSERT_TRUE(price.has_value());
        EXPECT_NEAR(*price, c.price, 1e-9);
        // The number is checked before rounding and the text after it, so 39.0625 must read
        // "39.06", while 0.015 keeps its third decimal.
        EXPECT_EQ(format_ped(*price), c.text);
    }
    // Without a markup or without an item there is no price at all, rather than a price of 0.
    EXPECT_FALSE(compute_order_unit_price(percent_item, std::nullopt, nullptr));
    EXPECT_FALSE(compute_order_unit_price(nullptr, 120, nullptr));
    // A limited blueprint prices at 0.01 TT.
    EXPECT_NEAR(*compute_order_unit_price(*slim(6000402), 120, nullptr), 0.012, 1e-12);
}

TEST(ExchangeRules, OrderTtAndStackValues) {
    // The order's own value of 31.25 wins over the 40 that the same item has without an order, as
    // checked below.
    EXPECT_EQ(order_unit_tt(*slim(2000101), book_order("2000101", "sell", 9001)), 31.25);
    EXPECT_EQ(order_unit_tt(*slim(5500204), book_order("5500204", "sell", 9601)), 14);
    EXPECT_EQ(order_unit_tt(*slim(6000401), book_order("6000401", "sell", 9401)), 0.5);
    // A rating range reads as no rating.
    EXPECT_EQ(order_unit_tt(*slim(6000401), book_order("6000401", "buy", 9501)), std::nullopt);
    // Stackables never take a CurrentTT.
    EXPECT_EQ(order_unit_tt(*slim(1000301), {{"details", {{"CurrentTT", 5}}}}), 0.01);

    EXPECT_EQ(get_order_value(*slim(2000101), book_order("2000101", "sell", 9001)), 31.25);
    EXPECT_EQ(get_order_value(*slim(2000101), nullptr), 40);
    // The stack value is quantity times unit value, 500 x 0.01 = 5. Without an order it counts one
    // unit.
    EXPECT_NEAR(*get_order_stack_value(*slim(1000301), {{"quantity", 500}}), 5, 1e-9);
    EXPECT_EQ(get_order_stack_value(*slim(1000301), nullptr), 0.01);
    // The unit value of a full plate set already covers its seven pieces, so the stack is worth 14
    // and not 7 x 14.
    EXPECT_EQ(get_order_stack_value(*slim(5500204), {{"quantity", 7}}), 14);
    EXPECT_EQ(get_order_stack_value(*slim(6000401), {{"details", {{"QualityRating", "10-19"}}}}),
              std::nullopt);
}

TEST(ExchangeRules, MarkupTextsAndSmallFunctions) {
    test::GermanLocale german;
    EXPECT_EQ(format_markup(102.25, false), "102.25%");
    EXPECT_EQ(format_markup(150.0, false), "150.00%");
    // A tie goes to the even digit, so 105.125 becomes 105.12.
    EXPECT_EQ(format_markup(105.125, false), "105.12%");
    EXPECT_EQ(format_markup(4.5, true), "+4.50");
    // An absolute markup gets more than two decimals when it needs them, while a percentage stays
    // at two.
    EXPECT_EQ(format_markup(0.125, true), "+0.125");
    EXPECT_EQ(format_ped_value(12.5), "12.50 PED");
    EXPECT_EQ(format_ped_value(nullptr), "N/A");
    // Only a real number is formatted. A text is not read as one here, although a CurrentTT text
    // is.
    EXPECT_EQ(format_ped_value("12.5"), "N/A");

    EXPECT_EQ(get_category_order("Weapons"), 0);
    EXPECT_EQ(get_category_order("Strongboxes"), 12);
    // An unknown or empty category gets the number after the last known one, so it sorts to the
    // end.
    EXPECT_EQ(get_category_order("Other"), 13);
    EXPECT_EQ(get_category_order(""), 13);

    struct Decimals {
        double value;
        int decimals;
    };
    // Small values get more decimals so that they don't show as zero: three for 0.005 and four for
    // 0.0005. For 0.00005 the result is -1 in place of a count. The sign makes no difference, and
    // 0 itself gets two.
    for (const auto& c : std::vector<Decimals>{
             {0.005, 3}, {0.0005, 4}, {0.00005, -1}, {0.5, 2}, {-0.005, 3}, {0, 2}, {1234.5, 2}}) {
        EXPECT_EQ(smart_decimals(c.value), c.decimals) << c.value;
    }

    EXPECT_TRUE(is_item_tierable(*slim(13000203)));
    EXPECT_FALSE(is_item_tierable(*slim(5500204)));
    EXPECT_TRUE(is_gendered(*slim(3000202)));
    EXPECT_FALSE(is_gendered(*slim(2000101)));
    // Of the two blueprints only the one that isn't limited has a condition. The stackable item
    // has none, and a null item simply gives false.
    EXPECT_TRUE(item_has_condition(*slim(6000401)));
    EXPECT_FALSE(item_has_condition(*slim(6000402)));
    EXPECT_FALSE(item_has_condition(*slim(1000301)));
    EXPECT_FALSE(item_has_condition(nullptr));
    EXPECT_EQ(constants::status_color("stale"), "#fbbf24");
    // An unknown state gives an empty colour and no error.
    EXPECT_EQ(constants::status_color("unknown"), "");
    EXPECT_EQ(constants::PLANETS.front(), "Calypso");
}

TEST(ExchangeRules, StatesCountNaiveTimesAsUtc) {
    const TimePoint now = at("2024-05-04T09:00:00Z");
    // Builds a time of an exact age as text, so that the limits can be hit to the second.
    const auto ago = [&](std::chrono::seconds age) { return Json(format_utc_iso(now - age)); };
    struct Case {
        Json bumped_at;
        const char* state;
    };
    // The limits are 3, 7 and 30 days, and an order of exactly that age already belongs to the
    // next state. One microsecond less than 3 days is still active. An offset is taken into
    // account: 11:00+02:00 is 09:00 UTC, exactly 30 days before now. A time in the future counts
    // as active, and a missing or unreadable one as terminated.
    const std::vector<Case> cases = {
        {"2024-05-01T10:00:00", "active"},  // 2.96 days
        {ago(3 * 24h), "stale"},
        {"2024-05-01 09:00:00.000001", "active"},
        {ago(6 * 24h + 23h), "stale"},
        {ago(7 * 24h), "expired"},
        {"2024-04-04T11:24:00Z", "expired"},  // 29.9 days
        {"2024-04-04T09:00:00Z", "terminated"},
        {"2024-04-04T11:00:00+02:00", "terminated"},
        {"2024-05-05T09:00:00Z", "active"},
        {nullptr, "terminated"},
        {"", "terminated"},
        {42, "terminated"},
        {"garbage", "terminated"},
    };
    for (const auto& c : cases) EXPECT_EQ(compute_state(c.bumped_at, now), c.state) << c.bumped_at.dump();

    // Read as Berlin time the naive text would be 3.04 days old.
    setenv("TZ", "Europe/Berlin", 1);
    // The C library takes up the changed variable only with this call.
    tzset();
    EXPECT_EQ(compute_state("2024-05-01T10:00:00", now), "active");
    // Put back so that later tests in this process don't run on Berlin time. The check above is an
    // EXPECT, so this is reached even when it fails.
    unsetenv("TZ");
    tzset();
}

TEST(ExchangeRules, AgesCutOnlyTheShownNumber) {
    const TimePoint now = at("2024-05-04T09:00:00Z");
    const auto ago = [&](std::chrono::seconds age) { return Json(format_utc_iso(now - age)); };
    struct Case {
        Json time;
        const char* text;
    };
    // The unit is chosen first and the number is then cut, never rounded: 90 minutes is "1h" and
    // 45 days "1mo". Months count 30 days, so 359 days is 11 of them. At 362 days twelve months
    // are full and years take over, but 362 / 365 cuts to "0y". One second in the future reads
    // "now", and an unreadable time gives an empty text.
    const std::vector<Case> cases = {
        {ago(59s), "0m"},
        {ago(59min), "59m"},
        {ago(90min), "1h"},
        {ago(23h + 59min), "23h"},
        {ago(29 * 24h), "29d"},
        {ago(45 * 24h), "1mo"},
        {ago(359 * 24h), "11mo"},
        {ago(362 * 24h), "0y"},
        {ago(800 * 24h), "2y"},
        {"2024-05-04T09:00:01Z", "now"},
        {"junk", ""},
        {nullptr, ""},
        {12, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(format_age(c.time, now), c.text) << c.time.dump();
}

TEST(ExchangeRules, TheLookupSkipsItemsWithoutAWholeId) {
    EXPECT_EQ(make_item_lookup(catalogue()).size(), 15u);
    // Only 5 and 6.0 survive, since 6.0 is a whole number even though it is stored as a floating
    // one. A fraction, a text, a boolean, an entry that is no object and an object without "i" are
    // all passed over.
    const Json items = Json::parse(R"([{"i": 5}, {"i": 6.0}, {"i": 6.5}, {"i": "7"}, {"i": true}, 3, {}])");
    const ItemLookup lookup = make_item_lookup(items);
    EXPECT_EQ(lookup.size(), 2u);
    // The lookup holds pointers into the array it was made from and no copies, so the array must
    // outlive it and must not be changed meanwhile.
    EXPECT_EQ(lookup.at(6), &items[1]);
    // Input that is no array gives an empty lookup and no error.
    EXPECT_TRUE(make_item_lookup(Json::object()).empty());
}

TEST(ExchangeRules, ItemNamesNeverShowAnEmptyPlaceholder) {
    struct Case {
        const char* slim;
        std::optional<int64_t> item_id;
        const char* name;
        const char* heading;
    };
    // The name comes first, then the item's own "i", and only then the id passed in: with "i" 5
    // and item_id 9 the text says #5. An empty or null name counts as missing, and so does an
    // empty type, which leaves no empty brackets in the heading. Without any id, or with an array
    // in place of an object, both texts are empty.
    const Case cases[] = {
        {R"({"i": 5, "n": "Opalo", "t": "Weapon"})", std::nullopt, "Opalo", "Opalo (Weapon)"},
        {R"({"i": 5, "n": "Opalo"})", std::nullopt, "Opalo", "Opalo"},
        {R"({"i": 5, "t": "Weapon"})", std::nullopt, "Unknown item #5", "Unknown item #5 (Weapon)"},
        {R"({"i": 5, "n": "", "t": ""})", 9, "Unknown item #5", "Unknown item #5"},
        {R"({"n": null})", 2000101, "Unknown item #2000101", "Unknown item #2000101"},
        {"null", 2000101, "Unknown item #2000101", "Unknown item #2000101"},
        {R"([{"i": 5, "n": "Nested"}])", std::nullopt, "", ""},
        {"{}", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slim);
        const Json slim = Json::parse(c.slim);
        EXPECT_EQ(item_display_name(slim, c.item_id), c.name);
        EXPECT_EQ(item_heading(slim, c.item_id), c.heading);
    }
}

// Fixes the time and the lookup for the tests of enrich_orders, so that the states of the fixture
// orders don't change as time passes.
class EnrichedFixtures : public ::testing::Test {
protected:
    const TimePoint now = at("2024-01-01T00:00:00Z");
    const ItemLookup lookup = make_item_lookup(catalogue());

    // Wraps one order in an array and returns the result by value. A reference would point into a
    // temporary that is gone after the call.
    Json enriched(const Json& order) { return enrich_orders(Json::array({order}), lookup, now).at(0); }
};

TEST_F(EnrichedFixtures, OwnOrdersGetTheDisplayKeysInOrder) {
    const Json orders = site_fixture("my_orders");
    const Json result = enrich_orders(orders, lookup, now);
    ASSERT_EQ(result.size(), orders.size());

    std::vector<std::string> keys;
    for (const auto& [key, value] : result[0].items()) keys.push_back(key);
    // The order's own keys come first and unchanged, followed by the nine display keys, which all
    // start with an underscore.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "id",     "type",         "item_id",   "markup",          "quantity", "min_quantity",
                        "planet", "details",      "state",     "bumped_at",       "updated",  "user_id",
                        "_state", "_slim",        "_category", "_category_order", "_value",   "_unit_price",
                        "_total", "_is_absolute", "_item_name"}));
    // Dropping the display keys gives the order back.
    Json stripped = result[0];
    // Walks the original while erasing from the copy, because erasing from the object being walked
    // would break the loop.
    for (const auto& [key, value] : result[0].items()) {
        if (key.front() == '_') stripped.erase(key);
    }
    EXPECT_EQ(stripped, orders[0]);

    struct Row {
        const char* state;
        const char* category;
        int category_order;
        const char* value;
        const char* unit_price;
        const char* total;
        bool absolute;
        const char* name;
    };
    // One row for each fixture order, in file order. The third adds its value to its markup, 0.50
    // + 3 = 3.50. The fourth has no readable value, yet its price of 2.00 still stands on the
    // markup alone. The fifth names an item that the catalogue lacks, so it has no prices, goes to
    // the last category and is named by its id.
    const std::vector<Row> rows = {
        {"active", "Weapons", 0, "31.25", "39.06", "39.06", false, "Opalo Rifle (L)"},
        {"stale", "Materials", 6, "0.01", "0.0101", "20.30", false, "Lysterium Ingot"},
        {"expired", "Blueprints", 5, "0.50", "3.50", "3.50", true, "Opalo Blueprint"},
        {"terminated", "Blueprints", 5, "null", "2.00", "2.00", true, "Opalo Blueprint"},
        {"closed", "Other", 13, "null", "null", "null", true, "Item #999999"},
        // An unreadable bump time and a markup that is no number cost this order only.
        {"terminated", "Materials", 6, "0.50", "null", "null", true, "Land Deed"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const Json& order = result[i];
        const Row& row = rows[i];
        SCOPED_TRACE(order["id"].dump());
        EXPECT_EQ(order["_state"], row.state);
        EXPECT_EQ(order["_category"], row.category);
        EXPECT_EQ(order["_category_order"], row.category_order);
        EXPECT_EQ(price_text(order["_value"]), row.value);
        EXPECT_EQ(price_text(order["_unit_price"]), row.unit_price);
        EXPECT_EQ(price_text(order["_total"]), row.total);
        EXPECT_EQ(order["_is_absolute"], row.absolute);
        EXPECT_EQ(order["_item_name"], row.name);
    }
    // The key is there even when the item is unknown; only its value is null.
    EXPECT_TRUE(result[4]["_slim"].is_null());
    // A markup that can't be read is kept as it came and not replaced by a number.
    EXPECT_EQ(result[5]["markup"], "abc");
    EXPECT_EQ(result[0]["_slim"], *slim(2000101));
    // The input stays as it was.
    EXPECT_EQ(orders, site_fixture("my_orders"));

    // Without the catalogue entry's copy, each order is the same but for that member.
    Json without = enrich_orders(orders, lookup, now, SlimMember::left_out);
    // The expected list is made from the full result, so any other difference between the two
    // modes would show as well.
    Json expected = result;
    for (Json& order : expected) order.erase("_slim");
    EXPECT_EQ(without, expected);
}

TEST_F(EnrichedFixtures, BookOrdersOfTheFixtures) {
    test::GermanLocale german;
    // One unreadable bump time and one rating range leave the rest of the book intact.
    const Json buys = enrich_orders(site_fixture("item_orders")["2000101"]["buy"], lookup, now);
    EXPECT_EQ(buys[0]["_state"], "active");
    EXPECT_EQ(buys[1]["_state"], "terminated");
    // The rating range leaves the order without a value, but the price of 2.5 can still be given,
    // because a blueprint without a rating is priced by its markup alone.
    const Json range = enriched(book_order("6000401", "buy", 9501));
    EXPECT_TRUE(range["_value"].is_null());
    EXPECT_EQ(range["_unit_price"], 2.5);

    EXPECT_EQ(format_ped(enriched(book_order("1000301", "sell", 9201))["_total"]), "5.11");
    // Compared to the last digit on purpose: multiplying in another order could give a slightly
    // different number. The line below shows that the formatted text is 10.25.
    EXPECT_EQ(enriched(book_order("1000301", "sell", 9202))["_total"], 10.249999999999998);
    EXPECT_EQ(format_ped(enriched(book_order("1000301", "sell", 9202))["_total"]), "10.25");
    EXPECT_EQ(format_ped(enriched(book_order("5500204", "sell", 9601))["_unit_price"]), "15.40");
    const Json closed = enriched(book_order("2000101", "sell", 9004));
    EXPECT_EQ(closed["_state"], "closed");
    // A closed order gets no unit price, even though its item is in the catalogue.
    EXPECT_TRUE(closed["_unit_price"].is_null());
    EXPECT_EQ(enriched(book_order("2000101", "sell", 9003))["_state"], "terminated");
    EXPECT_EQ(enriched({{"item_id", 13000203}, {"markup", 5}})["_item_name"], "Ghost Set  [Set]");
    EXPECT_EQ(enriched({{"item_id", 701}, {"markup", 5}})["_item_name"], "Item #701");
    // An order without an item id is treated as item 0, so it still gets a name.
    EXPECT_EQ(enriched({{"markup", 5}})["_item_name"], "Item #0");
    // Quantity 0 totals one unit.
    EXPECT_NEAR(enriched({{"item_id", 1000301}, {"markup", 150}, {"quantity", 0}})["_total"].get<double>(),
                0.015, 1e-12);
}

TEST_F(EnrichedFixtures, MarkupTextsBecomeNumbersWhereTheyRead) {
    struct Case {
        Json markup;
        Json stored;
    };
    // Blanks around the number and a leading plus are accepted. A decimal comma isn't, so "2,5"
    // stays a text, and true stays a boolean instead of becoming 1.
    const std::vector<Case> cases = {
        {" 2.5 ", 2.5}, {"+1.25", 1.25}, {"2,5", "2,5"}, {"abc", "abc"}, {true, true}, {120, 120},
    };
    for (const auto& c : cases) {
        const Json order = enriched({{"item_id", 1000302}, {"markup", c.markup}});
        EXPECT_EQ(order["markup"], c.stored) << c.markup.dump();
        // A unit price exists exactly when the stored markup is a number.
        EXPECT_EQ(order["_unit_price"].is_null(), !c.stored.is_number()) << c.markup.dump();
    }
    // A markup that was already a number keeps its type. The comparison above can't show this,
    // because 120 and 120.0 are equal in Json.
    EXPECT_TRUE(enriched({{"item_id", 1000302}, {"markup", 120}})["markup"].is_number_integer());
}

TEST(ExchangeRulesAtScale, EveryGeneratedOrderIsPricedAndKeepsItsKeys) {
    const Json items = test::generate_exchange_catalogue(500, 7);
    // The same arguments must give the same catalogue, otherwise a failure here couldn't be
    // repeated.
    EXPECT_EQ(items, test::generate_exchange_catalogue(500, 7));
    const ItemLookup lookup = make_item_lookup(items);
    // The orders are made from the ids in the lookup, so each of them names a known item. That is
    // why every one must get a price and a real name below.
    std::vector<int64_t> ids;
    for (const auto& [id, item] : lookup) ids.push_back(id);
    const Json orders = test::generate_orders(300, ids, 11);
    const Json enriched = enrich_orders(orders, lookup, at("2024-01-01T00:00:00Z"));
    ASSERT_EQ(enriched.size(), orders.size());
    std::map<std::string, int> states;
    for (size_t i = 0; i < orders.size(); ++i) {
        SCOPED_TRACE(orders[i].dump());
        // The nine are the display keys, so no key of the order was lost or overwritten.
        EXPECT_EQ(enriched[i].size(), orders[i].size() + 9);
        EXPECT_TRUE(enriched[i]["_unit_price"].is_number());
        // A search with rfind from position 0 can only match at the very start, so 0 would mean
        // the stand-by name "Item #" of an unknown item.
        EXPECT_NE(enriched[i]["_item_name"].get<std::string>().rfind("Item #", 0), 0u);
        ++states[enriched[i]["_state"].get<std::string>()];
    }
    // Ages up to 40 days reach every state.
    EXPECT_EQ(states.size(), 4u);
}

}  // namespace
}  // namespace vardant::exchange
