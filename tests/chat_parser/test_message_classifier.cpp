// The classifier over the sample log in the situations of live reading,
// catch-up and sign-in changes, with a real database; routing and loot rules.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

#include "client/chat_parser/line_parser.h"
#include "client/chat_parser/message_classifier.h"
#include "client/core/auth_state.h"
#include "client/core/constants.h"
#include "client/core/database/database.h"
#include "tests/chat_parser/chat_events.h"
#include "tests/chat_parser/chat_fixtures.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

using namespace vardant::chat;

namespace vardant::test {
namespace {

// Feeds log lines through the parser into a classifier and looks at two results: the events a
// recorder sees on the bus and the rows an observer finds in the database. Two switches shape
// them: catching up mutes the events, and being signed in lets globals and trade messages be
// stored. Loot lines are held back as a group until a line of a later second or flush(), so what a
// test sees depends on when it looks. The fixture owns the bus and database, and each test builds
// its own classifier on them.
std::vector<std::string> sample_lines() { return load_chat_fixture_lines("sample.log"); }

using Tables = std::map<std::string, std::vector<std::string>>;

// The sample's rows without the upload queue (written by hand from the fixture table).
const Tables kSampleRows = {
    {"skill_gains",
     {"2024-05-01T12:00:00|Manufacture Mechanical Equipment|0.6347|0", "2024-05-01T12:00:00|Bravado|0.0248|1",
      "2024-03-31T02:30:00|Bravado|0.5|1"}},
    {"combat_events",
     {"2024-05-01T12:00:01|critical_hit|88.2", "2024-05-01T12:00:01|damage_dealt|45.3",
      "2024-05-01T12:00:01|damage_received|12.0", "2024-05-01T12:00:01|self_heal|12.5",
      "2024-05-01T12:00:01|deflect|NULL", "2024-05-01T12:00:01|player_evade|NULL",
      "2024-05-01T12:00:01|player_dodge|NULL", "2024-05-01T12:00:01|player_jam|NULL",
      "2024-05-01T12:00:01|mob_miss|NULL", "2024-05-01T12:00:01|target_jam|NULL",
      "2024-05-01T12:00:01|target_dodge|NULL", "2024-05-01T12:00:01|target_evade|NULL"}},
    {"loot_groups", {"2024-05-01T12:00:02|0.2734"}},
    {"loot_items", {"1|Shrapnel|1234|0.1234", "1|Animal Oil Residue|12|0.12", "1|Vibrant Sweat|3|0.03"}},
    {"tier_increases",
     {"2024-05-01T12:00:03|ArMatrix LP-35 (L)|7.21", "2024-05-01T12:00:03|enhancer case|1.5"}},
    {"enhancer_breaks", {"2024-05-01T12:00:04|Weapon Damage Enhancer 1|ArMatrix LP-35 (L)|9|0.8"}},
};

// Events and rows do not match one to one: the 12 combat events have 12 rows, but 13 globals leave
// 11 rows when signed in, three loot items share one loot_group event, and a death or revival has
// no row among the expected tables.
const std::map<std::string, size_t> kSampleEventCounts = {
    {"skill_gain", 3},     {"combat", 12},        {"loot_group", 1},
    {"tier_increase", 2},  {"enhancer_break", 1}, {"player_death", 1},
    {"player_revived", 1}, {"global", 13},        {"trade_chat", 3},
};

std::map<std::string, size_t> event_counts(const std::vector<Json>& events) {
    std::map<std::string, size_t> counts;
    // A kind of event that did not occur has no entry at all, so comparing whole maps also catches
    // kinds that were not expected.
    for (const Json& event : events) ++counts[event["event"].get<std::string>()];
    return counts;
}

class ClassifierTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, whatever the order here. The
    // database is thus opened before the observer on the same path, and the bus exists before the
    // recorder that takes it.
    ClassifierTest() : database_(dir_ / "vardant.db"), observer_(dir_ / "vardant.db"), recorder_(bus_) {}

    // Feeds the lines that parse; `after_line` runs after each handled line.
    void feed(MessageClassifier& classifier, const std::vector<std::string>& lines,
              const std::function<void(const ParsedLine&)>& after_line = {}) {
        // Numbers start again at 1 with each call, so lines fed by separate calls can share a
        // number.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (auto parsed = parser_.parse(lines[i], static_cast<int64_t>(i) + 1)) {
                classifier.classify_and_handle(*parsed);
                // Runs after the line has been handled, so a change made in it takes effect from
                // the next line on.
                if (after_line) after_line(*parsed);
            }
        }
    }

    ScopedHome home_;
    TempDir dir_;
    Database database_;
    SqliteObserver observer_;
    EventBus bus_;
    ChatEventRecorder recorder_;
    LineParser parser_;
};

TEST_F(ClassifierTest, LiveSignedInPublishesEverythingAndStoresTheUploadQueue) {
    MessageClassifier classifier(bus_, database_, /*authenticated=*/true);
    feed(classifier, sample_lines());
    // Brings out a loot group that may still be pending; without it, its event and rows could be
    // missing from the comparison.
    classifier.flush();
    EXPECT_EQ(event_counts(recorder_.events()), kSampleEventCounts);
    Tables rows = chat_table_rows(observer_);
    // Indexing a missing table creates an empty entry, so absent rows show up here as a size of 0
    // and not as an exception.
    EXPECT_EQ(rows["globals"].size(), 11u);
    EXPECT_EQ(rows["trade_messages"],
              (std::vector<std::string>{"2024-05-01T12:00:07|#CalyTrade|Trader1|WTS [Some Item (L)] 105% pm",
                                        "2024-05-01T12:00:07|Trading Post|Trader1|WTB stuff",
                                        "2024-05-01T12:00:07|TRADE|Me|x"}));
    // The two tables of the upload queue have been checked above and are taken out, which lets the
    // rest be compared with kSampleRows in one go.
    rows.erase("globals");
    rows.erase("trade_messages");
    EXPECT_EQ(rows, kSampleRows);
}

TEST_F(ClassifierTest, LiveSignedOutPublishesEverythingButStoresNoUploadQueue) {
    // Without the third argument the classifier starts signed out.
    MessageClassifier classifier(bus_, database_);
    EXPECT_FALSE(classifier.ingestion_enabled());
    feed(classifier, sample_lines());
    classifier.flush();
    EXPECT_EQ(event_counts(recorder_.events()), kSampleEventCounts);
    // Nothing is erased first: a table without rows is absent from the map, so a single stored
    // global or trade message would fail this.
    EXPECT_EQ(chat_table_rows(observer_), kSampleRows);
}

TEST_F(ClassifierTest, CatchingUpPublishesNothingAndStoresAsLive) {
    MessageClassifier classifier(bus_, database_, /*authenticated=*/true);
    classifier.set_catching_up(true);
    EXPECT_TRUE(classifier.catching_up());
    feed(classifier, sample_lines());
    // Flushed while still muted, because a group is published or not by the state at its flush.
    classifier.flush();
    EXPECT_EQ(recorder_.events(), std::vector<Json>{});
    Tables rows = chat_table_rows(observer_);
    EXPECT_EQ(rows["globals"].size(), 11u);
    EXPECT_EQ(rows["trade_messages"].size(), 3u);
    rows.erase("globals");
    rows.erase("trade_messages");
    EXPECT_EQ(rows, kSampleRows);

    // Unmuted, the next line publishes again.
    classifier.set_catching_up(false);
    feed(classifier, {"2024-05-01 12:00:11 [System] [] You took 1.0 points of damage"});
    // The recorder was empty up to here, so the one combat event belongs to this line. A combat
    // line is published at once and needs no flush.
    EXPECT_EQ(recorder_.count("combat"), 1u);
}

TEST_F(ClassifierTest, SigningOutHalfWayStopsTheRowsOfGlobalsButNotTheirEvents) {
    MessageClassifier classifier(bus_, database_, /*authenticated=*/true);
    bool signed_out = false;
    feed(classifier, sample_lines(), [&](const ParsedLine& line) {
        // The flag lets this happen once, after the first line of the channel has been handled.
        // That line's row is stored already, which is why one of the 11 globals remains below.
        if (!signed_out && line.channel == "Globals") {
            // A default AuthState is signed out, and the classifier learns of it through its
            // subscription on the bus.
            bus_.publish(auth_state_changed_event, AuthState{});
            signed_out = true;
        }
    });
    EXPECT_FALSE(classifier.ingestion_enabled());
    EXPECT_EQ(event_counts(recorder_.events()), kSampleEventCounts);
    const Tables rows = chat_table_rows(observer_);
    EXPECT_EQ(rows.at("globals"),
              std::vector<std::string>{
                  "2024-05-01T12:00:06|team_kill|Night Owls|Atrox Stalker|1234.56|PED|Takuta Plateau|0|0"});
    // A trade message row would mean that the sign-out did not reach the trade lines. The table is
    // absent and not empty, hence count() and not a size.
    EXPECT_EQ(rows.count("trade_messages"), 0u);
}

TEST_F(ClassifierTest, TheSignInSwitchFollowsTheAuthenticatedFieldOnly) {
    MessageClassifier classifier(bus_, database_);
    AuthState signed_in;
    signed_in.authenticated = true;
    // Signed out, though the other fields still describe a user.
    AuthState lapsed;
    lapsed.username = "Mint";
    lapsed.user_id = 7;
    lapsed.scopes = {"ingest"};
    // The payloads alternate, and the classifier starts signed out, so each one has to change the
    // switch. A payload that was ignored would leave the old value and fail.
    const std::vector<std::pair<AuthState, bool>> payloads = {
        {signed_in, true},
        {lapsed, false},
        {signed_in, true},
        {AuthState{}, false},
    };
    for (const auto& [payload, expected] : payloads) {
        bus_.publish(auth_state_changed_event, payload);
        // Checked straight after publish(), which requires the handler to have run by the time
        // publish() returns.
        EXPECT_EQ(classifier.ingestion_enabled(), expected);
    }
}

TEST_F(ClassifierTest, DestroyingTheClassifierEndsItsSubscription) {
    // Other parts may listen to the same event, so the test compares with the count before and not
    // with a fixed number.
    const size_t before = bus_.subscriber_count(auth_state_changed_event);
    {
        MessageClassifier classifier(bus_, database_);
        EXPECT_EQ(bus_.subscriber_count(auth_state_changed_event), before + 1);
    }
    EXPECT_EQ(bus_.subscriber_count(auth_state_changed_event), before);
    bus_.publish(auth_state_changed_event, AuthState{});  // reaches no freed classifier
}

const std::string kLoot1 = "2024-05-01 12:00:02 [System] [] You received Shrapnel x (10) Value: 0.1 PED";
const std::string kLoot2 = "2024-05-01 12:00:02 [System] [] You received Vibrant Sweat x (3) Value: 0.03 PED";
const std::string kSkillSameSecond = "2024-05-01 12:00:02 [System] [] You have gained 0.5 Bravado";
const std::string kCombatLater = "2024-05-01 12:00:03 [System] [] You took 1.0 points of damage";

TEST_F(ClassifierTest, ASameSecondSkillLineKeepsTheGroupPendingAndALaterLineFlushesIt) {
    MessageClassifier classifier(bus_, database_);
    // The skill line falls between two loot lines of second 02. It is published at once, while
    // both loot lines wait in the same group, so there is one event and no loot row yet.
    feed(classifier, {kLoot1, kSkillSameSecond, kLoot2});
    EXPECT_EQ(event_counts(recorder_.events()), (std::map<std::string, size_t>{{"skill_gain", 1}}));
    EXPECT_EQ(observer_.count("loot_groups"), 0);

    // Second 03 is later than the group's 02, so this line closes the group before it is handled
    // itself.
    feed(classifier, {kCombatLater});
    const std::vector<Json> events = recorder_.events();
    // events() leaves the record in place, so the skill event from the first feed is still at
    // index 0 and the new ones start at 1.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1]["event"], "loot_group");  // before the line that flushed it
    EXPECT_EQ(events[1]["items"].size(), 2u);
    EXPECT_EQ(events[2]["event"], "combat");
    // The group's total is the sum of its items: 0.1 for Shrapnel and 0.03 for Vibrant Sweat give
    // 0.13.
    EXPECT_EQ(observer_.rows("SELECT total_value_ped FROM loot_groups"), std::vector<std::string>{"0.13"});
}

TEST_F(ClassifierTest, TheMuteIsJudgedWhenTheGroupIsFlushed) {
    MessageClassifier classifier(bus_, database_);
    // Read muted, flushed after the mute is lifted: published.
    classifier.set_catching_up(true);
    feed(classifier, {kLoot1});
    classifier.set_catching_up(false);
    // The loot line was read while muted. Were the mute judged at reading, the loot_group event
    // would be missing from the counts below.
    feed(classifier, {kCombatLater});
    // take() empties the record, so the second half of the test starts from nothing.
    EXPECT_EQ(event_counts(recorder_.take()),
              (std::map<std::string, size_t>{{"loot_group", 1}, {"combat", 1}}));

    // Read live, flushed while muted: stored only.
    feed(classifier, {"2024-05-01 12:00:04 [System] [] You received Shrapnel x (1) Value: 0.01 PED"});
    classifier.set_catching_up(true);
    // Second 05 ends the group of second 04, and by then the mute is on again.
    feed(classifier, {"2024-05-01 12:00:05 [Rookie] [Someone] hi"});
    EXPECT_EQ(recorder_.take(), std::vector<Json>{});
    // One group from each half: the mute holds back the event but not the row.
    EXPECT_EQ(observer_.count("loot_groups"), 2);
}

}  // namespace
}  // namespace vardant::test
