// The rule records in their stored form and the engine's verdicts.
#include <gtest/gtest.h>

#include "client/notifications/rules_engine.h"

using namespace vardant::notifications;

namespace vardant {
namespace {

// The defaults describe a plain 55 PED global, so a case names only what it varies; 55 also lies
// below the min_value of 100 used in the cases.
GlobalFacts global(std::string type, bool hof = false, bool ath = false, double value = 55.0,
                   std::string player = "Nova Hunter", std::string target = "Gloomback Young") {
    return {std::move(type), std::move(player), std::move(target), value, "PED", hof, ath};
}

// Format errors from from_dict pass through to the caller, which the last test relies on.
GlobalNotificationRule rule(const std::string& json) {
    return GlobalNotificationRule::from_dict(Json::parse(json));
}

// Each case builds its rules from their stored form, so parsing and matching are tested together.
TEST(RulesEngine, TheFirstMatchingEnabledRuleDecides) {
    struct Case {
        std::string name;
        std::vector<std::string> rules;
        GlobalFacts global;
        bool notify;
        std::string deciding;  // empty: no rule matched
    };
    // A rule without a priority has 0, so in the pair of equals the listed order decides. The
    // types hof and ath look at the flags, whatever the kind of global, while kill looks at the
    // kind and also accepts a HoF kill. An empty type list matches nothing, but an empty player
    // name matches all. Mob and item filters both search the target, even for a craft or a
    // deposit. In the last case the player fits, but 55 is below 100, so the rule does not match.
    const std::vector<Case> cases = {
        {"no rules", {}, global("kill"), false, ""},
        {"only disabled rules", {R"({"id": "a", "enabled": false})"}, global("kill"), false, ""},
        {"a rule without filters", {R"({"id": "a"})"}, global("kill"), true, "a"},
        {"suppress at 10 beats notify at 5",
         {R"({"id": "n", "priority": 5})", R"({"id": "s", "action": "suppress", "priority": 10})"},
         global("kill"),
         false,
         "s"},
        {"equal priority: the earlier rule",
         {R"({"id": "s", "action": "suppress"})", R"({"id": "n"})"},
         global("kill"),
         false,
         "s"},
        {"any other action silences", {R"({"id": "x", "action": "maybe"})"}, global("kill"), false, "x"},
        {"hof matches a HoF kill",
         {R"({"id": "a", "global_types": ["hof"]})"},
         global("kill", true),
         true,
         "a"},
        {"hof matches a HoF craft",
         {R"({"id": "a", "global_types": ["hof"]})"},
         global("craft", true),
         true,
         "a"},
        {"hof misses a plain kill", {R"({"id": "a", "global_types": ["hof"]})"}, global("kill"), false, ""},
        {"kill matches a HoF kill",
         {R"({"id": "a", "global_types": ["kill"]})"},
         global("kill", true),
         true,
         "a"},
        {"ath alias", {R"({"id": "a", "global_types": ["ath"]})"}, global("craft", false, true), true, "a"},
        {"an empty type list matches nothing",
         {R"({"id": "a", "global_types": []})"},
         global("kill", true),
         false,
         ""},
        {"an empty player matches all", {R"({"id": "a", "player_name": ""})"}, global("kill"), true, "a"},
        {"player contained, any case", {R"({"id": "a", "player_name": "HUNT"})"}, global("kill"), true, "a"},
        {"min_value 100 matches 100",
         {R"({"id": "a", "min_value": 100})"},
         global("kill", false, false, 100),
         true,
         "a"},
        {"min_value 100 misses 99.99",
         {R"({"id": "a", "min_value": 100})"},
         global("kill", false, false, 99.99),
         false,
         ""},
        {"lower-case mob, capitalised target",
         {R"({"id": "a", "mob_name": "gloomback"})"},
         global("kill"),
         true,
         "a"},
        {"mob filter on a craft",
         {R"({"id": "a", "mob_name": "blade"})"},
         global("craft", false, false, 900, "Nova", "Shiny Blade"),
         true,
         "a"},
        {"item filter on a deposit",
         {R"({"id": "a", "item_name": "ORE"})"},
         global("deposit", false, false, 60, "Nova", "Lyst Ore"),
         true,
         "a"},
        {"Unicode case",
         {R"({"id": "a", "player_name": "ÉLAN"})"},
         global("kill", false, false, 55, "Élan Vital"),
         true,
         "a"},
        {"require_hof", {R"({"id": "a", "require_hof": true})"}, global("kill"), false, ""},
        {"require_ath false sets nothing",
         {R"({"id": "a", "require_ath": false})"},
         global("kill"),
         true,
         "a"},
        {"every filter must hold",
         {R"({"id": "a", "player_name": "nova", "min_value": 100})"},
         global("kill"),
         false,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GlobalNotificationRule> rules;
        for (const auto& text : c.rules) rules.push_back(rule(text));
        // Both a suppressing rule and no matching rule give notify = false; only the deciding rule
        // tells them apart, so both results are checked.
        const auto [notify, deciding] = RulesEngine(rules).evaluate(c.global);
        EXPECT_EQ(notify, c.notify);
        EXPECT_EQ(deciding ? deciding->id : "", c.deciding);
    }
}

// Sorted by priority the rules are b (5), a (1), c (1), d (-2). The sort has to be stable, since a
// before c is what makes the earlier of two equal rules decide.
TEST(RulesEngine, UpdateRulesSortsByPriorityAndKeepsTheOrderOfEquals) {
    RulesEngine engine;
    engine.update_rules({rule(R"({"id": "a", "priority": 1})"), rule(R"({"id": "b", "priority": 5})"),
                         rule(R"({"id": "c", "priority": 1})"), rule(R"({"id": "d", "priority": -2})")});
    std::string order;
    for (const auto& r : engine.rules()) order += r.id;
    EXPECT_EQ(order, "bacd");
}

// Filters that are not set are left out instead of being written as null. This matters because an
// unset type list matches everything and an empty one nothing.
TEST(GlobalNotificationRule, StoredFormHoldsTheFieldsThatAreSet) {
    EXPECT_EQ(write_json(rule(R"({"id": "r1"})").to_dict(), JsonStyle::spaced()),
              R"({"id": "r1", "enabled": true, "action": "notify", "priority": 0})");
    // Written in the order and spacing of the output, so the whole text can be compared. A
    // require_ath of false is set and must survive, unlike a filter that is absent.
    const std::string full =
        R"({"id": "r2", "enabled": false, "action": "suppress", "priority": 7, "player_name": "Nova", )"
        R"("mob_name": "atrox", "item_name": "blade", "min_value": 100.0, "global_types": ["hof", "kill"], )"
        R"("require_hof": true, "require_ath": false})";
    EXPECT_EQ(write_json(rule(full).to_dict(), JsonStyle::spaced()), full);
    // An unknown key and a null filter are accepted on reading and are gone when the rule is
    // written again.
    EXPECT_EQ(rule(R"({"note": "ignored", "id": "r3", "player_name": null})").to_dict(),
              Json::parse(R"({"id": "r3", "enabled": true, "action": "notify", "priority": 0})"));
}

// The manager skips rules that fail this way, so a wrong type must throw and not be converted.
TEST(GlobalNotificationRule, AMapWithoutIdOrWithAWrongTypeFails) {
    // Near misses are included on purpose: 1.5 is a number but no whole priority, 1 is not taken
    // as true, "100" is not taken as a number, and a list is checked down to its elements.
    for (const char* text : {R"({"action": "notify"})", R"({"id": 5})", R"({"id": "a", "priority": "high"})",
                             R"({"id": "a", "priority": 1.5})", R"({"id": "a", "enabled": "yes"})",
                             R"({"id": "a", "min_value": "100"})", R"({"id": "a", "global_types": "hof"})",
                             R"({"id": "a", "global_types": [1]})", R"({"id": "a", "require_hof": 1})",
                             R"({"id": "a", "mob_name": 3})", R"(["id"])"}) {
        // Adding the text to the message shows which of the inputs was accepted.
        EXPECT_THROW(rule(text), RuleFormatError) << text;
    }
}

}  // namespace
}  // namespace vardant
