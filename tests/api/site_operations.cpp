/*
 * Maps operation names to small lambdas that call the site client. Each lambda picks its arguments
 * by position from a list of JSON values through the helpers arg, text, optional_text and number,
 * which treat a missing position and a null alike. The client's result then goes through an
 * answer() overload, so that optionals, booleans and JSON values all fit the one SiteOperation
 * signature. An operation's failure is not caught here; it reaches whoever called the lambda.
 */
#include "tests/api/site_operations.h"

#include "tests/api/site_api_cases.h"

namespace vardant::test {

namespace {

// The base of the other helpers. A null at a position counts as not given, so a caller can skip
// one argument and still pass a later one: with [null, 5], index 0 gives the fallback and index 1
// gives 5. Without a fallback the result is null.
Json arg(const std::vector<Json>& args, size_t index, Json fallback = nullptr) {
    return index < args.size() && !args[index].is_null() ? args[index] : fallback;
}

// Only a missing or null argument takes the fallback; an empty JSON string counts as given. Values
// that are not strings go through ValueText as well, so a number can be passed where text is
// wanted.
std::string text(const std::vector<Json>& args, size_t index, const std::string& fallback = "") {
    const Json value = arg(args, index);
    return value.is_null() ? fallback : api::ValueText(value).str();
}

// Keeps "not given" apart from empty text, for parameters that the client takes as optional.
std::optional<std::string> optional_text(const std::vector<Json>& args, size_t index) {
    const Json value = arg(args, index);
    return value.is_null() ? std::nullopt : std::optional<std::string>(api::ValueText(value).str());
}

// A JSON string such as "20" is not converted: get<int>() throws a type error for it.
int number(const std::vector<Json>& args, size_t index, int fallback) {
    return arg(args, index, fallback).get<int>();
}

}  // namespace

// The keys are what the probe accepts on its command line. A new client method becomes reachable
// there once it has an entry here.
const std::map<std::string, SiteOperation>& site_operations() {
    using A = const std::vector<Json>&;
    using C = api::VardantClient;
    // Filled on the first call and shared afterwards. The lambdas capture nothing and get the
    // client and arguments with each call, so one table serves any number of clients.
    static const std::map<std::string, SiteOperation> operations = {
        {"get_skills", [](C& c, A) { return answer(c.get_skills()); }},
        {"upload_skills",
         [](C& c, A a) { return answer(c.upload_skills(arg(a, 0), arg(a, 1, true).get<bool>())); }},
        {"get_skill_history",
         [](C& c, A a) {
             // Stays nullopt when no names are given, while an empty array gives an engaged, empty
             // list; the client sees the difference. A single name must still come inside an
             // array, since a lone string throws in the conversion.
             std::optional<std::vector<std::string>> names;
             if (!arg(a, 0).is_null()) names = arg(a, 0).get<std::vector<std::string>>();
             return answer(c.get_skill_history(names, optional_text(a, 1), optional_text(a, 2)));
         }},
        {"get_loadouts", [](C& c, A) { return answer(c.get_loadouts()); }},
        {"get_loadout", [](C& c, A a) { return answer(c.get_loadout(arg(a, 0))); }},
        {"save_loadout", [](C& c, A a) { return answer(c.save_loadout(arg(a, 0), arg(a, 1))); }},
        {"create_loadout", [](C& c, A a) { return answer(c.create_loadout(arg(a, 0))); }},
        {"delete_loadout", [](C& c, A a) { return answer(c.delete_loadout(arg(a, 0))); }},
        {"get_shared_loadout", [](C& c, A a) { return answer(c.get_shared_loadout(arg(a, 0))); }},
        {"get_globals",
         [](C& c, A a) { return answer(c.get_globals(optional_text(a, 0), number(a, 1, 200))); }},
        {"get_news", [](C& c, A a) { return answer(c.get_news(number(a, 0, 500))); }},
        {"get_news_article", [](C& c, A a) { return answer(c.get_news_article(arg(a, 0))); }},
        {"get_player_globals", [](C& c, A a) { return answer(c.get_player_globals(text(a, 0))); }},
        {"get_streams", [](C& c, A) { return answer(c.get_streams()); }},
        {"get_preferences", [](C& c, A) { return answer(c.get_preferences()); }},
        {"save_preference", [](C& c, A a) { return answer(c.save_preference(text(a, 0), arg(a, 1))); }},
        {"get_inventory", [](C& c, A) { return answer(c.get_inventory()); }},
        {"get_inventory_markups", [](C& c, A) { return answer(c.get_inventory_markups()); }},
        {"save_inventory_markups", [](C& c, A a) { return answer(c.save_inventory_markups(arg(a, 0))); }},
        {"delete_inventory_markup", [](C& c, A a) { return answer(c.delete_inventory_markup(arg(a, 0))); }},
        {"import_inventory",
         [](C& c, A a) { return answer(c.import_inventory(arg(a, 0), arg(a, 1, true).get<bool>())); }},
        {"get_import_history",
         [](C& c, A a) {
             // With no arguments this calls get_import_history(20, 0, nullopt); with [50] the
             // first number becomes 50 and the others keep their defaults.
             return answer(c.get_import_history(number(a, 0, 20), number(a, 1, 0), optional_text(a, 2)));
         }},
        {"get_import_deltas", [](C& c, A a) { return answer(c.get_import_deltas(arg(a, 0))); }},
        {"get_value_history", [](C& c, A a) { return answer(c.get_value_history(optional_text(a, 0))); }},
        {"get_inventory_containers", [](C& c, A) { return answer(c.get_inventory_containers()); }},
        {"get_exchange_items", [](C& c, A) { return answer(c.get_exchange_items()); }},
        {"get_my_orders", [](C& c, A) { return answer(c.get_my_orders()); }},
        {"get_item_orders", [](C& c, A a) { return answer(c.get_item_orders(arg(a, 0))); }},
        {"get_user_orders", [](C& c, A a) { return answer(c.get_user_orders(arg(a, 0))); }},
        {"create_order", [](C& c, A a) { return answer(c.create_order(arg(a, 0))); }},
        {"edit_order", [](C& c, A a) { return answer(c.edit_order(arg(a, 0), arg(a, 1))); }},
        {"close_order", [](C& c, A a) { return answer(c.close_order(arg(a, 0))); }},
        {"bump_all_orders", [](C& c, A) { return answer(c.bump_all_orders()); }},
        {"get_trade_requests", [](C& c, A) { return answer(c.get_trade_requests()); }},
        {"create_trade_request",
         [](C& c, A a) {
             // The last argument falls back to an empty array, not null, so [7] passes 7, nullopt
             // and [].
             return answer(c.create_trade_request(arg(a, 0), optional_text(a, 1), arg(a, 2, Json::array())));
         }},
        {"cancel_trade_request", [](C& c, A a) { return answer(c.cancel_trade_request(arg(a, 0))); }},
        {"get_exchange_prices",
         [](C& c, A a) {
             api::ExchangePriceOptions options;
             // The empty object stands in for missing options, so the loop below finds no keys and
             // the struct keeps its own defaults.
             const Json given = arg(a, 1, Json::object());
             // Pairs each accepted key with the option field it fills. Given {"period": "x"}, only
             // options.period is written; keys outside these three are ignored.
             for (auto [key, field] :
                  {std::pair{"period", &options.period}, std::pair{"history", &options.history},
                   std::pair{"gender", &options.gender}}) {
                 // Tests for presence, not for null: a key that is there with a null value is
                 // still handed to ValueText, unlike a null positional argument.
                 if (given.contains(key)) *field = api::ValueText(given[key]).str();
             }
             return answer(c.get_exchange_prices(arg(a, 0), options));
         }},
        {"get_notifications",
         [](C& c, A a) { return answer(c.get_notifications(number(a, 0, 1), number(a, 1, 20))); }},
        {"mark_notification_read", [](C& c, A a) { return answer(c.mark_notification_read(arg(a, 0))); }},
        {"mark_all_notifications_read", [](C& c, A) { return answer(c.mark_all_notifications_read()); }},
        {"ingest_globals", [](C& c, A a) { return answer(c.ingest_globals(arg(a, 0, Json::array()))); }},
        {"ingest_trades", [](C& c, A a) { return answer(c.ingest_trades(arg(a, 0, Json::array()))); }},
        {"get_ingested_globals",
         [](C& c, A a) { return answer(c.get_ingested_globals(text(a, 0), number(a, 1, 200))); }},
        {"get_ingested_trades",
         [](C& c, A a) { return answer(c.get_ingested_trades(text(a, 0), number(a, 1, 200))); }},
        {"get_profile", [](C& c, A a) { return answer(c.get_profile(text(a, 0))); }},
        {"update_profile", [](C& c, A a) { return answer(c.update_profile(text(a, 0), arg(a, 1))); }},
        {"upload_profile_image",
         [](C& c, A a) {
             // The third argument may be left out, in which case the image is sent as image/png.
             return answer(c.upload_profile_image(arg(a, 0), text(a, 1), text(a, 2, "image/png")));
         }},
        {"delete_profile_image", [](C& c, A a) { return answer(c.delete_profile_image(arg(a, 0))); }},
        {"get_society", [](C& c, A a) { return answer(c.get_society(text(a, 0))); }},
        {"update_society", [](C& c, A a) { return answer(c.update_society(text(a, 0), arg(a, 1))); }},
        {"handle_join_request",
         [](C& c, A a) { return answer(c.handle_join_request(arg(a, 0), text(a, 1))); }},
    };
    // Returned by reference to the static table, so iterators that callers obtain from it stay
    // usable.
    return operations;
}

}  // namespace vardant::test
