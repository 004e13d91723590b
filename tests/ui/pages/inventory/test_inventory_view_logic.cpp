// The inventory page's Qt-free reckoning on the worked example: planet box,
// filters, summary and container tree, plus the markup editor's reading of
// typed text and the preference record's typed reading.
#include <gtest/gtest.h>

#include "client/ui/pages/inventory/inventory_view_logic.h"
#include "tests/support/inventory/inventory_generator.h"
#include "tests/ui/pages/inventory/worked_example.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace vardant::ui {
namespace {

// The result points into `records`, so the vector must outlive it and must not grow or be
// reordered while the pointers are in use.
std::vector<const Json*> pointers(const std::vector<Json>& records, const std::vector<std::size_t>& indices) {
    std::vector<const Json*> out;
    for (const auto i : indices) out.push_back(&records[i]);
    return out;
}

std::vector<const Json*> all(const std::vector<Json>& records) {
    std::vector<const Json*> out;
    for (const Json& record : records) out.push_back(&record);
    return out;
}

// The name the tree gives a record's leaf.
std::string leaf_name(const Json& record) {
    return string_member(record, "item_name") + quantity_suffix(quantity_of(record));
}

// Goes through leaf_name, so expected names carry the quantity suffix, as in "Sample Blueprint (L)
// (x30)".
std::vector<std::string> names_of(const std::vector<const Json*>& records) {
    std::vector<std::string> names;
    for (const Json* record : records) names.push_back(leaf_name(*record));
    return names;
}

// Arguments left out stay at "all" or an empty search, so a case names just the filters it is
// about.
InventoryFilter by(std::string planet, std::string category = "all", std::string markup = "all",
                   std::string search = "") {
    return InventoryFilter{std::move(planet), std::move(category), std::move(markup), std::move(search)};
}

// Each test gets its own freshly built example. `lowered` is built from `example`, so it has to
// stay declared after it: members are initialised in declaration order.
class InventoryViewLogic : public ::testing::Test {
protected:
    test::WorkedExample example = test::worked_example();
    std::vector<std::string> lowered = lowered_names(example.enriched);

    // filter_items answers with indices into the enriched records, and `lowered` must run parallel
    // to those records.
    std::vector<const Json*> passing(const InventoryFilter& filter) {
        return pointers(example.enriched, filter_items(example.enriched, lowered, filter));
    }
};

// The second list leaves one entry: 3 with 12.5, its text trimmed before reading. The texts "nan"
// and "inf", a missing or null markup and an entry without item_id are all dropped rather than
// stored as zero.
TEST_F(InventoryViewLogic, LookupsSkipMarkupsThatAreNoFiniteNumber) {
    EXPECT_EQ(example.slims.size(), 10u);
    EXPECT_EQ(example.markups, (inventory_utils::MarkupLookup{{2002, 150.0}}));
    const Json entries = Json::parse(R"([{"item_id": 1, "markup": "nan"}, {"item_id": 2, "markup": "inf"},
        {"item_id": 3, "markup": " 12.5 "}, {"item_id": 4}, {"markup": 5}, {"item_id": 6, "markup": null}])");
    EXPECT_EQ(markup_lookup(entries), (inventory_utils::MarkupLookup{{3, 12.5}}));
}

// The counts of the single planets add up to the first entry: 2 + 3 + 2 = 7. An empty inventory
// still offers "All Planets (0)", so the list has an entry to select.
TEST_F(InventoryViewLogic, PlanetsListEachContainerInTextOrderWithCarriedLast) {
    const std::vector<PlanetEntry> expected = {{"All Planets (7)", "all"},
                                               {"Arkadia (2)", "Arkadia"},
                                               {"Calypso (3)", "Calypso"},
                                               {"Carried (2)", "Carried"}};
    EXPECT_EQ(planet_entries(example.enriched), expected);
    EXPECT_EQ(planet_entries({}), (std::vector<PlanetEntry>{{"All Planets (0)", "all"}}));
}

TEST_F(InventoryViewLogic, FiltersAndSummaries) {
    struct Case {
        InventoryFilter filter;
        std::string summary;
        std::vector<std::string> names;
    };
    // An empty name list means the names are not compared, not that nothing passed. The search
    // case has outer blanks and mixed case, which must not matter, while its inner blank has to
    // match.
    const std::vector<Case> cases = {
        {{}, "7 items  |  TT: 78.05 PED  |  Est: 115.08 PED  |  Unknown: 3.25 PED", {}},
        {by("Arkadia"),
         "2 items  |  TT: 18.00 PED  |  Est: 30.00 PED",
         {"Sample Pistol (L)", "Sample Blueprint"}},
        {by("all", "Weapons"),
         "2 items  |  TT: 60.50 PED  |  Est: 84.50 PED",
         {"Sample Rifle", "Sample Pistol (L)"}},
        {by("all", "all", "has-markup"),
         "1 items  |  TT: 18.00 PED  |  Est: 27.00 PED",
         {"Sample Pistol (L)"}},
        {by("all", "all", "no-markup"),
         "6 items  |  TT: 60.05 PED  |  Est: 88.08 PED  |  Unknown: 3.25 PED",
         {}},
        {by("all", "all", "all", "  SAMPLE bl "),
         "2 items  |  TT: 0.30 PED  |  Est: 3.33 PED",
         {"Sample Blueprint", "Sample Blueprint (L) (x30)"}},
        {by("Carried", "all", "all", "mystery"),
         "1 items  |  TT: 3.25 PED  |  Est: 3.25 PED  |  Unknown: 3.25 PED",
         {"Mystery Thing"}},
        {by("Cyrene"), "0 items  |  TT: 0.00 PED  |  Est: 0.00 PED", {}},
    };
    // The page sums the parts it read once per valuing: the same figures.
    const std::vector<SummaryPart> parts = summary_parts(example.enriched);
    // Each filter is summed in two ways, from the records themselves and from the parts picked by
    // index, and both must give the same text. The expected summary doubles as the label of a
    // failing case.
    for (const auto& c : cases) {
        const auto records = passing(c.filter);
        EXPECT_EQ(summary_text(summarize(records)), c.summary) << c.summary;
        EXPECT_EQ(summary_text(summarize(parts, filter_items(example.enriched, lowered, c.filter))),
                  c.summary)
            << c.summary;
        // Names are compared in order too, so a filter that reordered the records would fail here.
        if (!c.names.empty()) {
            EXPECT_EQ(names_of(records), c.names) << c.summary;
        }
    }
}

// The Unknown part appears for an amount above zero and is left out at 0. The record with null
// values still counts as one item but adds nothing to either sum.
TEST_F(InventoryViewLogic, SummaryCountsThousandsAndOnlyPositiveUnknown) {
    InventorySummary summary{12345, 1234.5, 2000, 0};
    EXPECT_EQ(summary_text(summary), "12,345 items  |  TT: 1,234.50 PED  |  Est: 2,000.00 PED");
    const Json unresolved_free = {{"item_id", 0}, {"_tt_value", nullptr}, {"_total_value", nullptr}};
    EXPECT_EQ(summary_text(summarize({&unresolved_free})), "1 items  |  TT: 0.00 PED  |  Est: 0.00 PED");
}

// The expected look of one tree node. Sums are kept as formatted text, so they compare to the cent
// without floating-point noise.
struct Node {
    std::string name;
    int64_t count;
    std::string tt;
    std::string est;
    std::vector<std::string> leaves;
};

// The tree of `records[indices]` (all when none are given), each node's
// leaves in the order of their lower-cased names, with the containers it was
// made from.
struct ShownTree {
    // The tree is stored flat: a node holds half-open ranges into the shared `children` and
    // `leaves` arrays, and node 0 is the top. Nodes refer to containers by index, so `paths` has
    // to be the very object the tree was built from and is kept beside it.
    ContainerPaths paths;
    ContainerTree tree;

    std::vector<std::uint32_t> children(std::uint32_t node) const {
        // The checked lookup makes a bad node number throw and fail the test instead of reading
        // past the array.
        const auto& at = tree.nodes.at(node);
        return {tree.children.begin() + static_cast<std::ptrdiff_t>(at.first_child),
                tree.children.begin() + static_cast<std::ptrdiff_t>(at.end_child)};
    }
    // The numbers returned are positions in the full record list, also when the tree was built
    // from a selection.
    std::vector<std::size_t> leaves(std::uint32_t node) const {
        const auto& at = tree.nodes.at(node);
        return {tree.leaves.begin() + static_cast<std::ptrdiff_t>(at.first_leaf),
                tree.leaves.begin() + static_cast<std::ptrdiff_t>(at.end_leaf)};
    }
    // Gives the raw segment, such as "Bag#34", where display_name would shorten it to "Bag".
    std::string segment(std::uint32_t node) const {
        return paths.containers.at(tree.nodes.at(node).container).segment;
    }
    // The `place`th child of `node`, checked.
    std::uint32_t child(std::uint32_t node, std::size_t place) const { return children(node).at(place); }
};

// Empty `indices` stand for all records, so a tree of no records cannot be asked for through this
// helper unless `records` is empty as well.
ShownTree tree_of(const std::vector<Json>& records, std::vector<std::size_t> indices = {}) {
    const auto names = lowered_names(records);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> name_order;  // each name's place: the names before it
    // Equal names get the same place because lower_bound finds the first of them. For the names b,
    // a, c, d the places are 1, 0, 2, 3, kept in record order and not in sorted order.
    for (const std::string& name : names)
        name_order.push_back(
            static_cast<double>(std::lower_bound(sorted.begin(), sorted.end(), name) - sorted.begin()));
    if (indices.empty()) {
        indices.resize(records.size());
        std::iota(indices.begin(), indices.end(), std::size_t{0});
    }
    ShownTree shown;
    // Paths, parts and name places are worked out for all records, and `indices` then selects from
    // them. All of these must therefore come from the same, unfiltered list.
    shown.paths = container_paths(records);
    shown.tree = build_container_tree(shown.paths, summary_parts(records), name_order, indices);
    return shown;
}

// `records` must be the list given to tree_of, since the leaf numbers index into it.
Node node_of(const ShownTree& shown, std::uint32_t node, const std::vector<Json>& records) {
    std::vector<std::string> leaves;
    for (const std::size_t i : shown.leaves(node)) leaves.push_back(leaf_name(records[i]));
    const auto& at = shown.tree.nodes.at(node);
    return {display_name(shown.segment(node)), at.count, inventory_utils::format_ped(at.tt),
            inventory_utils::format_ped(at.est), leaves};
}

// Uses EXPECT throughout, so one wrong field does not hide the others; the expected name tells
// which node failed.
void expect_node(const std::vector<Json>& records, const ShownTree& shown, std::uint32_t node,
                 const Node& expected) {
    const Node got = node_of(shown, node, records);
    EXPECT_EQ(got.name, expected.name);
    EXPECT_EQ(got.count, expected.count) << expected.name;
    EXPECT_EQ(got.tt, expected.tt) << expected.name;
    EXPECT_EQ(got.est, expected.est) << expected.name;
    EXPECT_EQ(got.leaves, expected.leaves) << expected.name;
}

TEST_F(InventoryViewLogic, TreeGroupsByPathWithSumsAtEveryLevel) {
    const std::vector<Json>& records = example.enriched;
    const ShownTree shown = tree_of(records);
    const auto roots = shown.children(0);
    // The size is asserted first because the checks below index `roots` directly.
    ASSERT_EQ(roots.size(), 4u);
    expect_node(records, shown, roots[0], {"Box", 2, "42.50", "60.50", {"Sample Blueprint"}});
    ASSERT_EQ(shown.children(roots[0]).size(), 1u);
    expect_node(records, shown, shown.child(roots[0], 0), {"Bag", 1, "42.50", "57.50", {"Sample Rifle"}});
    // The reference is dropped for display only; the segment itself keeps it, so two bags with
    // different numbers can be told apart.
    EXPECT_EQ(shown.segment(shown.child(roots[0], 0)), "Bag#34");
    expect_node(records, shown, roots[1], {"Crate#A1", 1, "18.00", "27.00", {"Sample Pistol (L)"}});
    expect_node(
        records, shown, roots[2],
        {"STORAGE (Calypso)", 2, "10.30", "12.33", {"Lysterium Ingot (x200)", "Sample Blueprint (L) (x30)"}});
    expect_node(records, shown, roots[3],
                {"STORAGE (Carried)", 2, "7.25", "15.25", {"Mystery Thing", "Sample Deed (x4)"}});
    // A container holding items but no containers has an empty child range.
    EXPECT_TRUE(shown.children(roots[1]).empty());
    // The top node stands for every record shown.
    EXPECT_EQ(shown.tree.nodes[0].count, static_cast<int64_t>(records.size()));
    EXPECT_TRUE(shown.leaves(0).empty());
}

// Box adds up all three records under it: 1 + 2 + 4 = 7.00 TT. Its estimate is 4.00, because a
// record without _total_value adds zero instead of falling back to its TT value. The fourth record
// has an empty path and is placed by its container.
TEST_F(InventoryViewLogic, TreeSharesNodesOfGroupsPassingThroughThem) {
    const std::vector<Json> rows = {
        {{"item_name", "b"}, {"container_path", " Box#12 >  Bag#34 > Pouch#1"}, {"_tt_value", 1.0}},
        {{"item_name", "a"},
         {"container_path", "Box#12 > Bag#34"},
         {"_tt_value", 2.0},
         {"_total_value", 4.0}},
        {{"item_name", "C"}, {"container_path", "Box#12 > Bag#35"}, {"_tt_value", 4.0}},
        {{"item_name", "d"}, {"container_path", ""}, {"container", "Calypso"}},
    };
    const ShownTree all = tree_of(rows);
    const auto roots = all.children(0);
    ASSERT_EQ(roots.size(), 2u);
    expect_node(rows, all, roots[0], {"Box", 3, "7.00", "4.00", {}});
    // Bag#34 and Bag#35 both show as "Bag" but remain two nodes, since grouping goes by the full
    // segment.
    ASSERT_EQ(all.children(roots[0]).size(), 2u);
    // Bag#34 is the end of one path and a stop on another: "a" is its leaf, while "b" lies in
    // Pouch and enters only its count and sums, 1 + 2 = 3.00.
    expect_node(rows, all, all.child(roots[0], 0), {"Bag", 2, "3.00", "4.00", {"a"}});
    expect_node(rows, all, all.child(all.child(roots[0], 0), 0), {"Pouch", 1, "1.00", "0.00", {"b"}});
    expect_node(rows, all, all.child(roots[0], 1), {"Bag", 1, "4.00", "0.00", {"C"}});
    expect_node(rows, all, roots[1], {"STORAGE (Calypso)", 1, "0.00", "0.00", {"d"}});

    // Only the records shown: a node none of them lies under is not made.
    const ShownTree shown = tree_of(rows, {0, 3});
    const auto shown_roots = shown.children(0);
    ASSERT_EQ(shown_roots.size(), 2u);
    // The five are the top, Box, Bag#34, Pouch and the storage node. Bag#35 held just the record
    // left out, so it gets no node.
    EXPECT_EQ(shown.tree.nodes.size(), 5u);
    expect_node(rows, shown, shown_roots[0], {"Box", 1, "1.00", "0.00", {}});
    ASSERT_EQ(shown.children(shown_roots[0]).size(), 1u);
    expect_node(rows, shown, shown.child(shown_roots[0], 0), {"Bag", 1, "1.00", "0.00", {}});
    expect_node(rows, shown, shown.child(shown.child(shown_roots[0], 0), 0),
                {"Pouch", 1, "1.00", "0.00", {"b"}});
    expect_node(rows, shown, shown_roots[1], {"STORAGE (Calypso)", 1, "0.00", "0.00", {"d"}});
}

// Segments are trimmed, an empty one is a container of its own, and a path
// is split at the first separator each time: paths that look alike stay apart.
TEST_F(InventoryViewLogic, TreeSplitsPathsAtEachSeparatorAndTrimsEverySegment) {
    // The separator is " > " with its blanks. In "A > > B" the first one uses up the blank before
    // the second sign, so "> B" remains as one segment. With two blanks between the signs a second
    // separator is found, and an empty segment lies between A and B.
    const std::vector<Json> rows = {
        {{"item_name", "a"}, {"container_path", " A >  > B"}},  // A, "", B
        {{"item_name", "b"}, {"container_path", "A > > B"}},    // A, "> B"
        {{"item_name", "c"}, {"container_path", "A"}},
        {{"item_name", "d"}, {"container_path", "A!"}},
        {{"item_name", "e"}, {"container_path", ""}, {"container", ""}},
        {{"item_name", "f"}, {"container_path", "A >  > B  "}},
        {{"item_name", "g"}, {"container_path", "A > "}},  // the root itself
    };
    const ShownTree shown = tree_of(rows);
    const auto roots = shown.children(0);
    ASSERT_EQ(roots.size(), 3u);
    // Five of the seven records start at A: a, b, c, f and g. Only c and g are its own leaves,
    // because an empty segment at the end of a path adds no container.
    expect_node(rows, shown, roots[0], {"A", 5, "0.00", "0.00", {"c", "g"}});
    expect_node(rows, shown, roots[1], {"A!", 1, "0.00", "0.00", {"d"}});
    expect_node(rows, shown, roots[2], {"STORAGE ()", 1, "0.00", "0.00", {"e"}});
    ASSERT_EQ(shown.children(roots[0]).size(), 2u);
    const std::uint32_t empty = shown.child(roots[0], 0);
    expect_node(rows, shown, empty, {"", 2, "0.00", "0.00", {}});
    expect_node(rows, shown, shown.child(empty, 0), {"B", 2, "0.00", "0.00", {"a", "f"}});
    expect_node(rows, shown, shown.child(roots[0], 1), {"> B", 1, "0.00", "0.00", {"b"}});
    // The six are A, the empty one, B, "> B", "A!" and "STORAGE ()". Records a and f share theirs
    // although their blanks differ.
    EXPECT_EQ(shown.paths.containers.size(), 6u);
}

// Every record lands once in the tree, and every node's sums are those of
// the records beneath it, on a generated inventory five levels deep.
int64_t check_node(const std::vector<Json>& records, const ShownTree& shown, std::uint32_t node, double& tt,
                   std::vector<int>& seen) {
    // Recounts the subtree from the records and compares it with the stored figures. Returns the
    // count and hands back the sum through `tt`.
    const auto leaves = shown.leaves(node);
    int64_t count = static_cast<int64_t>(leaves.size());
    double node_tt = 0;
    for (const std::size_t leaf : leaves) {
        // Counts visits instead of setting a flag, so a record placed under two nodes shows up as
        // 2.
        ++seen.at(leaf);
        // A missing or null value counts as zero, in step with the sums the tree stores.
        node_tt += optional_number_member(records[leaf], "_tt_value").value_or(0);
    }
    for (const std::uint32_t child : shown.children(node)) {
        // The link back up must agree with the child range through which the node was reached.
        EXPECT_EQ(shown.tree.nodes[child].parent, node);
        double child_tt = 0;
        count += check_node(records, shown, child, child_tt, seen);
        node_tt += child_tt;
    }
    EXPECT_EQ(count, shown.tree.nodes[node].count) << node;
    // Compared with a tolerance, because adding the same doubles in another order can change the
    // last digits.
    EXPECT_NEAR(node_tt, shown.tree.nodes[node].tt, 1e-6) << node;
    // Overwrites the caller's value rather than adding to it, so the caller adds up its children
    // itself and may reuse the variable.
    tt = node_tt;
    return count;
}

// Checks by recounting instead of by fixed figures, so the shape of the generated data may change
// as long as the totals asserted here hold.
TEST(InventoryGeneratedTree, HoldsEveryRecordOnceWithItsSums) {
    const auto generated = test::generate_inventory(3000, 500, 3);
    const auto slims = slim_lookup(generated.slims);
    const auto markups = markup_lookup(generated.markups);
    std::vector<Json> enriched;
    for (const Json& row : generated.rows)
        enriched.push_back(inventory_utils::enrich_item(row, slims, markups));
    std::vector<int> seen(enriched.size());
    double tt = 0;
    const ShownTree shown = tree_of(enriched);
    EXPECT_EQ(check_node(enriched, shown, 0, tt, seen), 3000);
    // Needed beside the total above: one record missing and another placed twice would still add
    // up to 3000.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 3000);
    const InventorySummary summary = summarize(all(enriched));
    EXPECT_NEAR(tt, summary.tt, 1e-6);
    EXPECT_GT(summary.unresolved, 0);
    EXPECT_EQ(markups.size(), 10u);

    // A subset: the nodes it lies under, each record once, each sum its own.
    std::vector<std::size_t> some;
    // Takes records 0, 7, 14 and so on. The selection is sparse, so some containers may lose all
    // their records.
    for (std::size_t i = 0; i < enriched.size(); i += 7) some.push_back(i);
    const ShownTree part = tree_of(enriched, some);
    // A fresh tally, since the first one already holds a visit for each record.
    std::vector<int> seen_part(enriched.size());
    EXPECT_EQ(check_node(enriched, part, 0, tt, seen_part), static_cast<int64_t>(some.size()));
    for (std::size_t i = 0; i < enriched.size(); ++i) EXPECT_EQ(seen_part[i], i % 7 == 0 ? 1 : 0) << i;
    // Starts at 1 to leave out the top node. A count of zero would mean a node was made for a
    // container with nothing shown beneath it.
    for (std::size_t n = 1; n < part.tree.nodes.size(); ++n) EXPECT_GT(part.tree.nodes[n].count, 0) << n;
}

// The part after the last # must be digits, at least one, with some name before it. So "A#B#7"
// loses just "#7", while "#12" stays whole because nothing would be left.
TEST(InventoryDisplayName, DropsOnlyADigitReference) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Box#12", "Box"},  {"Crate#A1", "Crate#A1"}, {"#12", "#12"},
        {"Box#", "Box#"},   {"A#B#7", "A#B"},         {"Bag#34x", "Bag#34x"},
        {"Plain", "Plain"}, {"Ünï#0", "Ünï"},         {"STORAGE (Calypso)", "STORAGE (Calypso)"},
    };
    for (const auto& [segment, name] : cases) EXPECT_EQ(display_name(segment), name) << segment;
}

// Whether a number is neutral depends on the kind of markup: 0 for an absolute one, 100 for a
// percentage. The same text can therefore go either way: "0" is stored as 0 for a percentage, and
// "100" as 100 for an absolute markup.
TEST(InventoryMarkupText, ReadsOnlyFiniteNumbersAndStoresNoNeutralValue) {
    struct Case {
        const char* text;
        bool absolute;
        // Two levels of answer: an empty outer optional means the text could not be read, and an
        // empty inner one means it was read but is neutral, so no value is stored.
        std::optional<std::optional<double>> saved;
    };
    // Has to be a typed empty optional. Writing std::nullopt in the table would empty the outer
    // level and mean unreadable text instead.
    const std::optional<double> none;
    const std::vector<Case> cases = {
        {"+1.5", true, std::optional<double>(1.5)},
        {"120%", false, std::optional<double>(120)},
        {"  ++2.25%% ", false, std::optional<double>(2.25)},
        {"-3", true, std::optional<double>(-3)},
        {"0", true, none},
        {"+0.00", true, none},
        {"100", false, none},
        {"100%", false, none},
        {"0", false, std::optional<double>(0)},
        {"100", true, std::optional<double>(100)},
        {"abc", true, std::nullopt},
        {"nan", true, std::nullopt},
        {"inf%", false, std::nullopt},
        {"-Infinity", true, std::nullopt},
        {"1e999", true, std::nullopt},
        {"", true, std::nullopt},
        {"+", true, std::nullopt},
        {"1,5", true, std::nullopt},
        {"12 %", false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(markup_to_save(c.text, c.absolute), c.saved) << '"' << c.text << '"';
}

InventoryPrefs prefs(int view, std::string planet, std::string category, std::string markup = "all") {
    return InventoryPrefs{view, std::move(planet), std::move(category), std::move(markup)};
}

TEST(InventoryPrefsRecord, TakesOnlyTheFourTypedFields) {
    struct Case {
        const char* source;
        InventoryPrefs prefs;
    };
    const std::vector<Case> cases = {
        {R"({"view_mode": "1", "category": 5, "x": "y"})", {}},
        {R"({"view_mode": 1, "category": "Weapons"})", prefs(1, "all", "Weapons")},
        {R"({"view_mode": 2, "planet": "Arkadia", "markup_filter": "has-markup"})",
         prefs(0, "Arkadia", "all", "has-markup")},
        {R"({"view_mode": 1.0, "planet": null})", {}},
        {R"([1, 2])", {}},
        {R"("text")", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InventoryPrefs::from_json(Json::parse(c.source)), c.prefs) << c.source;
    // Writing the record back gives all four fields with their defaults and drops the unknown "x",
    // so stray keys do not survive a load and a save.
    EXPECT_EQ(InventoryPrefs::from_json(Json::parse(cases[0].source)).to_json().dump(),
              R"({"view_mode":0,"planet":"all","category":"all","markup_filter":"all"})");
}

}  // namespace
}  // namespace vardant::ui
