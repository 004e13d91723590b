// What each notification says, the fingerprint of a global, and the
// bracketed items of trade messages.
#include <gtest/gtest.h>

#include "client/notifications/notification_texts.h"

using namespace vardant::notifications;

namespace vardant {
namespace {

// ATH wins over HoF in the title when both flags are set, and either flag alone raises the
// priority to high. The body does not depend on the flags.
TEST(NotificationTexts, GlobalTitlesBodiesAndPriorities) {
    struct Case {
        bool hof;
        bool ath;
        std::string title;
        std::string priority;
    };
    for (const auto& c : std::vector<Case>{{false, false, "Global: Nova Hunter", "normal"},
                                           {true, false, "HoF: Nova Hunter", "high"},
                                           {true, true, "ATH! Nova Hunter", "high"},
                                           {false, true, "ATH! Nova Hunter", "high"}}) {
        const NoticeText text =
            global_notice({"kill", "Nova Hunter", "Gloomback Young", 1500, "PED", c.hof, c.ath});
        EXPECT_EQ(text.title, c.title);
        EXPECT_EQ(text.priority, c.priority);
        EXPECT_EQ(text.body, "Gloomback Young \u2014 1500.00 PED");
    }
    // 0.125 is exact in binary, so two decimals are a true tie, and the text rounds it to the even
    // digit, 0.12. The fingerprint's hundredths rounds the same value away from zero, to 13.
    EXPECT_EQ(global_notice({"rare_item", "Nova", "Odd Gem", 0.125, "PEC", false, false}).body,
              "Odd Gem \u2014 0.12 PEC");
}

// This equality is what lets the manager recognise a global that arrives both from chat and from
// the service.
TEST(NotificationTexts, AReceivedGlobalHasTheFingerprintOfTheOwnOne) {
    const GlobalFacts own{"kill", "Nova Hunter", "Gloomback Young", 1500.0, "PED", true, false};
    // Names differ in case, hof differs and the value is slightly off, yet the fingerprint must
    // match: 1500.004 and 1500.0 both round to 150000 hundredths. The missing unit is read as PED.
    const Json received = {
        {"id", 3},           {"type", "kill"}, {"player", "NOVA HUNTER"}, {"target", "gloomback young"},
        {"value", 1500.004}, {"hof", false}};
    const GlobalFacts read = received_global_facts(received);
    EXPECT_EQ(global_fingerprint(read), global_fingerprint(own));
    EXPECT_EQ(read.value_unit, "PED");

    // One hundredth more gives 150001 and so another global, as does another type.
    Json other_value = received;
    other_value["value"] = 1500.01;
    Json other_kind = received;
    other_kind["type"] = "team_kill";
    EXPECT_NE(global_fingerprint(received_global_facts(other_value)), global_fingerprint(own));
    EXPECT_NE(global_fingerprint(received_global_facts(other_kind)), global_fingerprint(own));

    // Missing fields become three empty texts and a value of 0, joined by bars, instead of an
    // error.
    const GlobalFacts empty = received_global_facts(Json::object());
    EXPECT_EQ(global_fingerprint(empty), "|||0");
    EXPECT_EQ(hundredths(0.125), 13);
    EXPECT_EQ(hundredths(-0.125), -13);
}

// The two functions work on each other's results: a text is taken out of its brackets first and
// then tested for being a location.
TEST(NotificationTexts, BracketedItemsAndLocationLinks) {
    using Texts = std::vector<std::string>;
    EXPECT_EQ(bracketed_texts("WTS [Item A] and [Item B] pm offers"), (Texts{"Item A", "Item B"}));
    EXPECT_EQ(bracketed_texts("LF looking  for [x] sellingx"), (Texts{"x"}));
    // Empty brackets give nothing, doubled ones give the inner text once, and a bracket that is
    // never closed is dropped.
    EXPECT_EQ(bracketed_texts("[] [[inner]] [open"), (Texts{"inner"}));
    EXPECT_EQ(bracketed_texts("no items"), Texts{});

    // Outer spaces are allowed, but the last part must be exactly Waypoint, so an item whose name
    // merely begins that way is still an item.
    EXPECT_TRUE(is_location_link("Calypso, 61234, 75432, 100, Waypoint"));
    EXPECT_TRUE(is_location_link(" Calypso, 1, 2, 3, Waypoint  "));
    EXPECT_FALSE(is_location_link("Waypoint"));
    EXPECT_FALSE(is_location_link("Calypso, 1, 2, 3, Waypoint Shop"));
}

TEST(NotificationTexts, TradeRequestsServerRowsAndStreams) {
    // A count of 0 and a missing count both leave the body empty, so no "0 items" is shown.
    const std::vector<std::pair<Json, std::string>> counts = {
        {Json{{"id", 1}, {"partner_name", "Mint"}, {"item_count", 1}}, "1 item"},
        {Json{{"id", 1}, {"partner_name", "Mint"}, {"item_count", 3}}, "3 items"},
        {Json{{"id", 1}, {"partner_name", "Mint"}, {"item_count", 0}}, ""},
        {Json{{"id", 1}, {"partner_name", "Mint"}}, ""},
    };
    for (const auto& [request, body] : counts) {
        const NoticeText text = trade_request_notice(request);
        EXPECT_EQ(text.title, "Trade Request from Mint");
        EXPECT_EQ(text.body, body);
        EXPECT_EQ(text.priority, "normal");
    }
    // Fields missing from a request or a server row fall back to fixed words, so a title is never
    // blank here.
    EXPECT_EQ(trade_request_notice(Json{{"id", 2}}).title, "Trade Request from Unknown");

    EXPECT_EQ(server_notice(Json{{"id", 5}, {"type", "system"}, {"message", "Hi"}}).title, "system");
    EXPECT_EQ(server_notice(Json{{"id", 5}}).title, "Notification");
    EXPECT_EQ(server_notice(Json{{"id", 5}}).body, "");

    const Json creator = {{"id", 1},
                          {"name", "Streamer One"},
                          {"platform", "twitch"},
                          {"stream_title", "Hunting"},
                          {"game_name", "Entropia Universe"}};
    EXPECT_EQ(stream_notice(creator).title, "Streamer One is live on twitch");
    EXPECT_EQ(stream_notice(creator).body, "Hunting \u2014 Entropia Universe");
    // A missing stream title keeps the dash before the game, while a game that is null drops the
    // dash as well.
    Json no_title = creator;
    no_title.erase("stream_title");
    EXPECT_EQ(stream_notice(no_title).body, " \u2014 Entropia Universe");
    Json no_game = creator;
    no_game["game_name"] = nullptr;
    EXPECT_EQ(stream_notice(no_game).body, "Hunting");
}

}  // namespace
}  // namespace vardant
