#include "tests/fake_service/fake_service.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "client/core/thread.h"
#include "tests/fake_service/connection_sockets.h"
#include "tests/fake_service/fake_router.h"
#include "tests/fake_service/release_manifest.h"
#include "tests/support/fixture_paths.h"

namespace vardant::fake {

namespace {

// A connection stays open for as many requests as a client sends, so a
// client that fails to reuse connections shows in the log.
constexpr size_t kKeepAliveRequests = 100000;
constexpr time_t kKeepAliveSeconds = 30;
// A kept-alive connection holds a pool thread for its whole life.
constexpr size_t kPoolThreads = 64;

// Works on the raw target, which keeps the order and repeats of the parameters for the strict
// checks in dispatch. "a=1&&b" gives ("a", "1") and ("b", ""): the empty item between the
// ampersands is skipped, and a name without "=" gets an empty value.
NameValuePairs parse_query(std::string_view target) {
    NameValuePairs pairs;
    const auto question = target.find('?');
    if (question == std::string_view::npos) return pairs;
    std::string_view rest = target.substr(question + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        const auto equals = item.find('=');
        const auto name = percent_decode(item.substr(0, equals), true);
        const auto value = equals == std::string_view::npos ? std::optional<std::string>("")
                                                            : percent_decode(item.substr(equals + 1), true);
        // A name that cannot be decoded is replaced by the whole raw item, and such a value by an
        // empty string, so the item still shows in the log.
        if (!item.empty())
            pairs.emplace_back(name.value_or(std::string(item)), value.value_or(std::string{}));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return pairs;
}

// Leaves `segments` empty; the server's handler fills them once the path has been split.
RecordedRequest record(const httplib::Request& req) {
    RecordedRequest request;
    request.method = req.method;
    request.target = req.target;
    request.path = req.path;
    request.query = parse_query(req.target);
    for (const auto& [name, value] : req.headers) {
        // Headers the library adds itself are not what the client sent.
        if (name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" || name == "REMOTE_PORT")
            continue;
        request.headers.emplace_back(name, value);
    }
    request.body = req.body;
    for (const auto& [name, file] : req.files) {
        request.parts.push_back({file.name, file.filename, file.content_type, file.content});
    }
    // The client's port stays the same for the life of a connection, so requests with equal ids
    // that follow each other came over a reused one.
    request.connection_id = req.remote_port;
    return request;
}

}  // namespace

std::string blob_bytes(size_t size) { return generated_bytes(0, size); }

struct FakeService::Server {
    // The library listens with a backlog of 5; threads that connect at once on
    // a busy machine would see their handshake dropped and time out.
    struct Http : httplib::Server {
        void widen_backlog() { ::listen(svr_sock_, SOMAXCONN); }
    };
    Http http;
};

FakeService::FakeService(FakeServiceOptions options)
    : fixtures_dir_(options.fixtures_dir.empty() ? test::fixture_path("service") : options.fixtures_dir),
      server_(std::make_unique<Server>()) {
    // Standard routes go in through add_route like others, so a route added later with the same
    // method and pattern replaces the standard one.
    if (options.standard_routes) add_standard_routes(*this);

    auto& http = server_->http;
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(kKeepAliveRequests);
    http.set_keep_alive_timeout(kKeepAliveSeconds);
    http.set_read_timeout(kKeepAliveSeconds);
    // The library takes ownership of the returned queue.
    http.new_task_queue = [] { return new httplib::ThreadPool(kPoolThreads); };
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest request = record(req);
        const auto segments = split_path(request.raw_path());
        // The segments must be stored before handle() runs, as routing and the controls read them
        // from the request. A malformed path skips handle(), so it is answered with 400 and
        // reported to the observer but does not appear in the log.
        Outcome outcome = segments ? (request.segments = *segments, handle(request))
                                   : Outcome{Reply::error(400, "malformed path"), std::nullopt};
        Reply& reply = outcome.reply;
        if (outcome.fault && outcome.fault->drop == Fault::Drop::before_headers) {
            // With the socket shut down the library cannot deliver its answer, so the client sees
            // a closed connection and not the 500. The observer gets status 0, which stands for a
            // reply that was cut.
            shutdown_connections(port_, req.remote_port);
            res.status = 500;
            notify(request, 0);
            return;
        }
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers) res.set_header(name, value);
        if (outcome.fault && outcome.fault->drop == Fault::Drop::after_body_bytes) {
            // The full body length is announced but sending stops early. With a body of 100 bytes
            // and a drop after 40, the first call writes bytes 0 to 39, the next comes with offset
            // 40 and returns false, and the client is left 60 bytes short. The minimum keeps the
            // write inside the body.
            const size_t keep = std::min(outcome.fault->drop_after_bytes, reply.body.size());
            // The provider runs after this handler has returned and `reply` is gone, so it needs a
            // body it shares ownership of.
            auto body = std::make_shared<std::string>(reply.body);
            res.set_content_provider(body->size(), reply.content_type,
                                     [body, keep](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset < keep)
                                             return sink.write(body->data() + offset, keep - offset);
                                         return false;
                                     });
            notify(request, 0);
            return;
        }
        if (reply.stream) {
            res.set_content_provider(
                reply.stream_size, reply.content_type,
                [stream = reply.stream](size_t offset, size_t length, httplib::DataSink& sink) {
                    // The library calls again with a higher offset until stream_size bytes are
                    // sent, so the stream must produce any range on demand and the whole answer is
                    // not held in memory.
                    const std::string piece = stream(offset, length);
                    return sink.write(piece.data(), piece.size());
                });
        } else if (!reply.body.empty() || !reply.content_type.empty()) {
            // Moved, not copied (set_content copies): a large answer is not
            // held twice while it is sent.
            res.body = std::move(reply.body);
            // set_header adds a header and does not replace one, so a Content-Type already set
            // from reply.headers would be sent twice.
            res.headers.erase("Content-Type");
            res.set_header("Content-Type", reply.content_type);
        }
        notify(request, reply.status);
    };
    // One handler takes every path for these methods, which leaves 404 and 405 to dispatch. The
    // library also sends HEAD requests to the Get handler.
    http.Get(".*", handler);
    http.Post(".*", handler);
    http.Put(".*", handler);
    http.Patch(".*", handler);
    http.Delete(".*", handler);
}

// Pool threads use this object's members, so they have to end before the members are destroyed.
FakeService::~FakeService() { stop(); }

void FakeService::start(int port) {
    auto& http = server_->http;
    // Binding on the calling thread makes the port known before the listener starts, so
    // site_base() is right once start() returns. Port 0 takes a free port; a failed bind leaves
    // -1.
    port_ =
        port == 0 ? http.bind_to_any_port("127.0.0.1") : (http.bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0)
        throw std::runtime_error("the fake service cannot listen on 127.0.0.1:" + std::to_string(port));
    listener_ = start_thread(
        "fake-service", [&http] { http.listen_after_bind(); }, true);
    // stop() is lost on a server that does not run yet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!http.is_running()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the fake service did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// stopping_ is not set back, so an object serves for one start and one stop. Later calls, such as
// the destructor's after an explicit stop, return at once.
void FakeService::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    // Handlers sleeping in wait_delay() must wake first; each holds a pool thread, and the join
    // below would wait for its full delay.
    changed_.notify_all();
    if (!listener_.valid()) return;
    server_->http.stop();
    // Idle kept-alive connections would hold the pool for their whole time-out.
    shutdown_connections(port_, 0);
    listener_.join();
}

std::string FakeService::public_base() const { return site_base() + "/pub"; }

// Holds the bound port, so it is meaningful only after start().
std::string FakeService::site_base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeService::add_route(RouteSpec route) {
    std::lock_guard lock(mutex_);
    // A replacement keeps its place in the list, which matters because dispatch takes the first
    // match. A new route goes to the end, behind earlier patterns that may also match its path.
    for (auto& existing : routes_) {
        if (existing.method == route.method && existing.pattern == route.pattern) {
            existing = std::move(route);
            return;
        }
    }
    routes_.push_back(std::move(route));
}

std::vector<RecordedRequest> FakeService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> FakeService::requests_to(const std::string& method,
                                                      const std::string& raw_path) const {
    std::vector<RecordedRequest> found;
    // requests() returns a copy, so moving entries out of it leaves the log intact, and the search
    // runs without the lock.
    for (auto& request : requests()) {
        if (request.method == method && request.raw_path() == raw_path) found.push_back(std::move(request));
    }
    return found;
}

// Counts what the log holds now, so it returns true at once if enough requests came before the
// call, and false when the deadline passes first. Call clear_requests() beforehand to count from
// zero.
bool FakeService::wait_for_requests(size_t count, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] { return requests_.size() >= count; });
}

bool FakeService::wait_for_requests(const std::string& method, const std::string& raw_path, size_t count,
                                    std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, [&] {
        return static_cast<size_t>(
                   std::count_if(requests_.begin(), requests_.end(), [&](const auto& request) {
                       return request.method == method && request.raw_path() == raw_path;
                   })) >= count;
    });
}

void FakeService::clear_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void FakeService::add_fault(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void FakeService::clear_faults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void FakeService::add_token(const std::string& token, std::vector<std::string> scopes, std::string user_id) {
    std::lock_guard lock(mutex_);
    // Adding a known token again replaces its scopes and user and makes an expired one valid
    // again.
    tokens_[token] = Token{{scopes.begin(), scopes.end()}, std::move(user_id), false};
}

void FakeService::revoke_token(const std::string& token) {
    std::lock_guard lock(mutex_);
    tokens_.erase(token);
}

// The entry stays but the lookup in route() refuses it, so a client gets the same 401 as after
// revoke_token(). An unknown token is ignored.
void FakeService::expire_token(const std::string& token) {
    std::lock_guard lock(mutex_);
    if (auto it = tokens_.find(token); it != tokens_.end()) it->second.expired = true;
}

// Returns a copy the caller may change without touching the cached value.
Json FakeService::fixture(const std::string& name) const { return *shared_fixture(name); }

std::shared_ptr<const Json> FakeService::shared_fixture(const std::string& name) const {
    {
        std::lock_guard lock(mutex_);
        if (auto it = fixtures_.find(name); it != fixtures_.end()) return it->second;
    }
    // The file is read without the lock, so parsing a large fixture does not hold up other
    // requests. A missing file gives a JSON null, which is cached as well: a file created later
    // under that name is not picked up. Malformed JSON throws and caches nothing.
    auto value = std::make_shared<Json>();
    const auto path = fixtures_dir_ / (name + ".json");
    if (std::filesystem::exists(path)) {
        std::ifstream in(path, std::ios::binary);
        *value = Json::parse(in);
    }
    std::lock_guard lock(mutex_);
    // A request that read the file meanwhile keeps its copy: the first one stays.
    return fixtures_.try_emplace(name, std::move(value)).first->second;
}

void FakeService::set_request_observer(std::function<void(const RecordedRequest&, int)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void FakeService::set_reply_filter(ReplyFilter filter) {
    std::lock_guard lock(mutex_);
    reply_filter_ = std::move(filter);
}

// The observer is copied out and called without the lock, so it may use methods that take mutex_.
// It runs on the pool thread of the request, and several calls can overlap.
void FakeService::notify(const RecordedRequest& request, int status) {
    std::function<void(const RecordedRequest&, int)> observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer) observer(request, status);
}

std::optional<Fault> FakeService::take_fault(const RecordedRequest& request) {
    std::lock_guard lock(mutex_);
    const std::string path = request.raw_path();
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!it->matches(request.method, path)) continue;
        // The copy must be made before the erase, which destroys the element. With `times` at 2
        // the first match lowers it to 1, and the second lowers it to 0 and removes the fault. A
        // count that starts at 0 is not lowered, so that fault stays until cleared.
        Fault fault = *it;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

// True when the delay ran out or was released, false when the service is stopping. `round` is the
// value read when the request was logged, so a release between that moment and this wait ends it
// at once.
bool FakeService::wait_delay(std::chrono::milliseconds delay, unsigned round) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, delay, [&] { return stopping_ || release_round_ != round; });
    return !stopping_;
}

void FakeService::release_delayed() {
    {
        std::lock_guard lock(mutex_);
        // A counter, unlike a flag, needs no reset: requests logged in round 3 are freed when it
        // becomes 4, while a request logged afterwards reads 4 and waits for the next release.
        ++release_round_;
    }
    changed_.notify_all();
}

FakeService::Outcome FakeService::handle(RecordedRequest& request) {
    // Control calls bypass the log and the faults, so a test can always clear a fault that matches
    // every path and its own calls do not disturb the counts.
    if (request.raw_path().rfind("/__fake/", 0) == 0) return {control(request), std::nullopt};
    // A release that comes once the request can be seen in the list frees it,
    // however late its handler starts waiting.
    unsigned round = 0;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        round = release_round_;
    }
    changed_.notify_all();

    std::optional<Fault> fault = take_fault(request);
    // The delay comes before a set status or a drop. When it is broken off by the stop, no fault
    // is returned, so the 503 is sent without a drop.
    if (fault && fault->delay.count() > 0 && !wait_delay(fault->delay, round)) {
        return {Reply::error(503, "the fake service is stopping"), std::nullopt};
    }
    // Status 0 means the fault sets no answer of its own: the route still runs, with its side
    // effects, and the returned fault lets the server's handler cut the reply afterwards.
    if (fault && fault->status != 0) {
        Reply reply;
        reply.status = fault->status;
        reply.body = fault->body;
        reply.content_type = fault->content_type;
        reply.headers = fault->headers;
        return {reply, fault};
    }
    return {route(request), fault};
}

Reply FakeService::route(const RecordedRequest& request) {
    std::vector<RouteSpec> routes;
    {
        std::lock_guard lock(mutex_);
        // dispatch works on a copy of the table, so the lock is free while a handler runs and a
        // handler may itself add routes.
        routes = routes_;
    }
    const TokenLookup lookup = [this](const std::string& authorization, const std::string& scope) {
        // Starts as unauthorized, so each early return below means 401: another scheme, an unknown
        // token or an expired one.
        TokenCheck check;
        if (authorization.rfind("Bearer ", 0) != 0) return check;
        std::lock_guard lock(mutex_);
        // "Bearer " has 7 characters, and what follows is the token.
        const auto it = tokens_.find(authorization.substr(7));
        if (it == tokens_.end() || it->second.expired) return check;
        check.user_id = it->second.user_id;
        // A route with an empty scope accepts any valid token.
        check.result = scope.empty() || it->second.scopes.count(scope) != 0
                           ? TokenCheck::Result::ok
                           : TokenCheck::Result::insufficient_scope;
        return check;
    };
    std::string matched;
    Reply reply = dispatch(routes, request, lookup, &matched);
    ReplyFilter filter;
    {
        std::lock_guard lock(mutex_);
        filter = reply_filter_;
    }
    // `matched` stays empty when dispatch refused the request, so the filter sees only replies
    // that a route's handler produced.
    if (filter && !matched.empty()) filter(matched, request, reply);
    return reply;
}

// Serves the paths under "/__fake/", which let a client in another process do what tests do
// through the methods. Segments are already decoded, so a token in the path may contain escaped
// characters.
Reply FakeService::control(const RecordedRequest& request) {
    const auto& segments = request.segments;  // "__fake", ...
    const std::string what = segments.size() > 1 ? segments[1] : std::string{};
    const std::string& method = request.method;
    if (what == "requests" && segments.size() == 2) {
        if (method == "DELETE") {
            clear_requests();
            return Reply::no_content();
        }
        Json list = Json::array();
        for (const auto& recorded : requests()) list.push_back(recorded.to_json());
        return Reply::json(list);
    }
    if (what == "faults" && segments.size() == 2) {
        if (method == "DELETE") {
            clear_faults();
            return Reply::no_content();
        }
        const Json body = Json::parse(request.body, nullptr, false);
        // Text that is not JSON gives a discarded value, which is not an object either, so both
        // cases end in this 400.
        if (!body.is_object() || !body.contains("path")) return Reply::error(400, "a fault needs a path");
        add_fault(Fault::from_json(body));
        return Reply::no_content();
    }
    if (what == "tokens") {
        if (method == "POST" && segments.size() == 2) {
            const Json body = Json::parse(request.body, nullptr, false);
            if (!body.is_object() || !body.contains("token")) return Reply::error(400, "a token is needed");
            // Only the token is required: without further members it gets all scopes and user "1".
            add_token(body["token"].get<std::string>(), body.value("scopes", all_scopes()),
                      body.value("user_id", std::string("1")));
            return Reply::no_content();
        }
        if (method == "DELETE" && segments.size() == 3) {
            revoke_token(segments[2]);
            return Reply::no_content();
        }
        if (method == "POST" && segments.size() == 4 && segments[3] == "expire") {
            expire_token(segments[2]);
            return Reply::no_content();
        }
    }
    if (what == "blob" && method == "GET") {
        const auto size = request.query_values("size");
        Reply reply;
        // Without a size the answer is an empty body, still sent with its content type.
        reply.body = blob_bytes(size.empty() ? 0 : std::stoul(size.front()));
        reply.content_type = "application/octet-stream";
        return reply;
    }
    // Controls that route modules add for their own state.
    return route(request);
}

}  // namespace vardant::fake
