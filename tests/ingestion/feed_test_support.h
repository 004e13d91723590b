#pragma once
// What the ingestion and notification tests share: the in-process fake with
// fresh feed state, the real site client on a fixed token, a fake clock, a
// bus, and readers of what the fake was sent.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/api/vardant_client.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/event_bus.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/feed_routes.h"
#include "tests/support/fake_clock.h"

namespace vardant::test {

// Records every payload of one event.
template <class Payload>
class EventRecorder {
public:
    EventRecorder(EventBus& bus, const Event<Payload>& event)
        : subscription_(bus, event, [this](const Payload& payload) {
              std::lock_guard lock(mutex_);
              payloads_.push_back(payload);
          }) {}
    std::vector<Payload> payloads() const {
        std::lock_guard lock(mutex_);
        return payloads_;
    }
    size_t count() const { return payloads().size(); }

private:
    mutable std::mutex mutex_;
    std::vector<Payload> payloads_;
    Subscription subscription_;
};

class FeedTest : public FakeServiceTest {
protected:
    FeedTest();

    // The decoded item list of each POST the fake received on `path`, in order.
    std::vector<Json> posted_batches(const std::string& path) const;
    // Every item of those batches, in order.
    std::vector<Json> posted_items(const std::string& path) const;
    // The requests to `raw_path` with `method`.
    std::vector<fake::RecordedRequest> requests_to(const std::string& method,
                                                   const std::string& raw_path) const;
    // A second site client on its own token.
    std::shared_ptr<api::VardantClient> make_client(FixedTokenSource& tokens);

    static constexpr const char* kGlobalsPath = "/api/ingestion/globals";
    static constexpr const char* kTradesPath = "/api/ingestion/trade";

    FakeClock clock_;
    EventBus bus_;
    FixedTokenSource tokens_;
    api::SiteTimeouts timeouts_;
    std::shared_ptr<api::VardantClient> client_;
    std::shared_ptr<fake::FeedRoutes> feeds_;
};

// A kill global of `player` at `time`, with the other fields fixed.
chat::GlobalEvent kill_at(const ChatTime& time, std::string player = "Nova Hunter", double value = 55.0);
chat::TradeChatMessage trade_at(const ChatTime& time, std::string message,
                                std::string username = "Quill Trader", std::string channel = "#calytrade");
// The fake clock's local time as a chat time.
ChatTime chat_time(const FakeClock& clock);

}  // namespace vardant::test
