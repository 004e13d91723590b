// The exchange store across processes: the standalone fake service with the
// exchange fixtures, and the probe driving a store, a favourites store and a
// live notification manager from its standard input.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <string>

#include "client/api/http_client.h"
#include "client/core/json.h"
#include "tests/support/fake_service_process.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/scoped_home.h"
#include "tests/support/wait.h"

namespace vardant::exchange {
namespace {

using namespace std::chrono_literals;

// Runs the fake service and the probe as two processes and judges the store by the probe's output
// and the service's request log. Commands travel through a file that feeds the probe's standard
// input, and results, signals and notifications come back as lines of text. A test waits for
// "ready" first, and calls sync() before it counts lines that must not appear. Service and probe
// are given this same token.
constexpr const char* kToken = "T";

// Matches don't overlap: "aa" is found once in "aaa". The part must not be empty, since the search
// moves on by its length.
size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class ProbeSession {
public:
    // options() runs while the object is still being built and reads home_ and commands_, so both
    // must be declared before process_.
    explicit ProbeSession(const std::string& site_base)
        : commands_(home_.path() / "commands.txt"), process_(options(site_base)) {}

    // The stream is closed at the end of the statement, which puts the whole line into the file.
    // Nothing waits for the probe here.
    void send(const std::string& command) { std::ofstream(commands_, std::ios::app) << command << '\n'; }
    // True once the probe answered a new "sync": every call started before it was applied.
    bool sync() {
        send("sync");
        // Counted before the wait, so the second call asks for two answers and can't be satisfied
        // by the first one.
        ++syncs_;
        return test::wait_until([&] { return count_of(out(), "\nsync\n") >= syncs_; }, 20s);
    }
    bool wait_for(const std::string& text) { return process_.wait_for_stdout(text, 20s); }
    std::string out() const { return process_.stdout_text(); }
    test::ProcessRunner& process() { return process_; }

private:
    // Standard input follows the command file, so the test can write to it
    // line by line; `tail` ends with the probe.
    test::ProcessOptions options(const std::string& site_base) {
        // Creates the command file empty, so that it exists before the process that follows it
        // starts.
        std::ofstream(commands_).flush();
        test::ProcessOptions options;
        options.program = "/bin/bash";
        options.args = {"-c",
                        R"(exec "$0" "$@" < <(exec tail -n +1 -f --pid=$$ "$PROBE_COMMANDS"))",
                        test::env_path("VARDANT_EXCHANGE_PROBE").string(),
                        "--site-base",
                        site_base,
                        "--token",
                        kToken,
                        "--poll-ms",
                        "200"};
        options.env = {{"PROBE_COMMANDS", commands_.string()}, {"HOME", home_.path().string()}};
        return options;
    }

    test::ScopedHome home_;
    std::filesystem::path commands_;
    // Declared after home_ and commands_, so it is destroyed before them.
    test::ProcessRunner process_;
    size_t syncs_ = 0;
};

// A null body sends none. Without a response the test is marked as failed and null comes back; the
// HTTP status isn't checked.
Json fake_control(const std::string& site_base, api::HttpMethod method, const std::string& path,
                  const Json& body = nullptr) {
    api::HttpClient client;
    api::HttpRequest request;
    request.method = method;
    request.url = site_base + path;
    if (!body.is_null()) request.body = api::HttpBody::json(body);
    const auto result = client.send(request);
    EXPECT_TRUE(result.has_response()) << path;
    return result.has_response() && !result.response().body.empty() ? Json::parse(result.response().body)
                                                                    : Json();
}

TEST(ExchangeProbeE2E, TheStoreLoadsPollsAnnouncesAndWrites) {
    test::FakeServiceProcess service({kToken}, 10s, test::fixture_path("exchange/service"));
    const std::string site = service.site_base();
    ProbeSession probe(site);
    ASSERT_TRUE(probe.wait_for("ready\n")) << probe.process().stderr_text();

    probe.send("items");
    // One text of three lines fixes their order: the loading flag is down again before
    // items_changed is announced.
    ASSERT_TRUE(probe.wait_for(
        "signal loading_changed items true\nsignal loading_changed items false\nsignal items_changed\n"))
        << probe.out();

    probe.send("poll on");
    // Counts answered polls in the service's own log, so it doesn't depend on what the probe
    // prints.
    const auto trade_polls = [&] {
        return count_of(service.process().stdout_text(), "GET /api/market/trade-requests 200\n");
    };
    ASSERT_TRUE(test::wait_until([&] { return trade_polls() >= 2; }, 20s));
    EXPECT_EQ(count_of(probe.out(), "event "), 0u);

    const Json arrived = fake_control(site, api::HttpMethod::post, "/__fake/market/trade-requests",
                                      {{"partner_name", "Bob Doe"}, {"partner_id", 77}, {"item_count", 1}});
    ASSERT_TRUE(arrived.contains("id"));
    // The text stops after the name, so later members of the event stay open.
    const std::string event =
        "event trade_request {\"id\": " + arrived["id"].dump() + ", \"partner_name\": \"Bob Doe\", ";
    ASSERT_TRUE(probe.wait_for(event)) << probe.out();
    ASSERT_TRUE(probe.wait_for("notification Trade Request from Bob Doe | 1 item\n")) << probe.out();
    // Three more polls see the same request again; it must still have been announced just once.
    const size_t polls = trade_polls();
    ASSERT_TRUE(test::wait_until([&] { return trade_polls() >= polls + 3; }, 20s));
    ASSERT_TRUE(probe.sync());
    EXPECT_EQ(count_of(probe.out(), "event trade_request"), 1u);
    EXPECT_EQ(count_of(probe.out(), "notification "), 1u);

    probe.send("poll off");
    probe.send(
        R"(create {"markup": 120.0, "quantity": 1, "planet": null, "details": null, "type": "SELL", "item_id": 2000101})");
    ASSERT_TRUE(probe.wait_for("result create true {\"id\": ")) << probe.out();
    ASSERT_TRUE(probe.sync());
    // The search starts at the create result, so a my_orders_changed printed earlier doesn't
    // count.
    EXPECT_NE(probe.out().find("signal my_orders_changed", probe.out().find("result create true")),
              std::string::npos)
        << probe.out();

    const Json recorded = fake_control(site, api::HttpMethod::get, "/__fake/requests");
    Json created;
    for (const Json& request : recorded) {
        if (request["method"] == "POST" && request["path"] == "/api/market/exchange/orders")
            created = request;
    }
    ASSERT_FALSE(created.is_null()) << recorded.dump();
    std::vector<std::string> keys;
    // The body was recorded as text. It is parsed into a named value because items() only refers
    // to it during the loop.
    const Json body = Json::parse(created["body"].get<std::string>());
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"markup", "quantity", "planet", "details", "type", "item_id"}));

    probe.send("quit");
    EXPECT_EQ(probe.process().wait_for_exit(test::kProcessEnd), 0);
}

}  // namespace
}  // namespace vardant::exchange
