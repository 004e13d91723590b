// The import's reading of pasted text without any Qt: the two fixture exports
// against the service's catalogue, then the rules one literal at a time.
#include <gtest/gtest.h>

#include "client/api/exchange_catalogue.h"
#include "client/ui/dialogs/inventory/inventory_import.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/pages/inventory/worked_example.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vardant::ui {
namespace {

// Flattens the fake service's exchange fixture into the item list that process_items resolves
// names against.
Json catalogue() {
    return api::flatten_exchange_catalogue(
        Json::parse(test::read_file(test::inventory_service_fixtures() / "site/exchange.json")));
}

std::string fixture(const char* name) {
    return test::read_file(test::fixture_path("inventory/import") / name);
}

// Runs both stages of an import: reading the text into rows, then resolving and stacking them. An
// input error is recorded as a failure, but the second stage still runs.
ImportParse parse_text(const std::string& text, const Json& slims) {
    const ImportInput input = read_import_input(text);
    EXPECT_FALSE(input.error) << input.error.value_or("");
    return process_items(input.rows, slims);
}

// Key order and number kinds count: compare the written text.
void expect_lists(const ImportParse& parse, const std::string& expected_file) {
    // ASSERT leaves this helper alone, not the calling test, which goes on to its next check.
    ASSERT_FALSE(parse.error) << *parse.error;
    const Json expected = Json::parse(fixture(expected_file.c_str()));
    // As Json values 1 and 1.0 compare equal, so a quantity that turned into a decimal would slip
    // through a plain comparison.
    EXPECT_EQ(write_json(parse.resolved, JsonStyle::indented(2)),
              write_json(expected["resolved"], JsonStyle::indented(2)));
    EXPECT_EQ(write_json(parse.unresolved, JsonStyle::indented(2)),
              write_json(expected["unresolved"], JsonStyle::indented(2)));
}

Json slim(int64_t id, const char* name, const char* type = "Weapon", const char* gender = nullptr) {
    Json item = {{"i", id}, {"n", name}, {"t", type}};
    // Without a gender the key is left out, not set to null.
    if (gender) item["g"] = gender;
    return item;
}

TEST(InventoryImportParse, FixtureExportsGiveTheirExpectedItems) {
    const Json slims = catalogue();
    expect_lists(parse_text(fixture("export.tsv"), slims), "expected_import.json");
    expect_lists(parse_text(fixture("export.json"), slims), "expected_import_json.json");

    // The account site's clipboard may end lines with CR LF.
    std::string crlf;
    // Puts a CR before each LF. The expected file stays the same, so no CR may end up in the last
    // cell of a line.
    for (const char c : fixture("export.tsv")) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    expect_lists(parse_text(crlf, slims), "expected_import.json");
}

TEST(InventoryImportParse, TableColumnsAreFoundByTheirNormalisedHeaders) {
    EXPECT_FALSE(detect_and_parse_tsv("Name\tQuantity\nA\t1\n")) << "two header cells are no table";
    EXPECT_FALSE(detect_and_parse_tsv("Name\tQuantity\tValue\n")) << "no data line";
    EXPECT_FALSE(detect_and_parse_tsv("Thing\tCount\tValue\nA\t1\t2\n")) << "no name or quantity column";

    // Without an id column the rows are numbered from 1. The empty line and the one holding just
    // blanks are skipped and use up no number, so Axe gets 2. Cells are trimmed, the unreadable
    // quantity `x` becomes 1, and `+2` becomes 2.0.
    const auto rows =
        detect_and_parse_tsv("Item Name\tQty\tValue (PED)\n  Rifle \t 3 \t1.25\n\n \t \nAxe\tx\t+2\n");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, Json::parse(R"([
        {"id": 1, "item_name": "Rifle", "quantity": 3, "value": 1.25, "container": null, "containerRefId": null},
        {"id": 2, "item_name": "Axe", "quantity": 1, "value": 2.0, "container": null, "containerRefId": null}])"));

    // With both headers present `Name` wins, although `Item Name` stands first in the line.
    const auto both = detect_and_parse_tsv("Item Name\tName\tQuantity\nWrong\tRight\t1\n");
    ASSERT_TRUE(both);
    EXPECT_EQ((*both)[0]["item_name"], "Right");
}

TEST(InventoryImportParse, CellsReadAsTheirRulesSay) {
    struct Case {
        const char* quantity;
        const char* value;
        const char* reference;
        Json want_quantity;
        Json want_value;
        Json want_reference;
    };
    // A quantity is a whole number with an optional sign; anything else counts as 1, so `1,000`
    // gives 1 and not 1000, as does a number too large for 64 bits. A negative one is kept at this
    // stage. A value may have an exponent, but a comma, `nan`, `inf` or a double sign makes it
    // null. A reference must be a whole number, blanks around it allowed, or it is null: `3.0` is
    // refused.
    const std::vector<Case> cases = {
        {"1,000", "1,5", "null", 1, nullptr, nullptr},
        {"+7", "+0.25", " 12 ", 7, 0.25, 12},
        {"-3", "nan", "x", -3, nullptr, nullptr},
        {"2.5", "inf", "", 1, nullptr, nullptr},
        {"1_000", "1e2", "+4", 1, 100.0, 4},
        {"99999999999999999999", "++1", "3.0", 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("id\tName\tQty\tValue\tContainer Ref\n7\tA\t") + c.quantity +
                                 "\t" + c.value + "\t" + c.reference + "\n";
        const auto rows = detect_and_parse_tsv(text);
        ASSERT_TRUE(rows) << text;
        const Json& row = (*rows)[0];
        EXPECT_EQ(row["quantity"], c.want_quantity) << c.quantity;
        EXPECT_EQ(row["value"], c.want_value) << c.value;
        EXPECT_EQ(row["containerRefId"], c.want_reference) << c.reference;
    }
    // Outer blanks go first, then the enclosing quotes, and doubled quotes inside become single
    // ones. A field whose quote is never closed stays as written.
    EXPECT_EQ(parse_tsv_field(R"(  "A ""B"" C"  )"), R"(A "B" C)");
    EXPECT_EQ(parse_tsv_field(R"("")"), "");
    EXPECT_EQ(parse_tsv_field(R"("open)"), R"("open)");
}

TEST(InventoryImportParse, JsonFieldsTakeTheFirstPresentKeyOfAnAcceptedKind) {
    const Json slims = Json::array({slim(2001, "Rifle")});
    // Returns the row's item whether or not its name was resolved, and null if the row gave no
    // item at all.
    const auto one = [&](const char* row) {
        const ImportParse parse = process_items(Json::array({Json::parse(row)}), slims);
        const Json& list = parse.resolved.empty() ? parse.unresolved : parse.resolved;
        return list.empty() ? Json(nullptr) : list[0];
    };
    // A value of 0 is no value; a quantity of 0 falls through to the default.
    EXPECT_EQ(one(R"({"name": "Rifle", "value": 0, "Value": 3})")["value"], 3.0);
    // No other key follows to supply a value, so the result is null and not 0.
    EXPECT_EQ(one(R"({"name": "Rifle", "value": 0})")["value"], nullptr);
    EXPECT_EQ(one(R"({"name": "Rifle", "quantity": 0, "Qty": 4})")["quantity"], 4);
    // A refused kind ends the search for that field.
    EXPECT_EQ(one(R"({"name": "Rifle", "quantity": "9", "Qty": 4})")["quantity"], 1);
    // The list under `item_name` ends the search although `name` would fit, so the row has no name
    // and gives no item.
    EXPECT_EQ(one(R"({"item_name": ["Rifle"], "name": "Rifle"})"), nullptr);
    // A number is accepted as a name and turned into text; it then lands among the unresolved
    // items.
    EXPECT_EQ(one(R"({"name": 12.5})")["item_name"], "12.5");
    // Numbers beyond exact integers are no quantity.
    EXPECT_EQ(one(R"({"name": "Rifle", "quantity": 1e300})")["quantity"], 1);
    EXPECT_EQ(one(R"({"name": "Rifle", "quantity": -1e300})")["quantity"], 1);
    // The instance key keeps the row out of stacking, where the lowest quantity is 1. Here a
    // negative quantity ends at 0.
    EXPECT_EQ(one(R"({"name": "Rifle", "instance_key": "k", "quantity": -2.7})")["quantity"], 0);
    // Text is accepted for a value, after trimming, though the same kind is refused for a quantity
    // above.
    EXPECT_EQ(one(R"({"name": "  Rifle  ", "value": " 1.5 "})")["value"], 1.5);
    EXPECT_EQ(one(R"({"name": "Rifle", "value": "lots"})")["value"], nullptr);
}

TEST(InventoryImportParse, NamesResolveThroughTheCatalogueAndItsAliases) {
    // The entries differ in type, gender and existing tags, because these decide which extra names
    // an item can be found under.
    const NameLookup lookup = build_name_lookup(Json::array({
        slim(1, "Fennec", "Pet"),
        slim(2, "Ol Rusty"),
        slim(3, "Shiny Armor (L)", "Armor", "Both"),
        slim(4, "Coat", "Clothing", "Both"),
        slim(5, "Plain Armor (L)", "Armor", "Male"),
        slim(6, "Hat (M)", "Clothing", "Both"),
    }));
    // An id of 0 means that the name was not found. Case, repeated blanks and the apostrophe make
    // no difference, and a pet is found with or without one `Pet` after its name. An item for both
    // genders also answers to its (M) and (F) forms, while Plain Armor, for one gender, gets no
    // such aliases. Hat already carries (M), so no (F) form is made for it.
    const std::vector<std::pair<const char*, int64_t>> cases = {
        {"Fennec Pet", 1},
        {"fennec", 1},
        {"Ol' Rusty", 2},
        {"OL   RUSTY", 2},
        {"Shiny Armor (F, L)", 3},
        {"Shiny Armor (M, L)", 3},
        {"Coat (F)", 4},
        {"Coat (M)", 4},
        {"Coat", 4},
        {"Plain Armor (F, L)", 0},
        {"Hat (M)", 6},
        {"Hat (F)", 0},
        {"Rusty", 0},
        {"Fennec Pet Pet", 0},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(resolve_item_id(name, lookup), id) << name;

    // A name that already has a gender tag gets no aliases, wherever the tag stands in its group.
    EXPECT_TRUE(generate_gender_aliases("Hide Armor (M)").empty());
    EXPECT_TRUE(generate_gender_aliases("Hide Armor (M, L)").empty());
    EXPECT_TRUE(generate_gender_aliases("Hide Armor (L,  F)").empty());
    EXPECT_TRUE(generate_gender_aliases("").empty());
    // Without a closing group a new one is added; otherwise the gender goes in front of the tags
    // in the last group, and the blanks before that group shrink to one.
    EXPECT_EQ(generate_gender_aliases("Coat"), (std::vector<std::string>{"Coat (M)", "Coat (F)"}));
    EXPECT_EQ(generate_gender_aliases("Shiny Armor  (L)"),
              (std::vector<std::string>{"Shiny Armor (M, L)", "Shiny Armor (F, L)"}));
    EXPECT_EQ(generate_gender_aliases("A (x) B (y)"),
              (std::vector<std::string>{"A (x) B (M, y)", "A (x) B (F, y)"}));
}

TEST(InventoryImportParse, StackingFollowsTheIdRangesAndTheLimitedTag) {
    struct Case {
        int64_t id;
        const char* name;
        bool stackable;
    };
    // Ids from 1,000,000 to 1,999,999 and from 10,000,000 to 10,199,999 stack whatever their name.
    // From 6,000,000 to 6,999,999 the name must also end in a group, after a space, that holds `L`
    // as a tag. A blank after the comma spoils the match: `(M,L)` stacks and `(M, L)` does not.
    // Outside these ranges the tag has no effect, as id 0 shows.
    const std::vector<Case> cases = {
        {0, "X (L)", false},
        {1'000'000, "Ore", true},
        {1'999'999, "Ore", true},
        {2'000'000, "Ore", false},
        {6'000'000, "X (M,L)", true},
        {6'999'999, "X (L)", true},
        {6'000'001, "Y (M, L)", false},
        {6'000'002, "Z (L) x", false},
        {6'000'003, "W (L)(M)", false},
        {10'000'000, "Pill", true},
        {10'199'999, "Pill", true},
        {10'200'000, "Pill", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_stackable_by_id(c.id, c.name), c.stackable) << c.id << " " << c.name;
    EXPECT_TRUE(import_name_has_tag("Gun (A,L)", "L"));
    EXPECT_FALSE(import_name_has_tag("Gun(L)", "L")) << "the group needs one space before it";

    // The two blueprints differ by one blank in their group, so the first stacks by id and the
    // second does not.
    const Json slims = Json::array({slim(6'000'010, "X (M,L)", "Blueprint"),
                                    slim(6'000'011, "Y (M, L)", "Blueprint"), slim(2001, "Rifle")});
    const ImportParse stacks = process_items(Json::parse(R"J([
        {"name": "X (M,L)", "quantity": 2, "container": "STORAGE (Calypso)"},
        {"name": "X (M,L)", "quantity": 0, "value": 1, "container": "STORAGE (Calypso)"},
        {"name": "Y (M, L)", "container": "STORAGE (Calypso)"},
        {"name": "Rifle"}, {"name": "Rifle", "quantity": -4},
        {"name": "Rifle", "instance_key": "r", "quantity": 5}, {"name": "Rifle", "instance_key": "r", "quantity": 5}])J"),
                                             slims);
    // Seven rows become five: the two `X (M,L)` rows merge, and so do the two rifles without an
    // instance key.
    ASSERT_EQ(stacks.resolved.size(), 5u);
    // 2 from the first row plus 1 from the second, whose 0 counts as 1.
    EXPECT_EQ(stacks.resolved[0]["quantity"], 3);
    EXPECT_EQ(stacks.resolved[0]["value"], 1.0);
    EXPECT_EQ(stacks.resolved[0]["instance_key"], nullptr);
    // An item that does not stack by id gets a made-up key from its planet, or `stack:inventory`
    // without one, so rows of the same item in one place can still merge. Items that stack by id
    // keep a null key.
    EXPECT_EQ(stacks.resolved[1]["instance_key"], "stack:Calypso");
    EXPECT_EQ(stacks.resolved[2]["instance_key"], "stack:inventory");
    // The missing quantity counts as 1 and the -4 as 1, which makes 2.
    EXPECT_EQ(stacks.resolved[2]["quantity"], 2) << "a quantity below 1 counts as 1 in a stack";
    EXPECT_EQ(stacks.resolved[3]["instance_key"], "r");
    EXPECT_EQ(stacks.resolved[4]["instance_key"], "r") << "rows with an instance key never merge";
}

TEST(InventoryImportParse, ContainerReferencesFindStorageAndPath) {
    // Ids are matched by kind as well as by number: 2.0 is met by a reference of 2, but the text
    // "3" is not met by the number 3. Rows 6 and 7 contain each other, so following the references
    // must stop by itself.
    const Json rows = Json::parse(R"J([
        {"id": 1, "name": "Crate", "container": "STORAGE (Arkadia)"},
        {"id": 2.0, "name": "Bag", "container_ref_id": 1},
        {"id": "3", "name": "Box", "containerRefId": 2},
        {"id": 4, "name": "Gun", "containerRefId": 3},
        {"id": 5, "name": "Gem", "containerRefId": "3"},
        {"id": 6, "name": "Loop A", "containerRefId": 7},
        {"id": 7, "name": "Loop B", "containerRefId": 6},
        {"id": 8, "name": "Looped", "containerRefId": 6, "container": "Carried"},
        {"id": 9, "name": "Lost", "containerRefId": 99, "container": " STORAGE ( Calypso ) "},
        {"id": 10, "name": "Sold", "container": "auction"},
        {"id": 11, "name": "Nameless", "containerRefId": 12},
        {"id": 12, "ItemName": "Hidden", "container": "STORAGE (Cyrene)"},
        {"id": 1e300, "name": "Huge", "container": "STORAGE (Monria)"},
        {"id": 13, "name": "Far", "containerRefId": 1e300}])J");
    // With an empty catalogue no name resolves, so the items are all looked up in the unresolved
    // list.
    const ImportParse parse = process_items(rows, Json::array());
    std::map<std::string, std::pair<Json, Json>> got;
    for (const Json& item : parse.unresolved)
        got[item["item_name"].get<std::string>()] = {item["container"], item["container_path"]};
    const auto expect = [&](const char* name, const Json& planet, const Json& path) {
        ASSERT_TRUE(got.contains(name)) << name;
        EXPECT_EQ(got[name].first, planet) << name;
        EXPECT_EQ(got[name].second, path) << name;
    };
    // The path names the containers from the outermost inwards and leaves out the item itself; the
    // planet comes from the storage text of the outermost one.
    expect("Bag", "Arkadia", "Crate#1");
    expect("Box", "Arkadia", "Crate#1 > Bag#2");
    // A number reference never meets a text id.
    expect("Gun", nullptr, nullptr);
    expect("Gem", "Arkadia", "Crate#1 > Bag#2 > Box#3");
    // The walk starts at the parent and stops at the first id it has met before. From row 6 it
    // goes to 7, then 6, then stops at 7; read from the outside this is `Loop A#6 > Loop B#7`.
    expect("Loop A", nullptr, "Loop A#6 > Loop B#7");
    expect("Looped", nullptr, "Loop B#7 > Loop A#6");
    // Reference 99 meets no row, so the planet comes from the item's own container text and there
    // is no path.
    expect("Lost", "Calypso", nullptr);
    // Rows whose container is the auction are left out of the import.
    EXPECT_FALSE(got.contains("Sold"));
    // The path does not take row 12's `ItemName`; it falls back to that row's container text.
    expect("Nameless", "Cyrene", "STORAGE (Cyrene)#12");
    // A reference of 1e300 finds nothing, although the row named Huge has the same id.
    expect("Far", nullptr, nullptr);
}

TEST(InventoryImportParse, PlanetsComeOnlyFromStorageTexts) {
    // The text must be the word storage in any case, a space, and one group at the very end
    // without brackets inside. Blanks at the edges of the planet's name are dropped and those
    // within it kept, as in `Next Island`.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
        {"STORAGE (Calypso)", "Calypso"},   {"storage ( Calypso )", "Calypso"},
        {"STORAGE (A) x", std::nullopt},    {"STORAGE (A (B))", std::nullopt},
        {"STORAGE(Calypso)", std::nullopt}, {"Carried", std::nullopt},
        {std::nullopt, std::nullopt},       {"Storage (Next Island)", "Next Island"},
    };
    for (const auto& [storage, planet] : cases)
        EXPECT_EQ(extract_planet(storage), planet) << storage.value_or("-");
}

TEST(InventoryImportParse, PreviewDiffMarksItemsAgainstTheCurrentInventory) {
    const Json slims = catalogue();
    ImportParse parse = parse_text(fixture("export.tsv"), slims);
    // The marks are written into the items passed in, which is why `parse` is not const. An old
    // quantity is added to changed items and left out of those that stayed the same. Items without
    // a catalogue match are marked too.
    DiffCounts counts = compute_diff(parse.resolved, parse.unresolved, test::worked_example().enriched);
    EXPECT_EQ(counts, (DiffCounts{7, 1, 5, 1}));
    EXPECT_EQ(parse.resolved[3]["_status"], "changed");
    EXPECT_EQ(parse.resolved[3]["_old_qty"], 1);
    EXPECT_EQ(parse.resolved[5]["_status"], "same");
    EXPECT_FALSE(parse.resolved[5].contains("_old_qty"));
    EXPECT_EQ(parse.unresolved[0]["_status"], "new");

    // "Carried" on the page and no container in the import are one place.
    const std::vector<Json> current = {
        Json::parse(R"({"item_id": 7, "quantity": 2, "container": "Carried", "instance_key": null})"),
        Json::parse(R"({"item_id": 8, "quantity": 1, "container": null, "instance_key": ""})")};
    Json items = Json::parse(R"([
        {"item_id": 7, "quantity": 2, "container": null, "instance_key": null},
        {"item_id": 8, "quantity": 3, "container": null, "instance_key": null}])");
    // A named array, because compute_diff writes its marks into this argument as well.
    Json none = Json::array();
    // Item 7 has 2 on both sides and counts as the same. Item 8 has 3 against 1 and counts as
    // changed, its null instance key matching the empty text in the inventory.
    counts = compute_diff(items, none, current);
    EXPECT_EQ(counts, (DiffCounts{0, 1, 0, 1}));
    EXPECT_EQ(items[1]["_old_qty"], 1);
}

TEST(InventoryImportParse, InputErrorsAreTheTextsTheUserSees) {
    // Text of blanks counts as no text. A lone number or an empty list holds no items, while an
    // object without a usable `items` list gets the message about the expected form.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Please paste or load some data."},
        {" \n\t ", "Please paste or load some data."},
        {"[]", "No items found in the pasted data."},
        {R"({"items": []})", "No items found in the pasted data."},
        {"5", "No items found in the pasted data."},
        {R"({"foo": 1})", "JSON must be an array or an object with an \"items\" array."},
        {R"({"items": 5})", "JSON must be an array or an object with an \"items\" array."},
        {std::string(100000, '['), "Could not parse input: nesting deeper than 64 levels"},
    };
    // A missing error becomes an empty text, which matches none of the expected ones. The cut to
    // 20 characters keeps the very long input out of the failure message.
    for (const auto& [text, error] : cases)
        EXPECT_EQ(read_import_input(text).error.value_or(""), error) << text.substr(0, 20);
    // Just the beginning is compared, since the rest describes the particular parse failure.
    EXPECT_TRUE(read_import_input("nonsense").error.value_or("").starts_with("Could not parse input: "));
    // The depth limit itself still passes: 64 nested lists are read, and 65 are refused.
    EXPECT_FALSE(read_import_input(std::string(64, '[') + std::string(64, ']')).error);
    EXPECT_TRUE(read_import_input(std::string(65, '[') + std::string(65, ']')).error);
    // Brackets inside texts are no nesting.
    EXPECT_FALSE(read_import_input(R"([{"name": "\")" + std::string(100, '[') + R"("}])").error);
    // `items` is preferred over `Inventory` when an object has both.
    EXPECT_EQ(read_import_input(R"({"Inventory": [1], "items": [2]})").rows, Json::array({2}));

    Json many = Json::array();
    // The loop adds 30,001 rows, one above the limit; erasing one gives exactly 30,000, which
    // passes. Past the limit the parse reports an error and does not cut the list short.
    for (int i = 0; i <= 30000; ++i) many.push_back({{"name", "A"}});
    EXPECT_EQ(process_items(many, Json::array()).error, "Too many items (30,001). Maximum 30,000.");
    many.erase(many.size() - 1);
    EXPECT_FALSE(process_items(many, Json::array()).error);
}

}  // namespace
}  // namespace vardant::ui
