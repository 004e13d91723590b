// The pure parts of the uploader: items, length limits, identity, the trade
// filter and age, occurrence numbering, the buffers and the failed-chunk lines.
#include <gtest/gtest.h>

#include "client/core/json.h"
#include "client/core/unicode_text.h"
#include "client/ingestion/occurrence_memory.h"
#include "client/ingestion/upload_buffers.h"
#include "client/ingestion/upload_items.h"
#include "tests/ingestion/feed_test_support.h"

using namespace vardant::ingestion;

namespace vardant {
namespace {

const ChatTime kT = *ChatTime::parse("2025-03-01T12:00:00");

// Counts pieces, not bytes: repeat("\xC3\xA9", 200) is 200 characters in 400 bytes, which lets the
// limit tests tell the two apart.
std::string repeat(std::string_view piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(UploadItems, GlobalItemHasTheUploadShapeAndKeepsTheFraction) {
    UploadBuffers buffers;
    const Json item = global_item(test::kill_at(kT));
    // The item has no occurrence yet; the buffer adds it, working from the identity and time
    // passed beside the item. A first sighting gets 1.
    buffers.add_global({item, global_identity(item), kT});
    EXPECT_EQ(write_json(buffers.take_all(UploadKind::global).at(0), JsonStyle::spaced()),
              R"({"timestamp": "2025-03-01T12:00:00", "type": "kill", "player": "Nova Hunter", )"
              R"("target": "Gloomback Young", "value": 55.0, "unit": "PED", "location": "Amber Ridge", )"
              R"("hof": false, "ath": false, "occurrence": 1})");
}

// A player name of 201 or a target of 301 characters drops the item, while a location over 200 is
// cut and the item kept. Both outcomes give a warning with the original length.
TEST(UploadItems, LengthLimitsCountCharactersNotBytes) {
    struct Case {
        std::string name;
        std::string player;
        std::string target;
        std::string location;
        bool kept;
        std::string warning;
        // Characters that should remain of the location; 0 skips that check, as for the dropped
        // items.
        size_t location_length;
    };
    const std::vector<Case> cases = {
        {"limits exactly", repeat("p", 200), repeat("t", 300), repeat("l", 200), true, "", 200},
        {"player too long", repeat("p", 201), "Atrox", "", false,
         "Dropping global: player name too long (201 chars)", 0},
        {"target too long", "Nova", repeat("t", 301), "", false,
         "Dropping global: target name too long (301 chars)", 0},
        {"location cut", "Nova", "Atrox", repeat("l", 250), true,
         "Dropping global: location too long (250 chars), truncating", 200},
        {"two-byte letters", repeat("\xC3\xA9", 200), "Atrox", repeat("\xC3\xA9", 201), true,
         "Dropping global: location too long (201 chars), truncating", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chat::GlobalEvent event = test::kill_at(kT, c.player);
        event.target_name = c.target;
        event.location = c.location.empty() ? std::nullopt : std::optional(c.location);
        const AdmittedGlobal admitted = admit_global(event);
        EXPECT_EQ(admitted.item.has_value(), c.kept);
        EXPECT_EQ(admitted.warning.value_or(""), c.warning);
        if (admitted.item && c.location_length > 0) {
            const std::string location = (*admitted.item)["location"].get<std::string>();
            // The cut counts characters: 201 two-byte letters shrink to 200 letters in 400 bytes.
            // A cut at 200 bytes would leave 100.
            EXPECT_EQ(location, std::string(first_code_points(c.location, c.location_length)));
        }
    }
}

TEST(UploadItems, IdentityIsTheSameForAnEventAndItsStoredRow) {
    const Json fresh = global_item(test::kill_at(kT));
    Json stored = fresh;  // as read back: a parsed whole number, an occurrence added
    stored["value"] = 55;
    // Identity has to ignore the occurrence, since that number is worked out from the identity.
    stored["occurrence"] = 2;
    EXPECT_EQ(global_identity(fresh), global_identity(stored));

    Json no_unit = fresh;
    no_unit.erase("unit");
    EXPECT_EQ(global_identity(fresh), global_identity(no_unit));  // a missing unit counts as PED

    // Changes one field at a time to a value of the same kind. The timestamp is not listed:
    // repeats at different times must share an identity, or they could not be numbered 2 and 3.
    for (const char* key : {"type", "player", "target", "value", "location", "hof", "ath"}) {
        SCOPED_TRACE(key);
        Json other = fresh;
        other[key] = other[key].is_boolean() ? Json(true) : other[key].is_number() ? Json(56.0) : Json("x");
        EXPECT_NE(global_identity(fresh), global_identity(other));
    }
}

TEST(UploadItems, TradeFilterNeedsATradeWordOrAnItemLink) {
    // The rows pair near misses. Two characters in brackets make a link and one does not. The
    // words of "looking for" may be parted by several spaces or a tab but not run together. Case
    // is ignored, and a trade word must stand whole, so "selling" passes but "sellingx" fails.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"[ab] for you", true},
        {"got [a] here", false},
        {"[Calypso, 61234, 75432, 100, Waypoint]", true},
        {"LF armour", true},
        {"looking  for amps", true},
        {"looking\tfor amps", true},
        {"lookingfor amps", false},
        {"selling", true},
        {"sellers everywhere", false},
        {"sellingx", false},
        {"WtS rifle", true},
        {"pc please", true},
        {"hello everyone", false},
        {"\xC3\xA9sell\xC3\xA9", false},  // letters of any script bound a word
    };
    for (const auto& [message, passes] : cases) {
        EXPECT_EQ(passes_trade_filter(message), passes) << message;
    }
}

TEST(UploadItems, TradeAgeIsMeasuredOnTheLocalClock) {
    const LocalDateTime now{kT, 0};
    // The limit is one day, 86400 seconds, and that exact age is still accepted; a mere 1 in the
    // second member of LocalDateTime tips it over.
    EXPECT_FALSE(older_than_max_trade_age(kT.plus_seconds(-86400), now));
    EXPECT_TRUE(older_than_max_trade_age(kT.plus_seconds(-86400), LocalDateTime{kT, 1}));
    EXPECT_TRUE(older_than_max_trade_age(kT.plus_seconds(-25 * 3600), now));
    EXPECT_FALSE(older_than_max_trade_age(kT.plus_seconds(60), now));
    EXPECT_TRUE(older_than_max_trade_age(Json{{"timestamp", kT.plus_seconds(-90000).to_string()}}, now));
    // A timestamp that cannot be parsed does not count as old, so this check alone does not drop
    // the item.
    EXPECT_FALSE(older_than_max_trade_age(Json{{"timestamp", "yesterday"}}, now));
}

TEST(OccurrenceMemory, NumbersIdenticalGlobalsWithinFiveMinutes) {
    // One memory serves the whole table, so the rows cannot be reordered. "a" at 270 is the fourth
    // within five minutes: uncapped 4, occurrence held at 3. In the last row 120, 240 and 270 lie
    // within five minutes of 300, yet the number is 2, because earlier calls have already
    // discarded them.
    OccurrenceMemory memory;
    const std::vector<std::tuple<std::string, int64_t, int, int>> cases = {
        // identity, seconds after t, occurrence, uncapped
        {"a", 0, 1, 1},   {"a", 120, 2, 2}, {"a", 240, 3, 3},
        {"a", 270, 3, 4}, {"b", 270, 1, 1},  // another global
        {"a", 600, 1, 1},                    // five minutes after every earlier one
        {"a", 900, 1, 1},                    // exactly five minutes after the last one
        {"a", 300, 2, 2},                    // a stored row read out of order: later times count too
    };
    for (const auto& [identity, seconds, occurrence, uncapped] : cases) {
        SCOPED_TRACE(seconds);
        const auto number = memory.number(identity, kT.plus_seconds(seconds));
        EXPECT_EQ(number.occurrence, occurrence);
        EXPECT_EQ(number.uncapped, uncapped);
    }
    memory.forget_before(kT.plus_seconds(301));
    EXPECT_EQ(memory.size(), 1u);  // "b" is forgotten; "a" was last seen at t+10 min
}

TEST(UploadBuffers, PutBackGoesAheadOfLaterItemsAndReplaceNumbersAfresh) {
    UploadBuffers buffers;
    buffers.add_trade({{"n", 1}});
    buffers.add_trade({{"n", 2}});
    // Taking empties the buffer, so 3 is added to an empty one; put_back() must insert 1 and 2
    // ahead of it to keep the order of arrival.
    std::vector<Json> taken = buffers.take_all(UploadKind::trade);
    buffers.add_trade({{"n", 3}});
    buffers.put_back(UploadKind::trade, taken);
    EXPECT_EQ(Json(buffers.take_all(UploadKind::trade)), Json::parse(R"([{"n":1},{"n":2},{"n":3}])"));

    const Json item = global_item(test::kill_at(kT));
    buffers.add_global({item, "id", kT});
    buffers.add_global({item, "id", kT});
    // The two globals added above are discarded along with their numbering, so the same identity
    // starts at 1 again, not 3. The total is 3 globals plus 1 trade.
    const size_t pending = buffers.replace(
        {{item, "id", kT}, {item, "id", kT.plus_seconds(60)}, {item, "id", {}}}, {Json{{"n", 4}}});
    EXPECT_EQ(pending, 4u);
    std::vector<int> occurrences;
    for (const Json& global : buffers.take_all(UploadKind::global))
        occurrences.push_back(global["occurrence"]);
    EXPECT_EQ(occurrences, (std::vector<int>{1, 2, 1}));  // an unreadable time gets 1
}

TEST(UploadItems, FailedChunkLinesShowTheFirstItems) {
    // Up to five globals are listed, so seven give five lines and a sixth that counts the other 2.
    // For trades the limit is three.
    std::vector<Json> globals(7, global_item(test::kill_at(kT)));
    globals[0]["occurrence"] = 2;
    // Missing fields print as "?", a missing value as 0.00 and a missing unit as PED.
    globals[1] = Json{{"player", "Mint"}};
    const auto global_lines = failed_chunk_lines(UploadKind::global, globals);
    ASSERT_EQ(global_lines.size(), 6u);
    EXPECT_EQ(global_lines[0],
              "  [global] kill | Nova Hunter → Gloomback Young | 55.00 PED | occ=2 | ts=2025-03-01T12:00:00");
    EXPECT_EQ(global_lines[1], "  [global] ? | Mint → ? | 0.00 PED | occ=? | ts=?");
    EXPECT_EQ(global_lines[5], "  ... and 2 more global events");

    // One character over the message limit of 80, so it is cut and gets "..."; the message of
    // exactly 80 below stays whole.
    const std::string long_message = repeat("\xC3\xA9", 81);
    std::vector<Json> trades(4, trade_item(test::trade_at(kT, long_message)));
    trades[1] = trade_item(test::trade_at(kT, repeat("x", 80)));
    const auto trade_lines = failed_chunk_lines(UploadKind::trade, trades);
    ASSERT_EQ(trade_lines.size(), 4u);
    EXPECT_EQ(trade_lines[0], "  [trade] Quill Trader in #calytrade: " + repeat("\xC3\xA9", 80) +
                                  "... | ts=2025-03-01T12:00:00");
    EXPECT_EQ(trade_lines[1],
              "  [trade] Quill Trader in #calytrade: " + repeat("x", 80) + " | ts=2025-03-01T12:00:00");
    EXPECT_EQ(trade_lines[3], "  ... and 1 more trade messages");
    EXPECT_TRUE(failed_chunk_lines(UploadKind::global, {}).empty());
}

}  // namespace
}  // namespace vardant
