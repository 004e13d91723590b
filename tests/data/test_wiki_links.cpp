// Web paths, short links and exchange addresses of wiki entities.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "client/data/wiki_columns.h"
#include "client/data/wiki_links.h"

namespace vardant::data {
namespace {

// A space becomes a tilde, so a literal tilde has to be escaped as %7E or the two could not be
// told apart in a path. Other characters are escaped byte by byte from their UTF-8 form, which is
// why one "Ö" turns into the two escapes %C3%96.
TEST(WikiLinks, EncodesNamesForWebPaths) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},
        {"A B~/C", "A~B%7E%2FC"},
        {"Adjusted Wrist Band (M)", "Adjusted~Wrist~Band~(M)"},
        {"A/B", "A%2FB"},
        {"it's-ok_.!*", "it's-ok_.!*"},
        {"Ölmaß", "%C3%96lma%C3%9F"},
        {"a&b?c#d%", "a%26b%3Fc%23d%25"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(encode_uri_safe(name), expected) << name;
}

TEST(WikiLinks, ShortLinksOfPaths) {
    // The origin carries no scheme, so the expected links below start directly with the host name.
    const std::string host(short_link_origin());
    EXPECT_EQ(host, "go.vardant.invalid");
    using Path = std::vector<std::string>;
    // The first path element picks the prefix and a second one is encoded and appended. "Medical
    // Tools" has the prefix /it/tools, while plain "Tools" gives no link even with a subcategory
    // behind it.
    const std::vector<std::pair<Path, std::optional<std::string>>> cases{
        {{}, std::nullopt},
        {{"Mobs"}, host + "/nm"},
        {{"Mobs", "Atrox"}, host + "/nm/Atrox"},
        {{"Weapons"}, host + "/iw"},
        {{"Armor Sets", "Sample Armor"}, host + "/ia/Sample~Armor"},
        {{"Medical Tools"}, host + "/it/tools"},
        {{"Medical Tools", "Medical Chips"}, host + "/it/tools/Medical~Chips"},
        {{"Tools", "Refiners"}, std::nullopt},
        {{"Attachments"}, std::nullopt},
        {{"Search"}, std::nullopt},
        {{"Strongboxes", "Box A/B"}, host + "/ix/Box~A%2FB"},
    };
    for (const auto& [path, expected] : cases) {
        // The empty path needs its own label because front() on an empty vector is undefined
        // behaviour.
        EXPECT_EQ(get_short_url(path), expected) << (path.empty() ? "(empty)" : path.front());
    }
}

TEST(WikiLinks, CategoryTreeMatchesTheLeaves) {
    EXPECT_EQ(section_for_category("Mobs"), "Information");
    EXPECT_EQ(section_for_category("Tools"), "Items");
    // Refiners is used above as an entry below Tools, and the section lookup answers such a name
    // with an empty string.
    EXPECT_EQ(section_for_category("Refiners"), "");
    EXPECT_EQ(category_url_prefix("Medical Chips"), "/items/medicaltools/chips");
    EXPECT_EQ(category_url_prefix("Tools"), "");
    // Every titled leaf of the tree with data is a row of the leaf table, and
    // every row of the leaf table is a leaf of the tree.
    std::set<std::string_view> tree_leaves;
    std::set<std::string_view> web_paths;
    // A category without subcategories counts as a leaf itself. One with subcategories adds only
    // those as leaves, but its own web path is still collected when it has one.
    auto add = [&](const WikiCategory& category) {
        if (category.subcategories.empty()) {
            tree_leaves.insert(category.title);
        }
        if (!category.web_path.empty()) web_paths.insert(category.web_path);
        for (const auto& sub : category.subcategories) {
            tree_leaves.insert(sub.title);
            // There is no check for an empty path here, so a subcategory without one would put an
            // empty string into the set and change the count of 38.
            web_paths.insert(sub.web_path);
        }
    };
    for (const auto& category : ITEMS_CATEGORIES) add(category);
    for (const auto& category : INFO_CATEGORIES) add(category);
    EXPECT_EQ(web_paths.size(), 38u);
    for (const auto& leaf : LEAF_DATA_MAP) EXPECT_TRUE(tree_leaves.count(leaf.leaf)) << leaf.leaf;
    // The loop above proves that the table's rows are in the tree. The size comparison covers the
    // other direction: it fails when a leaf is added to the tree without a row in the table.
    EXPECT_EQ(tree_leaves.size(), LEAF_DATA_MAP.size() + 2);  // Guides and Enumerations have no data
}

TEST(WikiLinks, ExchangeAddresses) {
    const std::string base = "https://site";
    const Json absorber = Json::parse(R"({"Id":40,"Type":"Absorber"})");
    // The number is a base for the type plus the Id: 5300000 + 40 for an Absorber. A type passed
    // as third argument replaces the record's own, so the same Id becomes 1000000 + 40 as a
    // Material.
    EXPECT_EQ(exchange_url(absorber, base), base + "/market/exchange/listings/5300040");
    EXPECT_EQ(exchange_url(absorber, base, "Material"), base + "/market/exchange/listings/1000040");
    EXPECT_EQ(exchange_url(Json::parse(R"({"Id":40,"Type":"Unknown"})"), base), std::nullopt);
    // An Id stored as text is refused and not converted, with the same result as a missing Id.
    EXPECT_EQ(exchange_url(Json::parse(R"({"Id":"40","Type":"Absorber"})"), base), std::nullopt);
    EXPECT_EQ(exchange_url(Json::parse(R"({"Type":"Absorber"})"), base), std::nullopt);

    // A decoration shown with the furniture columns links to its own listing.
    const Json decoration = Json::parse(R"({"Id":5,"Type":"Decoration"})");
    EXPECT_EQ(exchange_type_for("furniture", decoration), "Decoration");
    EXPECT_EQ(exchange_url(decoration, base, exchange_type_for("furniture", decoration)),
              base + "/market/exchange/listings/9200005");
    // Without a Type in the record the page type supplies the fallback.
    EXPECT_EQ(exchange_type_for("furniture", Json::parse(R"({"Id":6})")), "Furniture");
    EXPECT_EQ(exchange_type_for("teleportationchips", Json::parse(R"({"Type":"EffectChip"})")), "EffectChip");
    // Other page types follow the table, whatever the record says.
    EXPECT_EQ(exchange_type_for("weapons", Json::parse(R"({"Type":"Material"})")), "Weapon");
    EXPECT_EQ(exchange_type_for("mobs", decoration), "");
}

}  // namespace
}  // namespace vardant::data
