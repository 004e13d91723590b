// Every fixture line through the parser and a signed-in live classifier with
// a real database; the HTML reference vectors; the enumerations' values.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "client/chat_parser/html_named_references.h"
#include "client/chat_parser/html_unescape.h"
#include "client/chat_parser/line_parser.h"
#include "client/chat_parser/message_classifier.h"
#include "client/core/database/database.h"
#include "tests/chat_parser/chat_events.h"
#include "tests/chat_parser/chat_fixtures.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

using namespace vardant::chat;

namespace vardant::test {
namespace {

// Holds the chat path against expected values kept in JSON fixtures. For each case the lines are
// parsed in order, those that parse go to a classifier, and the events it publishes and the rows
// it stores are compared with the case. Events arrive through a recorder on the bus, while rows
// are read by an observer opened on the database's path. The remaining tests call the HTML decoder
// and the enumeration conversions directly, without a database.
Json parsed_json(const std::optional<ParsedLine>& line) {
    // Becomes JSON null, so a line that does not parse has to stand as null in the fixture's
    // "parsed" list.
    if (!line) return nullptr;
    return Json{{"timestamp", line->timestamp.to_string()},
                {"channel", line->channel},
                {"username", line->username},
                {"message", line->message},
                {"raw_line", line->raw_line},
                {"line_number", line->line_number}};
}

// The result is compared as a whole map, so a table with unexpected rows fails just as a missing
// one does.
std::map<std::string, std::vector<std::string>> expected_rows(const Json& rows) {
    std::map<std::string, std::vector<std::string>> tables;
    for (auto& [table, list] : rows.items()) tables[table] = list.get<std::vector<std::string>>();
    return tables;
}

class ChatLines : public ::testing::Test {
protected:
    ScopedHome home_;
};

TEST_F(ChatLines, EveryFixtureLineGivesItsParsedLineEventsAndRows) {
    const Json fixture = load_chat_fixture_json("lines.json");
    // Keeps a cut or empty fixture from passing, as the loop below would then check little or
    // nothing.
    ASSERT_GE(fixture["cases"].size(), 40u);
    // One database for all cases, emptied between them (a fresh file per case is slow).
    TempDir dir;
    Database database(dir / "vardant.db");
    SqliteObserver observer(dir / "vardant.db");
    const LineParser parser;
    for (const Json& c : fixture["cases"]) {
        SCOPED_TRACE(c["id"].get<std::string>() + ": " + c["note"].get<std::string>());
        database.clear_parsed_data();
        // Bus, recorder and classifier are new for each case, so a pending loot group or a
        // recorded event cannot reach the next one. The bus is declared first because the other
        // two refer to it and must be destroyed before it.
        EventBus bus;
        ChatEventRecorder recorder(bus);
        MessageClassifier classifier(bus, database, /*authenticated=*/true);

        const Json& lines = c["lines"];
        // The loop uses one index for both lists, so their lengths have to agree before it starts.
        ASSERT_EQ(lines.size(), c["parsed"].size());
        for (size_t i = 0; i < lines.size(); ++i) {
            // Numbers count from 1 and include lines that do not parse: if the second of three
            // lines gives null, the third still has number 3.
            const auto parsed = parser.parse(lines[i].get<std::string>(), static_cast<int64_t>(i) + 1);
            EXPECT_EQ(parsed_json(parsed), c["parsed"][i]) << "line " << i + 1;
            if (parsed) classifier.classify_and_handle(*parsed);
        }
        // Taken before flush() so that the two kinds of event stay apart. A loot group is held
        // until a line of a later second or a flush, so a case ending in loot shows its group
        // under "flush_events".
        EXPECT_EQ(Json(recorder.take()), c["events"]);
        classifier.flush();
        EXPECT_EQ(Json(recorder.take()), c["flush_events"]);
        // Read after flush(), so the rows of a group that was still pending are there too.
        EXPECT_EQ(chat_table_rows(observer), expected_rows(c["rows"]));
    }
}

TEST_F(ChatLines, HtmlReferencesDecodeByTheWhatwgRules) {
    const Json fixture = load_chat_fixture_json("html_references.json");
    for (const Json& vector : fixture["vectors"]) {
        const auto text = vector["text"].get<std::string>();
        EXPECT_EQ(html_unescape(text), vector["decoded"].get<std::string>()) << text;
    }
}

TEST_F(ChatLines, EveryNamedReferenceOfTheTableDecodesAlone) {
    // The HTML standard lists some references twice, with and without the semicolon, and this
    // count takes in both forms.
    ASSERT_EQ(std::size(HTML_NAMED_REFERENCES), 2231u);
    for (size_t i = 0; i < std::size(HTML_NAMED_REFERENCES); ++i) {
        const HtmlNamedReference& ref = HTML_NAMED_REFERENCES[i];
        if (i > 0) {
            // Strictly less, so a duplicate name fails as well as a wrong order. Comparing
            // neighbours is enough to prove the order of the whole table.
            ASSERT_LT(HTML_NAMED_REFERENCES[i - 1].name, ref.name) << "table not sorted at " << ref.name;
        }
        // The table's names lack the leading "&", which is added here. Nothing follows the name,
        // so one without a semicolon is decoded at the very end of the text.
        EXPECT_EQ(html_unescape("&" + std::string(ref.name)), ref.text) << ref.name;
    }
}

TEST_F(ChatLines, EnumerationValuesAndTheirOrder) {
    // The position in this list is the enumerator's number. A value inserted in the middle shifts
    // those behind it and fails the loop below.
    const std::vector<std::string> message_types = {
        "skill_gain",     "damage_dealt",    "critical_hit",     "target_jam",       "target_dodge",
        "target_evade",   "damage_received", "deflect",          "player_evade",     "player_dodge",
        "player_jam",     "mob_miss",        "self_heal",        "player_death",     "player_revived",
        "enhancer_break", "tier_increase",   "loot_item",        "global_kill",      "global_team_kill",
        "global_deposit", "global_craft",    "global_rare_item", "global_discovery", "global_tier",
        "trade_chat",     "unknown"};
    ASSERT_EQ(MESSAGE_TYPE_VALUES.size(), message_types.size());
    for (size_t i = 0; i < message_types.size(); ++i) {
        EXPECT_EQ(value_of(static_cast<MessageType>(i)), message_types[i]);
        EXPECT_EQ(message_type_from(message_types[i]), static_cast<MessageType>(i));
    }
    // The loop goes by number and text and would not notice two enumerators trading places. This
    // ties one of them by name to its number: "self_heal" is at index 12.
    EXPECT_EQ(MessageType::SELF_HEAL, static_cast<MessageType>(12));

    const std::vector<std::pair<std::string, GlobalType>> global_types = {
        {"kill", GlobalType::KILL},
        {"team_kill", GlobalType::TEAM_KILL},
        {"deposit", GlobalType::DEPOSIT},
        {"craft", GlobalType::CRAFT},
        {"rare_item", GlobalType::RARE_ITEM},
        {"discovery", GlobalType::DISCOVERY},
        {"tier", GlobalType::TIER},
        {"examine", GlobalType::EXAMINE},
        {"pvp", GlobalType::PVP}};
    ASSERT_EQ(GLOBAL_TYPE_VALUES.size(), global_types.size());
    for (const auto& [text, type] : global_types) {
        EXPECT_EQ(value_of(type), text);
        EXPECT_EQ(global_type_from(text), type);
    }
    // The lookup takes exact texts: another letter case, a trailing space or the message type's
    // longer "global_kill" gives no value.
    for (const char* other : {"", "KILL", "hof", "ath", "global_kill", "kill "}) {
        EXPECT_EQ(global_type_from(other), std::nullopt) << other;
    }
    EXPECT_EQ(message_type_from("Damage_Dealt"), std::nullopt);
}

}  // namespace
}  // namespace vardant::test
