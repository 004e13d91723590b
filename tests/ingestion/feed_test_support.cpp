/*
 * Connects a real site client to the in-process fake and turns the requests the fake recorded into
 * JSON that tests can compare. The timeouts are set before the client is created, because the
 * client receives them as an argument. The readers build on one another: requests are picked by
 * method and path, parsed into one batch per request, and then flattened into single items.
 */
#include "tests/ingestion/feed_test_support.h"

namespace vardant::test {

FeedTest::FeedTest() {
    // Far above the fake's own answers on a loaded machine; hang tests set their own.
    timeouts_.standard = timeouts_.extended = timeouts_.long_transfer = std::chrono::seconds(10);
    client_ = make_client(tokens_);
    feeds_ = fake::add_feed_routes(fake_);
}

std::shared_ptr<api::VardantClient> FeedTest::make_client(FixedTokenSource& tokens) {
    return std::make_shared<api::VardantClient>(config_, tokens, &bus_, timeouts_);
}

std::vector<fake::RecordedRequest> FeedTest::requests_to(const std::string& method,
                                                         const std::string& raw_path) const {
    return fake_.requests_to(method, raw_path);
}

std::vector<Json> FeedTest::posted_batches(const std::string& path) const {
    std::vector<Json> batches;
    const std::string member = path == kGlobalsPath ? "globals" : "trades";
    for (const auto& request : requests_to("POST", path)) {
        // With exceptions turned off, a body that is not JSON gives a discarded value, which is no
        // object. It is stored as null, so there is still one batch per request.
        const Json body = Json::parse(request.body, nullptr, false);
        batches.push_back(body.is_object() && body.contains(member) ? body[member] : Json());
    }
    return batches;
}

std::vector<Json> FeedTest::posted_items(const std::string& path) const {
    std::vector<Json> items;
    for (const Json& batch : posted_batches(path)) {
        // Looping over a null batch yields nothing, so an unreadable request adds no items here.
        for (const Json& item : batch) items.push_back(item);
    }
    return items;
}

chat::GlobalEvent kill_at(const ChatTime& time, std::string player, double value) {
    chat::GlobalEvent event;
    event.timestamp = time;
    event.global_type = chat::GlobalType::KILL;
    event.player_name = std::move(player);
    event.target_name = "Gloomback Young";
    event.value = value;
    event.value_unit = "PED";
    event.location = "Amber Ridge";
    return event;
}

chat::TradeChatMessage trade_at(const ChatTime& time, std::string message, std::string username,
                                std::string channel) {
    return {time, std::move(channel), std::move(username), std::move(message)};
}

ChatTime chat_time(const FakeClock& clock) { return clock.local_now().time; }

}  // namespace vardant::test
