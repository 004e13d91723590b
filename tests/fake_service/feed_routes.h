#pragma once
// The stateful feeds of the fake site: uploads of globals and trade messages
// that later polls return, the user's notifications and the scripted live
// streams. The rules for confirmation and cursors are the fake's own.
//
// Uploads ("/api/ingestion/globals", "/api/ingestion/trade"): more than 500
// items is 413; every item must have exactly the upload keys in order, with
// their types and lengths, or it counts as "invalid". An item the same token
// sent before counts as a duplicate. A global is confirmed once two tokens
// uploaded it, or when told.
//
// Polls: "since" is a cursor from an earlier answer (entries after that id)
// or an ISO time (entries received after it); "cursor" is the last id returned.
//
// Controls for the standalone fake, under "/__fake/feeds":
//   GET  /globals               the stored globals with ids and uploads
//   POST /globals/{id}/confirm  confirms one
//   POST /notifications         {"type", "message"}: a new row on top; answers {"id"}
//   PUT  /streams               {"states": [answer, ...]}: one per request, the last repeats
#include <cstdint>
#include <memory>
#include <string>

#include "tests/fake_service/fake_service.h"

namespace vardant::fake {

class FeedRoutes {
public:
    struct State;
    explicit FeedRoutes(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // False when no global has that id.
    bool confirm_global(int64_t id);
    // Oldest first: {"id", "confirmed", "uploads", "record"}.
    Json stored_globals() const;
    // Returns the new row's id.
    int64_t add_notification(const std::string& type, const std::string& message);
    // Answers of GET /api/streams, one per request from now on; the last repeats.
    void set_stream_states(Json states);

private:
    std::shared_ptr<State> state_;
};

// Adds the feed routes and their controls, replacing earlier ones; the state
// starts from the fixtures "site/ingested_globals", "site/ingested_trade",
// "site/notifications" and "site/streams".
std::shared_ptr<FeedRoutes> add_feed_routes(FakeService& service);

}  // namespace vardant::fake
