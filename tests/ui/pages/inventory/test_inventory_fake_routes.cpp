// The fake service's inventory routes the page and the history rely on:
// markups kept as written, imports paged and bounded by time, value history
// bounded by time, and the refusals of what the real service refuses.
#include <gtest/gtest.h>

#include "tests/ui/pages/inventory/inventory_service.h"

namespace vardant {
namespace {

// A refused request gives an empty list, just as an empty page does.
std::vector<int64_t> ids_of(const std::optional<Json>& entries) {
    std::vector<int64_t> ids;
    if (entries) {
        for (const auto& entry : *entries) ids.push_back(entry["id"].get<int64_t>());
    }
    return ids;
}

class InventoryFakeRoutes : public ::testing::Test {
protected:
    test::InventoryService service;
    // Bound to the client that `service` builds in its constructor, so `service` has to stay
    // declared before it.
    api::VardantClient& client = *service.client;
};

TEST_F(InventoryFakeRoutes, MarkupsKeepWhatTheClientWrote) {
    ASSERT_TRUE(client.save_inventory_markups(Json::array({{{"item_id", 2001}, {"markup", 1.5}}})));
    ASSERT_TRUE(client.save_inventory_markups(Json::array({{{"item_id", 2002}, {"markup", 120.0}}})));
    // Succeeds only if the second save added to the first one's markup instead of replacing it.
    ASSERT_TRUE(client.delete_inventory_markup(2001));
    EXPECT_FALSE(client.delete_inventory_markup(2001));  // 404 now
    const auto markups = client.get_inventory_markups();
    ASSERT_TRUE(markups);
    ASSERT_EQ(markups->size(), 1u);
    EXPECT_EQ((*markups)[0]["item_id"], 2002);
    EXPECT_EQ((*markups)[0]["markup"], 120.0);
    // Both deletes reached the fake, the refused one too, so the client did not answer the second
    // from its own memory.
    EXPECT_EQ(service.fake.requests_to("DELETE", "/api/users/inventory/markups/2001").size(), 2u);
}

TEST_F(InventoryFakeRoutes, ImportsArePagedAfterTheTimeBound) {
    struct Case {
        int limit;
        int offset;
        std::optional<std::string> since;
        std::vector<int64_t> first_last;  // empty: an empty page
        std::size_t size;
    };
    // The imports run from id 1045 down to 1001. Offset 40 of 45 leaves five, 1005 to 1001. The
    // time bound is applied before the offset: seven imports lie after 3 March, 1045 to 1039, so
    // offset 5 leaves 1040 and 1039. An offset past the end is an empty page.
    const std::vector<Case> cases = {
        {20, 0, std::nullopt, {1045, 1026}, 20},
        {20, 40, std::nullopt, {1005, 1001}, 5},
        {20, 60, std::nullopt, {}, 0},
        {20, 0, "2024-03-03T00:00:00+00:00", {1045, 1039}, 7},
        {20, 5, "2024-03-03T00:00:00+00:00", {1040, 1039}, 2},
        {100, 0, "2024-03-09T12:19:59+02:00", {1045, 1045}, 1},  // 10:19:59 UTC
        {100, 0, "2024-03-09T10:20:00Z", {}, 0},                 // later instants only
    };
    for (const auto& c : cases) {
        const auto ids = ids_of(client.get_import_history(c.limit, c.offset, c.since));
        EXPECT_EQ(ids.size(), c.size) << c.offset << " " << c.since.value_or("-");
        // `ids` is tested as well, because front() and back() on an empty vector are undefined and
        // the size check above does not stop the loop.
        if (!c.first_last.empty() && !ids.empty()) {
            EXPECT_EQ(ids.front(), c.first_last[0]);
            EXPECT_EQ(ids.back(), c.first_last[1]);
        }
    }
}

// The limit runs from 1 to 100: 0 and 101 are refused, and the last line shows that 100 still
// passes.
TEST_F(InventoryFakeRoutes, ImportsRefuseBadPagesAndTimes) {
    EXPECT_FALSE(client.get_import_history(0, 0));
    EXPECT_FALSE(client.get_import_history(101, 0));
    EXPECT_FALSE(client.get_import_history(20, -1));
    EXPECT_FALSE(client.get_import_history(20, 0, "last week"));
    EXPECT_FALSE(client.get_value_history("last week"));
    EXPECT_TRUE(client.get_import_history(100, 0));
}

// Without a bound three points come back; a bound on 5 March leaves one, and one on 9 March gives
// an empty answer, not a refusal.
TEST_F(InventoryFakeRoutes, ValueHistoryIsBoundedByTime) {
    EXPECT_EQ(client.get_value_history()->size(), 3u);
    const auto recent = client.get_value_history("2024-03-05T10:20:00Z");
    ASSERT_TRUE(recent);
    ASSERT_EQ(recent->size(), 1u);
    EXPECT_EQ((*recent)[0]["item_count"], 30);
    // 2024-03-09T10:20:00+02:00 is 08:20 UTC.
    EXPECT_EQ(client.get_value_history("2024-03-09T08:20:00Z")->size(), 0u);
}

TEST_F(InventoryFakeRoutes, ImportsReplaceTheInventoryAndRefuseUnsoundItems) {
    // The two keys that begin with an underscore are the marks compute_diff puts on preview items.
    // They may be sent, but are gone when the inventory is read back.
    const Json item = {
        {"item_id", 2001},        {"item_name", "Sample Rifle"},           {"quantity", 2},
        {"value", 82.5},          {"instance_key", "stack:Calypso"},       {"details", nullptr},
        {"container", "Calypso"}, {"container_path", "STORAGE (Calypso)"}, {"_status", "changed"},
        {"_old_qty", 1}};
    const auto answer = client.import_inventory(Json::array({item, item}));
    ASSERT_TRUE(answer);
    // The two identical rows both count as added, so the service does not merge them, and the
    // seven rows stored before count as removed.
    EXPECT_EQ(*answer, (Json{{"added", 2}, {"updated", 0}, {"removed", 7}, {"unchanged", 0}, {"total", 2}}));
    const auto stored = client.get_inventory();
    ASSERT_TRUE(stored);
    Json row = item;
    row.erase("_status");
    row.erase("_old_qty");
    EXPECT_EQ(*stored, Json::array({row, row}));

    // Makes an import of one item with one field altered. A discarded Json means the key is
    // removed, since null would itself be a value to send.
    const auto with = [&](const char* key, const Json& value) {
        Json changed = item;
        if (value.is_discarded()) {
            changed.erase(key);
        } else {
            changed[key] = value;
        }
        return Json::array({changed});
    };
    const Json gone(Json::value_t::discarded);
    for (const Json& items : {with("item_id", -1), with("item_id", 1.5), with("item_id", gone),
                              with("item_name", ""), with("item_name", 5), with("quantity", -1),
                              with("quantity", "2"), with("extra", 1), Json::array({"not an object"})}) {
        EXPECT_FALSE(client.import_inventory(items)) << items.dump();
    }
    EXPECT_EQ(client.get_inventory()->size(), 2u) << "a refused import changes nothing";
    Json many = Json::array();
    // Counting from 0 to 30000 inclusive gives 30,001 rows, one too many. With the last one erased
    // the import passes, and its removed count of 2 is the two rows stored at the start.
    for (int i = 0; i <= 30000; ++i) many.push_back(row);
    EXPECT_FALSE(client.import_inventory(many));
    many.erase(many.size() - 1);
    EXPECT_EQ((*client.import_inventory(many))["removed"], 2);
}

}  // namespace
}  // namespace vardant
