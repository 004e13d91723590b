#pragma once
// The fake web service of the tests: a strict HTTP server on 127.0.0.1 that
// answers the public data API under "/pub" and the site API under "/api" from
// fixture files, records every request, and misbehaves on demand. Route
// modules add the routes of one service area each; a route added again for
// the same method and pattern replaces the earlier one.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client/core/thread.h"
#include "tests/fake_service/fake_types.h"

namespace vardant::fake {

struct FakeServiceOptions {
    // Empty: the fixtures' "service" folder.
    std::filesystem::path fixtures_dir;
    // Adds the route modules of every service area.
    bool standard_routes = true;
};

class FakeService {
public:
    explicit FakeService(FakeServiceOptions options = {});
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // Listens on 127.0.0.1; port 0 takes a free one. Throws when it cannot.
    void start(int port = 0);
    // Wakes every delayed answer and closes every connection; idempotent.
    void stop();
    int port() const { return port_; }
    std::string public_base() const;
    std::string site_base() const;

    void add_route(RouteSpec route);

    std::vector<RecordedRequest> requests() const;
    // The recorded requests with this method and raw path (query included).
    std::vector<RecordedRequest> requests_to(const std::string& method, const std::string& raw_path) const;
    // True once `count` requests were recorded; false when the deadline passed first.
    bool wait_for_requests(size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
    // The same for requests to one route: other requests (a page's own loads)
    // do not end the wait early.
    bool wait_for_requests(const std::string& method, const std::string& raw_path, size_t count = 1,
                           std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
    void clear_requests();

    void add_fault(Fault fault);
    void clear_faults();
    // Ends the waits of the delayed answers to every request recorded so far
    // (even one whose handler has not begun to wait): each answers now, as it
    // would have after its delay. Later requests' delays wait again.
    void release_delayed();

    // The fake expires or revokes a token only when told, never by a clock.
    void add_token(const std::string& token, std::vector<std::string> scopes = all_scopes(),
                   std::string user_id = "1");
    void revoke_token(const std::string& token);
    void expire_token(const std::string& token);

    // "<fixtures>/<name>.json", parsed once; null when there is no such file.
    Json fixture(const std::string& name) const;
    // The same, not copied: an answer of a large fixture holds it once.
    std::shared_ptr<const Json> shared_fixture(const std::string& name) const;
    const std::filesystem::path& fixtures_dir() const { return fixtures_dir_; }

    // Called after each request with the status sent (0 when the connection was dropped).
    void set_request_observer(std::function<void(const RecordedRequest&, int status)> observer);
    // Called with every reply a route's handler made (not a fault's) and the
    // route's "METHOD pattern", before it is sent; it may change the reply.
    using ReplyFilter = std::function<void(const std::string& route, const RecordedRequest&, Reply&)>;
    void set_reply_filter(ReplyFilter filter);

    struct Server;

private:
    struct Token {
        std::set<std::string> scopes;
        std::string user_id;
        bool expired = false;
    };
    struct Outcome {
        Reply reply;
        std::optional<Fault> fault;
    };

    friend struct Server;
    Outcome handle(RecordedRequest& request);
    Reply route(const RecordedRequest& request);
    Reply control(const RecordedRequest& request);
    std::optional<Fault> take_fault(const RecordedRequest& request);
    // Waits `delay`, or until a release after `round` (the release count when
    // the request was recorded). False when the service stopped during the wait.
    bool wait_delay(std::chrono::milliseconds delay, unsigned round);
    void notify(const RecordedRequest& request, int status);

    std::filesystem::path fixtures_dir_;
    std::unique_ptr<Server> server_;
    ThreadHandle listener_;
    int port_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    // Raised by release_delayed().
    unsigned release_round_ = 0;
    std::vector<RouteSpec> routes_;
    std::vector<RecordedRequest> requests_;
    std::vector<Fault> faults_;
    std::map<std::string, Token> tokens_;
    mutable std::map<std::string, std::shared_ptr<const Json>> fixtures_;
    std::function<void(const RecordedRequest&, int)> observer_;
    ReplyFilter reply_filter_;
};

// The bytes of "/__fake/blob?size=N": byte i is i % 251.
std::string blob_bytes(size_t size);

// Every route module: public data, site, sign-in, pictures and map pictures (the standard set).
void add_standard_routes(FakeService& service);

}  // namespace vardant::fake
