// Handler rules that the fixture lines cannot show alone: the location rule
// of globals, and a loot group whose storing fails.
#include <gtest/gtest.h>

#include <stdexcept>

#include "client/chat_parser/handlers/chat_row_store.h"
#include "client/chat_parser/handlers/globals.h"
#include "client/chat_parser/line_parser.h"
#include "client/chat_parser/message_classifier.h"
#include "tests/chat_parser/chat_events.h"
#include "tests/support/scoped_home.h"

using namespace vardant::chat;

namespace vardant::test {
namespace {

class GlobalsLocation : public ::testing::Test {
protected:
    ScopedHome home_;
};

TEST_F(GlobalsLocation, TakesThePlaceAfterAtUpToTheHallOfFameSentence) {
    const std::string hof = " A record has been added to the Hall of Fame!";
    // Each case is the text after the value and the place expected from it. Blanks and "!" are
    // stripped from the end, so " at Camp ! ! !" gives "Camp", and " at  ! " leaves nothing and
    // gives null. A full stop stays, as in "St. Ives Wharf.". Without its final "!" the Hall of
    // Fame sentence is not recognised and remains part of the place.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"!", std::nullopt},
        {"", std::nullopt},
        {" at Takuta Plateau!", "Takuta Plateau"},
        {"!" + hof, std::nullopt},
        {" at St. Ives Wharf.!" + hof, "St. Ives Wharf."},
        {" at Camp ! ! !", "Camp"},
        {" at  ! ", std::nullopt},
        {" at Camp" + hof + " at Other!" + hof, "Camp"},  // cut at the first sentence
        {" at Camp A record has been added to the Hall of Fame",
         "Camp A record has been added to the Hall of Fame"},
        {"at Camp!", std::nullopt},  // no blank before "at"
        {" At Camp!", std::nullopt},
    };
    const std::string head = "Test Player killed a creature (Atrox) with a value of 5 PED";
    for (const auto& [rest, location] : cases) {
        // The whole message is passed with the offset where the value ends, so the search starts
        // at the rest.
        EXPECT_EQ(GlobalsHandler::extract_location(head + rest, head.size()), location) << '"' << rest << '"';
    }
}

// Throws on the first `failures` loot groups, then keeps them.
class FailingLootStore : public ChatRowStore {
public:
    explicit FailingLootStore(int failures) : failures_(failures) {}
    void insert_skill_gain(const SkillGainEvent&) override {}
    void insert_combat_event(const CombatEvent&) override {}
    void insert_loot_group(const LootGroup& group) override {
        // With failures at 1, the first call throws and leaves 0; the second finds 0, stores the
        // group and leaves -1. The throw comes before the push, so a failed group is not kept
        // here.
        if (failures_-- > 0) throw std::runtime_error("disk full");
        groups.push_back(group);
    }
    void insert_enhancer_break(const EnhancerBreakEvent&) override {}
    void insert_tier_increase(const TierIncreaseEvent&) override {}
    void insert_global(const GlobalEvent&) override {}
    void insert_trade_message(const TradeChatMessage&) override {}

    std::vector<LootGroup> groups;

private:
    int failures_;
};

// A classifier over a store whose first `failures` loot groups fail.
class LootGroupStoring : public ::testing::Test {
protected:
    // The classifier is built from the bus and the store, so both must stay declared before it.
    // One failure is the default, which makes the first attempt fail and the retry succeed.
    explicit LootGroupStoring(int failures = 1) : store_(failures), classifier_(bus_, store_) {}

    // The parse result is dereferenced unchecked, so pass only lines that the parser accepts.
    void handle(const std::string& line) { classifier_.classify_and_handle(*parser_.parse(line, 1)); }

    ScopedHome home_;
    EventBus bus_;
    ChatEventRecorder recorder_{bus_};
    FailingLootStore store_;
    MessageClassifier classifier_;
    LineParser parser_;
};

const std::string kLoot = "2024-05-01 12:00:02 [System] [] You received Shrapnel x (10) Value: 0.1 PED";
// One second later than the loot and not loot itself, so handling it closes the pending group.
const std::string kLater = "2024-05-01 12:00:03 [System] [] You took 1.0 points of damage";

TEST_F(LootGroupStoring, AFailedStoreKeepsTheGroupForTheRetryWithoutASecondEvent) {
    handle(kLoot);
    // The same second as the first loot line, so it joins that group; no store is attempted yet.
    handle("2024-05-01 12:00:02 [System] [] You received Shrapnel x (20) Value: 0.2 PED");
    // The pending group is stored before the new line is handled, so the error leaves the damage
    // line without its event.
    EXPECT_THROW(handle(kLater), std::runtime_error);
    EXPECT_TRUE(store_.groups.empty());
    EXPECT_EQ(recorder_.count("loot_group"), 1u);
    EXPECT_EQ(recorder_.count("combat"), 0u);  // the line counts as not handled

    handle(kLater);  // the reader retries the line
    ASSERT_EQ(store_.groups.size(), 1u);
    // Both Shrapnel lines stay separate items; equal names are not merged.
    EXPECT_EQ(store_.groups[0].items.size(), 2u);
    // Still one: the event went out with the failed attempt and is not repeated by the retry.
    EXPECT_EQ(recorder_.count("loot_group"), 1u);
    EXPECT_EQ(recorder_.count("combat"), 1u);

    classifier_.flush();  // nothing pending any more
    EXPECT_EQ(store_.groups.size(), 1u);
}

TEST_F(LootGroupStoring, DiscardingForgetsThePendingGroupUnsaved) {
    handle(kLoot);
    classifier_.discard_pending();
    classifier_.flush();
    // The store would throw on its first loot group, so a group that survived the discard would
    // also fail the test here or at the flush above.
    handle(kLater);
    EXPECT_TRUE(store_.groups.empty());
    // Receiving loot alone publishes nothing; the event waits until the group is closed.
    EXPECT_EQ(recorder_.count("loot_group"), 0u);
}

}  // namespace
}  // namespace vardant::test
