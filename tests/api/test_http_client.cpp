// The shared HTTP client against the in-process fake service.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <mutex>
#include <set>

#include "client/api/http_client.h"
#include "client/core/gui_handoff.h"
#include "client/core/thread.h"
#include "tests/api/api_test_support.h"
#include "tests/support/wait.h"

using namespace vardant::api;

namespace vardant {

// Exported, out of line and no tail call, so that a report's caller can be recognised.
api::HttpResult send_from_the_gui_thread(api::HttpClient& client, const api::HttpRequest& request);
[[gnu::noinline]] api::HttpResult send_from_the_gui_thread(api::HttpClient& client,
                                                           const api::HttpRequest& request) {
    // The volatile write after send cannot be dropped or moved before the call, so send is not a
    // tail call and this function's frame stays on the stack.
    static volatile int calls = 0;
    api::HttpResult result = client.send(request);
    calls = calls + 1;
    return result;
}

namespace {

using api::HttpClient;
using api::HttpMethod;
using api::HttpRequest;
using api::TransportErrorKind;
using fake::Fault;
using test::FakeServiceTest;

// Every test gets its own client and fake service, so connections, recorded requests and a closed
// state do not leak from one test to the next.
class HttpClientTest : public FakeServiceTest {
protected:
    // Paths are joined to the site's root, so they carry their own "/pub" or "/api" prefix.
    HttpRequest request(const std::string& path, HttpMethod method = HttpMethod::get) {
        HttpRequest r;
        r.method = method;
        r.url = fake_.site_base() + path;
        r.timeout = std::chrono::seconds(10);
        return r;
    }
    HttpClient client_;
};

TEST_F(HttpClientTest, DelayedAnswerTimesOut) {
    fake_.add_fault(Fault::delayed("GET", "/pub/weapons", std::chrono::seconds(60)));
    auto r = request("/pub/weapons");
    // One second against a 60-second delay leaves no doubt about which side gave up. The result
    // then holds an error and no response.
    r.timeout = std::chrono::seconds(1);
    const auto result = client_.send(r);
    ASSERT_FALSE(result.has_response());
    EXPECT_EQ(result.error().kind, TransportErrorKind::timeout) << result.error().text;
}

// Headers and ten bytes of the body have already arrived when the connection breaks. The whole
// call must still fail, or a caller would take the cut body for a complete answer.
TEST_F(HttpClientTest, ConnectionDroppedMidBodyIsNeverASuccess) {
    fake_.add_fault(Fault::dropped("GET", "/pub/weapons", Fault::Drop::after_body_bytes, 10));
    const auto result = client_.send(request("/pub/weapons"));
    ASSERT_FALSE(result.has_response());
    EXPECT_EQ(result.error().kind, TransportErrorKind::other);
    EXPECT_FALSE(result.error().text.empty());
}

TEST_F(HttpClientTest, ConnectionDroppedBeforeHeadersFails) {
    fake_.add_fault(Fault::dropped("GET", "/pub/weapons", Fault::Drop::before_headers));
    const auto result = client_.send(request("/pub/weapons"));
    ASSERT_FALSE(result.has_response());
    EXPECT_EQ(result.error().kind, TransportErrorKind::other);
}

TEST_F(HttpClientTest, GzipReplyIsDecoded) {
    const auto result = client_.send(request("/pub/weapons"));
    ASSERT_TRUE(result.has_response());
    // The header still says gzip although the body is already decoded, so callers must not use it
    // to decide whether to unpack.
    EXPECT_EQ(result.response().headers.get("content-encoding"), "gzip");
    EXPECT_EQ(vardant::Json::parse(result.response().body), fake_.fixture("pub/weapons"));
    EXPECT_EQ(fake_.requests().back().header("Accept-Encoding"), "gzip, deflate");
}

TEST_F(HttpClientTest, SequentialCallsReuseOneConnection) {
    for (int i = 0; i < 20; ++i) ASSERT_EQ(client_.send(request("/pub/skills")).response().status, 200);
    std::set<int> connections;
    // The fake service numbers its connections, so a single distinct id over 20 requests means
    // that all of them used the same one.
    for (const auto& r : fake_.requests()) connections.insert(r.connection_id);
    EXPECT_EQ(fake_.requests().size(), 20u);
    EXPECT_EQ(connections.size(), 1u);
}

TEST_F(HttpClientTest, MultipartPartArrivesWhole) {
    // The picture route accepts only its owner's pictures.
    fake_.add_token(test::kTestToken, fake::all_scopes(), "7");
    auto r = request("/api/image/user/7", HttpMethod::post);
    r.headers = {{"Authorization", std::string("Bearer ") + test::kTestToken}};
    // The length is given because the data contains a zero byte. Built from the literal alone, the
    // string would end after two bytes instead of seven.
    r.body = api::HttpBody::multipart({"image", "profile", "image/jpeg", std::string("\xff\xd8\x00jpeg", 7)});
    const auto result = client_.send(r);
    ASSERT_TRUE(result.has_response());
    EXPECT_EQ(result.response().status, 200) << result.response().body;
    const auto recorded = fake_.requests().back();
    ASSERT_EQ(recorded.parts.size(), 1u);
    EXPECT_EQ(recorded.parts[0].name, "image");
    EXPECT_EQ(recorded.parts[0].file_name, "profile");
    EXPECT_EQ(recorded.parts[0].content_type, "image/jpeg");
    EXPECT_EQ(recorded.parts[0].content, std::string("\xff\xd8\x00jpeg", 7));
}

// An error status is still a response, not a transport error, so callers have to check the status
// as well as has_response.
TEST_F(HttpClientTest, StatusCarriesItsReasonPhrase) {
    fake_.add_fault(Fault::reply("GET", "/pub/weapons", 503, {{"error", "down"}}));
    const auto result = client_.send(request("/pub/weapons"));
    ASSERT_TRUE(result.has_response());
    EXPECT_EQ(result.response().status, 503);
    EXPECT_EQ(result.response().reason, "Service Unavailable");
    EXPECT_EQ(result.description(), "503 Service Unavailable");
    EXPECT_EQ(result.response().body, R"({"error":"down"})");
}

TEST_F(HttpClientTest, CloseEndsAHungCallAndRefusesLaterOnes) {
    fake_.add_fault(Fault::delayed("GET", "/pub/weapons", std::chrono::seconds(60)));
    // The worker fills this in, and it is read only after the join, so it needs no lock.
    std::optional<api::HttpResult> hung;
    auto worker = start_thread("hung-call", [&] { hung = client_.send(request("/pub/weapons")); });
    // Waiting until the service has seen the request ensures that close interrupts a running call
    // and does not merely refuse a new one.
    ASSERT_TRUE(fake_.wait_for_requests(1));
    client_.close();
    ASSERT_TRUE(worker.join_for(std::chrono::seconds(10)));
    ASSERT_FALSE(hung->has_response());
    // The kind tells this apart from the request's own ten-second timeout, which would also have
    // ended the call.
    EXPECT_EQ(hung->error().kind, TransportErrorKind::closed);

    const auto later = client_.send(request("/pub/skills"));
    ASSERT_FALSE(later.has_response());
    EXPECT_EQ(later.error().kind, TransportErrorKind::closed);
    // The later call was refused before anything was sent, so the service still counts one
    // request.
    EXPECT_EQ(fake_.requests().size(), 1u);
}

TEST_F(HttpClientTest, StreamedDownloadArrivesInOrderAndStopsOnRequest) {
    // Three MiB, or 3145728 bytes, is large enough to arrive in several chunks, which the order
    // and stop checks depend on.
    constexpr size_t kSize = 3 * 1024 * 1024;
    std::string received;
    auto r = request("/__fake/blob?size=" + std::to_string(kSize));
    r.sink = [&](std::string_view chunk) {
        received.append(chunk);
        return true;
    };
    const auto whole = client_.send(r);
    ASSERT_TRUE(whole.has_response());
    EXPECT_EQ(whole.response().status, 200);
    // With a sink set, the body goes only there and the response's own body stays empty.
    EXPECT_TRUE(whole.response().body.empty());
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes; the message gives the
    // received size instead.
    EXPECT_TRUE(received == fake::blob_bytes(kSize)) << "received " << received.size() << " bytes";

    size_t calls = 0;
    // The first chunk returns true and the second false, which ends the download as aborted. A
    // count of exactly 2 shows that the sink is not called again after it refuses.
    r.sink = [&](std::string_view) { return ++calls < 2; };
    const auto stopped = client_.send(r);
    ASSERT_FALSE(stopped.has_response());
    EXPECT_EQ(stopped.error().kind, TransportErrorKind::aborted);
    EXPECT_EQ(calls, 2u);
}

TEST_F(HttpClientTest, RequestShapeIsExact) {
    // Repeated query names in order, no type and no 100-continue on a body-less POST.
    auto r = request("/api/notifications/read-all", HttpMethod::post);
    // The name b appears twice on purpose: pairs must not be merged or sorted. The space becomes
    // %20 and the "&" value %26, so it does not split the query.
    r.query = {{"b", "2 3"}, {"a", "1"}, {"b", "&"}};
    client_.send(r);
    auto recorded = fake_.requests().back();
    EXPECT_EQ(recorded.target, "/api/notifications/read-all?b=2%203&a=1&b=%26");
    EXPECT_EQ(recorded.header("Content-Type"), std::nullopt);
    EXPECT_EQ(recorded.header("Expect"), std::nullopt);
    EXPECT_EQ(recorded.header("Content-Length"), "0");

    auto put = request("/api/users/preferences", HttpMethod::put);
    put.body = api::HttpBody::json({{"key", "k"}, {"data", "Ü"}});
    client_.send(put);
    recorded = fake_.requests().back();
    EXPECT_EQ(recorded.method, "PUT");
    EXPECT_EQ(recorded.header("Content-Type"), "application/json");
    EXPECT_EQ(recorded.body, R"({"key":"k","data":"\u00dc"})");
}

TEST_F(HttpClientTest, RefusedConnectionAndBadHeaderFailWithTheirKind) {
    HttpRequest r;
    // Nothing is expected to listen on this loopback port, so the connection is refused at once.
    r.url = "http://127.0.0.1:1/x";
    r.timeout = std::chrono::seconds(2);
    auto result = client_.send(r);
    ASSERT_FALSE(result.has_response());
    EXPECT_EQ(result.error().kind, TransportErrorKind::connect_failed);

    auto injected = request("/pub/skills");
    // The line break would turn one value into two headers. The client rejects the whole request,
    // sends nothing, and leaves the value out of the error text.
    injected.headers = {{"X-Test", "a\r\nAuthorization: Bearer stolen"}};
    result = client_.send(injected);
    ASSERT_FALSE(result.has_response());
    EXPECT_EQ(result.error().kind, TransportErrorKind::other);
    EXPECT_EQ(result.error().text.find("stolen"), std::string::npos);
    EXPECT_TRUE(fake_.requests().empty());
}

TEST_F(HttpClientTest, LoopbackBypassesAProxy) {
    ::setenv("http_proxy", "http://127.0.0.1:1", 1);
    ::setenv("HTTP_PROXY", "http://127.0.0.1:1", 1);
    // Both proxy variables point at a port that refuses connections, so the call succeeds only if
    // it goes direct. They are unset before the first check because the environment is shared by
    // the whole process and a failed ASSERT returns early.
    const auto result = client_.send(request("/pub/skills"));
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    ASSERT_TRUE(result.has_response()) << result.error().text;
    EXPECT_EQ(result.response().status, 200);
}

TEST_F(HttpClientTest, RedirectIsNotFollowed) {
    // reply_text takes no headers, so the lambda adds Location before the fault is registered.
    fake_.add_fault([] {
        auto fault = Fault::reply_text("GET", "/pub/weapons", 302, "", "text/plain");
        fault.headers = {{"Location", "/pub/skills"}};
        return fault;
    }());
    const auto result = client_.send(request("/pub/weapons"));
    ASSERT_TRUE(result.has_response());
    EXPECT_EQ(result.response().status, 302);
    // The redirect's target is a working route, so following it would show up as a second request.
    EXPECT_EQ(fake_.requests().size(), 1u);
}

// A request on the application's thread freezes the window; test builds see each one.
TEST_F(HttpClientTest, ARequestOnTheGuiThreadIsReportedWithItsAddressAndCaller) {
    // QCoreApplication keeps references to argc and argv, so they are declared before it and
    // outlive it. Creating it here makes this the application's thread.
    int argc = 1;
    char name[] = "web_http_client";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::mutex mutex;
    std::vector<GuiThreadRequest> reports;
    set_gui_thread_request_reporter([&](const GuiThreadRequest& report) {
        // The reporter could be called from whichever thread sends, so the list is locked.
        std::lock_guard lock(mutex);
        reports.push_back(report);
    });
    ASSERT_TRUE(on_gui_thread());
    EXPECT_EQ(send_from_the_gui_thread(client_, request("/pub/skills")).response().status, 200);
    ThreadHandle worker = start_thread("http-worker", [&] { client_.send(request("/pub/weapons")); });
    worker.join();
    // The reporter holds references to mutex and reports, so it must be removed before they go out
    // of scope. The next request, also on this thread, checks that removal works.
    set_gui_thread_request_reporter({});
    client_.send(request("/pub/professions"));

    // Of three requests only the first is reported: the second ran on a worker thread, and the
    // third came after the reporter was removed.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].method, "GET");
    EXPECT_EQ(reports[0].url, fake_.site_base() + "/pub/skills");
    EXPECT_NE(reports[0].caller.find("send_from_the_gui_thread"), std::string::npos) << reports[0].caller;
    EXPECT_EQ(fake_.requests().size(), 3u);
}

}  // namespace
}  // namespace vardant
