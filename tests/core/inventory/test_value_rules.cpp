// The item value rules: classification, TT values, unit prices, the texts of
// PED amounts and markups, and enriched inventory rows. The texts are checked
// in the C locale and again under a German one, where a careless formatter
// would write decimal commas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "client/core/inventory_utils.h"
#include "tests/core/database/german_locale.h"
#include "tests/support/scoped_home.h"

namespace vardant::inventory_utils {
namespace {

// JSON text cannot spell these doubles, but a Json in memory can hold them. A formatter left to
// itself would print nan or inf, so the tables require N/A. A failing case shows them as null,
// which is how dump() writes them.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct TextCase {
    Json value;
    bool absolute;  // format_markup only
    const char* text;
};

// The number of decimals depends on the amount: 5.555 gets two, 4.125 three and 3.14159 four,
// while 0.00005 goes to exponent form. Rounding works on the stored double: 5.555 lies slightly
// below its spelling and gives 5.55, 999.995 slightly above and gives 1,000.00, which then needs
// its thousands comma. Text counts if all of it is a finite number, blanks around it aside, so
// "1e3" passes and "2,5" does not. A boolean is not read as 1 or 0.
const std::vector<TextCase>& ped_cases() {
    static const std::vector<TextCase> cases = {
        {1234.5, false, "1,234.50"},  {3.14159, false, "3.1416"},
        {4.125, false, "4.125"},      {2.5, false, "2.50"},
        {0.005, false, "0.005"},      {0.0099, false, "0.010"},
        {0.00005, false, "5.00e-05"}, {0, false, "0.00"},
        {-3.14159, false, "-3.1416"}, {0.001, false, "0.001"},
        {0.0001, false, "0.0001"},    {-0.005, false, "-0.005"},
        {4.99999, false, "5.0000"},   {5.555, false, "5.55"},
        {999.995, false, "1,000.00"}, {-1234567.891, false, "-1,234,567.89"},
        {100, false, "100.00"},       {Json(7), false, "7.00"},
        {" 2.5 ", false, "2.50"},     {"1e3", false, "1,000.00"},
        {"+1.25", false, "1.25"},     {"abc", false, "N/A"},
        {"2,5", false, "N/A"},        {"", false, "N/A"},
        {"inf", false, "N/A"},        {nullptr, false, "N/A"},
        {true, false, "N/A"},         {kInf, false, "N/A"},
        {-kInf, false, "N/A"},        {kNaN, false, "N/A"},
    };
    return cases;
}

const std::vector<TextCase>& markup_cases() {
    static const std::vector<TextCase> cases = {
        {104.5, false, "104.50%"},
        {104.123, false, "104.123%"},
        {150, false, "150.00%"},
        {10000000, false, "1.00e+07%"},
        {123456789, false, "1.23e+08%"},
        {9999999.99, false, "9,999,999.99%"},
        {105.125, false, "105.12%"},
        {100, false, "100.00%"},
        {0.005, false, "0.005%"},
        {0.5, true, "+0.50"},
        {-2, true, "+-2.00"},
        {4.125, true, "+4.125"},
        {5.125, true, "+5.12"},
        {1234.5, true, "+1,234.50"},
        {"104.5", false, "104.50%"},
        {"x", true, "N/A"},
        {kNaN, false, "N/A"},
        {kInf, true, "N/A"},
    };
    return cases;
}

// Both tests below run these same checks, so the locale around the call is the one thing that
// differs between them.
void expect_texts() {
    for (const TextCase& c : ped_cases()) EXPECT_EQ(format_ped(c.value), c.text) << c.value.dump();
    for (const TextCase& c : markup_cases()) {
        EXPECT_EQ(format_markup(c.value, c.absolute), c.text)
            << c.value.dump() << (c.absolute ? " absolute" : "");
    }
    EXPECT_EQ(format_ped(1234.5), "1,234.50");
    EXPECT_EQ(format_markup(104.5, false), "104.50%");
}

TEST(ValueRulesTest, FormatPedAndMarkup) {
    test::ScopedHome home;
    expect_texts();
}

TEST(ValueRulesTest, FormatPedAndMarkupUnderAGermanLocale) {
    test::ScopedHome home;
    test::GermanLocale german;
    // Without the locale the checks would only repeat the test above and pass without showing
    // anything new, so the test reports itself as skipped. GTEST_SKIP leaves the test body at
    // once.
    if (!german.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed (the setup script generates it)";
    expect_texts();
}

// A name counts as limited when a capital L stands between an opening bracket and a later closing
// one on the same line. The L need not stand alone, so "(Lite)" counts. A line break inside the
// brackets spoils the match, one earlier in the name does not.
TEST(ValueRulesTest, LimitedNames) {
    const std::pair<const char*, bool> cases[] = {
        {"Opalo Blueprint (L)", true},
        {"Mod Fap (Lite)", true},
        {"(  L  )", true},
        {"Opalo (l)", false},
        {"L (x)", false},
        {"Opalo L", false},
        {"Opalo (L", false},
        {"Opalo )L(", false},
        {"Opalo (\nL)", false},
        {"first line\nOpalo (L)", true},
        {"", false},
    };
    for (const auto& [name, limited] : cases) EXPECT_EQ(is_limited(name), limited) << name;
}

struct SlimCase {
    const char* name;
    Json slim;
    bool stackable;
    bool percent;
    std::optional<double> max_tt;
};

// Stacking and percent markup are separate questions: a deed and a token stack but take an
// absolute markup, and a limited weapon takes a percentage without stacking. "(L)" brings a
// percentage for the weapon and the blueprint, but not for furniture or for a record with an empty
// type.
TEST(ValueRulesTest, ClassificationAndMaximumTT) {
    // The maximum TT comes from a numeric "v": the text "4" gives none, and a 0 stays 0.0 rather
    // than becoming empty. A limited blueprint has 0.01 even where "v" says 5. A pet goes by "v"
    // first, then by "nutrio" divided by 100 (2500 gives 25.0), and gets 100.0 if it has neither.
    const SlimCase cases[] = {
        {"null", nullptr, false, false, std::nullopt},
        {"limited blueprint", Json{{"n", "Opalo Blueprint (L)"}, {"t", "Blueprint"}, {"v", 5}}, true, true,
         0.01},
        {"blueprint", Json{{"n", "Opalo Blueprint"}, {"t", "Blueprint"}}, false, false, std::nullopt},
        {"material", Json{{"n", "Animal Oil Residue"}, {"t", "Material"}, {"v", 0.01}}, true, true, 0.01},
        {"deed", Json{{"n", "Land Deed"}, {"t", "Material"}, {"st", "Deed"}, {"v", 0}}, true, false, 0.0},
        {"token", Json{{"n", "Token"}, {"t", "Consumable"}, {"st", "Token"}}, true, false, std::nullopt},
        {"weapon", Json{{"n", "Opalo"}, {"t", "Weapon"}, {"v", 4}}, false, false, 4.0},
        {"limited weapon", Json{{"n", "Opalo (L)"}, {"t", "Weapon"}, {"v", 4}}, false, true, 4.0},
        {"limited furniture", Json{{"n", "Chair (L)"}, {"t", "Furniture"}, {"v", 1}}, false, false, 1.0},
        {"pet", Json{{"n", "Pet"}, {"t", "Pet"}}, false, false, 100.0},
        {"pet with nutrio", Json{{"n", "Pet"}, {"t", "Pet"}, {"nutrio", 2500}}, false, false, 25.0},
        {"pet with v", Json{{"n", "Pet"}, {"t", "Pet"}, {"v", 3.5}, {"nutrio", 2500}}, false, false, 3.5},
        {"v of another kind", Json{{"n", "Opalo"}, {"t", "Weapon"}, {"v", "4"}}, false, false, std::nullopt},
        {"no type", Json{{"n", "Thing (L)"}, {"t", ""}, {"v", 2}}, false, false, 2.0},
    };
    for (const SlimCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_stackable(c.slim), c.stackable);
        EXPECT_EQ(is_percent_markup(c.slim), c.percent);
        // The two kinds of markup exclude each other and leave no gap: even the null record has
        // one, the absolute.
        EXPECT_EQ(is_absolute_markup(c.slim), !c.percent);
        EXPECT_EQ(get_max_tt(c.slim), c.max_tt);
    }
    const Json blueprint{{"n", "Opalo Blueprint"}, {"t", "Blueprint"}};
    EXPECT_TRUE(is_blueprint(blueprint));
    EXPECT_TRUE(is_blueprint_non_l(blueprint));
    EXPECT_FALSE(is_blueprint_non_l(Json{{"n", "Opalo Blueprint (L)"}, {"t", "Blueprint"}}));
    EXPECT_TRUE(is_pet(Json{{"t", "Pet"}}));
    EXPECT_FALSE(is_pet(nullptr));
}

// The TT of a blueprint that is not limited is the rating of the item in hand divided by 100, so
// 50 gives 0.5. A rating of 0 or less gives no TT rather than 0.0. Text must be a number as a
// whole: "10-19" is not read as 10.
TEST(ValueRulesTest, UnitTTOfBlueprintsComesFromTheQualityRating) {
    const Json blueprint{{"n", "Opalo Blueprint"}, {"t", "Blueprint"}};
    const std::pair<Json, std::optional<double>> cases[] = {
        {nullptr, std::nullopt},
        {Json::object(), std::nullopt},
        {Json{{"QualityRating", nullptr}}, std::nullopt},
        {Json{{"QualityRating", 0}}, std::nullopt},
        {Json{{"QualityRating", -5}}, std::nullopt},
        {Json{{"QualityRating", 50}}, 0.5},
        {Json{{"QualityRating", " 50 "}}, 0.5},
        {Json{{"QualityRating", "abc"}}, std::nullopt},
        {Json{{"QualityRating", "10-19"}}, std::nullopt},
    };
    for (const auto& [details, unit_tt] : cases)
        EXPECT_EQ(get_unit_tt(blueprint, details), unit_tt) << details;
    // The rating does not touch other items: the weapon keeps the 4.0 of its "v", and the limited
    // blueprint has its 0.01 without any details passed.
    const Json weapon{{"n", "Opalo"}, {"t", "Weapon"}, {"v", 4}};
    EXPECT_EQ(get_unit_tt(weapon, Json{{"QualityRating", 50}}), 4.0);
    EXPECT_EQ(get_unit_tt(Json{{"n", "Opalo Blueprint (L)"}, {"t", "Blueprint"}}), 0.01);
}

// An absolute markup is added to the TT (4 + 1.5 = 5.5), a percentage multiplies it (4 * 110 / 100
// = 4.4). A current TT replaces the maximum, so 2.0 at 150 gives 3.0, but a stackable stays with
// its unit: 0.01 at 200 is 0.02 despite the 5.0. Without a maximum there is no price even if a
// current TT is known. The blueprint is the exception, priced at its markup alone or, with a TT,
// at 0.5 + 1.2 = 1.7.
TEST(ValueRulesTest, UnitPrices) {
    const Json weapon{{"n", "Opalo"}, {"t", "Weapon"}, {"v", 4}};
    const Json limited_weapon{{"n", "Opalo (L)"}, {"t", "Weapon"}, {"v", 4}};
    const Json material{{"n", "Animal Oil Residue"}, {"t", "Material"}, {"v", 0.01}};
    const Json blueprint{{"n", "Opalo Blueprint"}, {"t", "Blueprint"}};
    const Json no_tt{{"n", "Mystery"}, {"t", "Weapon"}};
    struct Case {
        const char* name;
        const Json& slim;
        std::optional<double> markup;
        std::optional<double> current_tt;
        std::optional<double> price;
    };
    const Case cases[] = {
        {"no markup", weapon, std::nullopt, std::nullopt, std::nullopt},
        {"absolute on max TT", weapon, 1.5, std::nullopt, 5.5},
        {"absolute on current TT", weapon, 1.5, 3.0, 4.5},
        {"percent on max TT", limited_weapon, 110, std::nullopt, 4.4},
        {"percent on current TT", limited_weapon, 150, 2.0, 3.0},
        {"stackable ignores current TT", material, 200, 5.0, 0.02},
        {"blueprint without TT: markup alone", blueprint, 1.2, std::nullopt, 1.2},
        {"blueprint with TT", blueprint, 1.2, 0.5, 1.7},
        {"no maximum TT", no_tt, 1.0, 3.0, std::nullopt},
    };
    // The comparison is exact, without a tolerance, so reordering the arithmetic can fail a case
    // by its last bit.
    for (const Case& c : cases)
        EXPECT_EQ(compute_unit_price(c.slim, c.markup, c.current_tt), c.price) << c.name;
    EXPECT_EQ(compute_unit_price(nullptr, 100), std::nullopt);
}

TEST(ValueRulesTest, TopCategories) {
    // The count is pinned, so a type added to or dropped from the map has to be accounted for
    // here. The loop then makes sure that the map names no category that ALL_CATEGORIES lacks.
    EXPECT_EQ(ITEM_TYPE_TOP_CATEGORY.size(), 34u);
    for (const auto& [type, category] : ITEM_TYPE_TOP_CATEGORY) {
        EXPECT_NE(std::find(ALL_CATEGORIES.begin(), ALL_CATEGORIES.end(), category), ALL_CATEGORIES.end())
            << type;
    }
    // Types are matched with their upper and lower case, so "weapon" lands in "Other" with the
    // unknown ones.
    const std::pair<const char*, const char*> cases[] = {
        {"Weapon", "Weapons"},
        {"MindforceImplant", "Weapons"},
        {"ArmorPlating", "Armor"},
        {"Refiner", "Tools"},
        {"Tool", "Tools"},
        {"Clothing", "Clothes"},
        {"BlueprintBook", "Blueprints"},
        {"Capsule", "Consumables"},
        {"SkillImplant", "Skill Implants"},
        {"Sign", "Furnishings"},
        {"Strongbox", "Strongboxes"},
        {"weapon", "Other"},
        {"Unknown", "Other"},
        {"", "Other"},
    };
    for (const auto& [type, category] : cases) EXPECT_EQ(get_top_category(type), category) << type;
    EXPECT_EQ(ALL_CATEGORIES.front(), "Weapons");
    EXPECT_EQ(ALL_CATEGORIES.back(), "Other");
    EXPECT_EQ(PLANETS.back(), "Howling Mine (Space)");
}

TEST(ValueRulesTest, EnrichedInventoryRows) {
    // Item 3 has a null "w", and its _market_price is expected to come from "m" instead. Item 5
    // has 0 in both and item 6 has neither, which must give 0.0 and null.
    const SlimLookup slims = {
        {1, Json{{"n", "Animal Oil Residue"}, {"t", "Material"}, {"v", 0.01}, {"w", 120}}},
        {2, Json{{"n", "Opalo"}, {"t", "Weapon"}, {"v", 4.0}, {"w", 2.5}}},
        {3, Json{{"n", "Opalo Blueprint"}, {"t", "Blueprint"}, {"w", nullptr}, {"m", 1.2}}},
        {4, Json{{"n", "Opalo Blueprint (L)"}, {"t", "Blueprint"}, {"w", 105}}},
        {5, Json{{"n", "Opalo (L)"}, {"t", "Weapon"}, {"v", 4.0}, {"w", 0}, {"m", 0}}},
        {6, Json{{"n", "Pet"}, {"t", "Pet"}, {"nutrio", 2500}}},
    };
    const MarkupLookup markups = {{2, 1.5}};
    struct Case {
        const char* name;
        // The item_id is matched as a number: 6.0 finds item 6, the text "6" finds nothing. A
        // container that is missing, null or empty becomes "Carried". A row that is no object is
        // treated as one without members.
        Json row;
        const char* enriched;
    };
    // The total uses the own markup first, then the market price, then the plain TT. Item 1: 10 at
    // 120 percent is 12.0. Item 2: 3.2 + 1.5 = 4.7, its quantity of 0 counting as one. Item 3
    // shows no _tt_value, yet its rating gives 0.5 + 1.2 = 1.7. Item 4: ten at 0.01 are 0.1, and
    // 105 percent of that is the double printed as 0.10500000000000001. A market price of 0 is
    // shown but not used.
    const Case cases[] = {
        {"unknown item with a value", Json{{"item_id", 99}, {"value", 12.5}},
         R"j({"item_id":99,"value":12.5,"container":"Carried","_slim":null,"_type":null,"_category":"Other",)j"
         R"j("_max_tt":null,"_markup":null,"_market_price":null,"_tt_value":12.5,"_total_value":12.5,)j"
         R"j("_value_source":"default","_is_absolute":true})j"},
        {"unknown item without value", Json{{"item_id", 99}, {"container", "Calypso"}},
         R"j({"item_id":99,"container":"Calypso","_slim":null,"_type":null,"_category":"Other","_max_tt":null,)j"
         R"j("_markup":null,"_market_price":null,"_tt_value":null,"_total_value":null,)j"
         R"j("_value_source":"default","_is_absolute":true})j"},
        {"stack at market price",
         Json{{"item_id", 1},
              {"name", "Animal Oil Residue"},
              {"quantity", 1000},
              {"value", 10},
              {"container", ""}},
         R"j({"item_id":1,"name":"Animal Oil Residue","quantity":1000,"value":10,"container":"Carried",)j"
         R"j("_slim":{"n":"Animal Oil Residue","t":"Material","v":0.01,"w":120},"_type":"Material",)j"
         R"j("_category":"Materials","_max_tt":0.01,"_markup":null,"_market_price":120.0,"_tt_value":10.0,)j"
         R"j("_total_value":12.0,"_value_source":"market","_is_absolute":false})j"},
        {"own markup on a worn weapon", Json{{"item_id", 2}, {"value", 3.2}, {"quantity", 0}},
         R"j({"item_id":2,"value":3.2,"quantity":0,"container":"Carried",)j"
         R"j("_slim":{"n":"Opalo","t":"Weapon","v":4.0,"w":2.5},"_type":"Weapon","_category":"Weapons",)j"
         R"j("_max_tt":4.0,"_markup":1.5,"_market_price":2.5,"_tt_value":3.2,"_total_value":4.7,)j"
         R"j("_value_source":"custom","_is_absolute":true})j"},
        {"blueprint priced by its quality rating", Json{{"item_id", 3}, {"details", {{"QualityRating", 50}}}},
         R"j({"item_id":3,"details":{"QualityRating":50},"container":"Carried",)j"
         R"j("_slim":{"n":"Opalo Blueprint","t":"Blueprint","w":null,"m":1.2},"_type":"Blueprint",)j"
         R"j("_category":"Blueprints","_max_tt":null,"_markup":null,"_market_price":1.2,"_tt_value":null,)j"
         R"j("_total_value":1.7,"_value_source":"market","_is_absolute":true})j"},
        {"limited blueprints stack", Json{{"item_id", 4}, {"quantity", 10}},
         R"j({"item_id":4,"quantity":10,"container":"Carried",)j"
         R"j("_slim":{"n":"Opalo Blueprint (L)","t":"Blueprint","w":105},"_type":"Blueprint",)j"
         R"j("_category":"Blueprints","_max_tt":0.01,"_markup":null,"_market_price":105.0,"_tt_value":0.1,)j"
         R"j("_total_value":0.10500000000000001,"_value_source":"market","_is_absolute":false})j"},
        {"market price of 0 falls back to TT", Json{{"item_id", 5}, {"quantity", nullptr}},
         R"j({"item_id":5,"quantity":null,"container":"Carried",)j"
         R"j("_slim":{"n":"Opalo (L)","t":"Weapon","v":4.0,"w":0,"m":0},"_type":"Weapon","_category":"Weapons",)j"
         R"j("_max_tt":4.0,"_markup":null,"_market_price":0.0,"_tt_value":4.0,"_total_value":4.0,)j"
         R"j("_value_source":"default","_is_absolute":false})j"},
        {"pet from nutrio, odd keys ignored", Json{{"item_id", "6"}, {"quantity", "2"}},
         R"j({"item_id":"6","quantity":"2","container":"Carried","_slim":null,"_type":null,"_category":"Other",)j"
         R"j("_max_tt":null,"_markup":null,"_market_price":null,"_tt_value":null,"_total_value":null,)j"
         R"j("_value_source":"default","_is_absolute":true})j"},
        {"pet", Json{{"item_id", 6.0}},
         R"j({"item_id":6.0,"container":"Carried","_slim":{"n":"Pet","t":"Pet","nutrio":2500},"_type":"Pet",)j"
         R"j("_category":"Pets","_max_tt":25.0,"_markup":null,"_market_price":null,"_tt_value":25.0,)j"
         R"j("_total_value":25.0,"_value_source":"default","_is_absolute":true})j"},
        {"computed keys the row holds are overwritten in place",
         Json{{"_category", "mine"},
              {"item_id", 2},
              {"container", nullptr},
              {"_slim", 1},
              {"_value_source", "x"}},
         R"j({"_category":"Weapons","item_id":2,"container":"Carried",)j"
         R"j("_slim":{"n":"Opalo","t":"Weapon","v":4.0,"w":2.5},"_value_source":"custom","_type":"Weapon",)j"
         R"j("_max_tt":4.0,"_markup":1.5,"_market_price":2.5,"_tt_value":4.0,"_total_value":5.5,)j"
         R"j("_is_absolute":true})j"},
        {"a row that is no object", Json::array({1, 2}),
         R"j({"container":"Carried","_slim":null,"_type":null,"_category":"Other","_max_tt":null,)j"
         R"j("_markup":null,"_market_price":null,"_tt_value":null,"_total_value":null,)j"
         R"j("_value_source":"default","_is_absolute":true})j"},
    };
    for (const Case& c : cases) {
        // Text is compared because two Json values count 10 and 10.0 as equal, while here the
        // row's own 10 must stay an integer beside a computed 10.0. The text also pins the order
        // of the members.
        EXPECT_EQ(write_json(enrich_item(c.row, slims, markups)), c.enriched) << c.name;
        // Without the catalogue's copy the record is the same but for that
        // member; a "_slim" of the row's own stays as the row gave it.
        Json without = *read_json(c.enriched);
        // The row that brings a "_slim" of 1 takes the first branch, and the 1 must survive. In
        // the other rows the member has to be absent, not null.
        if (c.row.is_object() && c.row.contains("_slim"))
            without["_slim"] = c.row["_slim"];
        else
            without.erase("_slim");
        EXPECT_EQ(enrich_item(c.row, slims, markups, SlimMember::left_out), without) << c.name;
    }
    EXPECT_NO_THROW(enrich_item(nullptr, slims, markups));
    EXPECT_NO_THROW(enrich_item(Json::array({1, 2}), slims, markups));
}

}  // namespace
}  // namespace vardant::inventory_utils
