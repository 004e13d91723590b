// The failure both web clients carry beside their unchanged answers: what
// each kind of fault leaves for the calling thread, and the line a page shows.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/core/thread.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fault_cases.h"
#include "tests/support/temp_dir.h"

using namespace vardant::api;

namespace vardant {
namespace {

using fake::Fault;
using std::chrono::milliseconds;
using Kind = CallFailure::Kind;

// The kind and status each case of the shared table leaves behind.
struct Expected {
    Kind kind;
    // 0 where the expected failure carries no HTTP status.
    int status;
};

// Matches on the case names of the shared fault table, so renaming a case there must be followed
// here. Any name not listed is expected to be a transport failure.
Expected expected_for(const std::string& name) {
    if (name == "503") return {Kind::status, 503};
    if (name == "429") return {Kind::status, 429};
    if (name == "HTML page") return {Kind::unreadable, 0};
    return {Kind::transport, 0};
}

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, and the
// calling test goes on.
void expect_failure(const std::optional<CallFailure>& failure, const fake::FaultCase& c) {
    ASSERT_TRUE(failure.has_value());
    const Expected expected = expected_for(c.name);
    EXPECT_EQ(failure->kind, expected.kind);
    EXPECT_EQ(failure->status, expected.status);
    EXPECT_FALSE(failure->needs_login());
    const std::string shown = failure_message("Failed to load posts", *failure);
    // rfind with position 0 tests for a prefix, so the message may go on after the expected text.
    EXPECT_EQ(shown.rfind("Failed to load posts: " + c.shown, 0), 0u) << shown;
}

class CallFailureTest : public test::FakeServiceTest {
protected:
    // Runs before the base destructor stops the service, so replies still held back are let go
    // first.
    ~CallFailureTest() override { fake_.release_delayed(); }

    // A cache folder of its own: a copy another client wrote would answer without a request.
    std::shared_ptr<DataClient> data_client() {
        // The counter gives each client a new folder: "1", then "2" and so on.
        return test::impatient_data_client(config_, dir_.path() / std::to_string(++clients_));
    }
    std::shared_ptr<VardantClient> site_client() { return test::impatient_site_client(config_, tokens_); }

    test::TempDir dir_;
    int clients_ = 0;
    test::FixedTokenSource tokens_;
};

// Takes each fault through three getters, which keep their usual fallback answers while
// last_failure() tells what went wrong. Then it checks that a good call clears the record.
TEST_F(CallFailureTest, EachFaultIsCarriedBesideTheUnchangedAnswers) {
    const auto cases_for = [](const std::string& path) { return fake::page_fault_cases("GET", path); };
    const auto news = cases_for("/api/news");
    const auto inventory = cases_for("/api/users/inventory");
    const auto planets = cases_for("/pub/planets");
    // The three tables come from the same function with different paths, so index i means the same
    // fault in each of them.
    for (size_t i = 0; i < news.size(); ++i) {
        SCOPED_TRACE(news[i].name);
        auto site = site_client();
        auto data = data_client();
        // Removes the previous fault and frees any reply it held before adding the next, so that
        // just one fault is active for the call that follows.
        const auto faulted = [&](const fake::Fault& fault) {
            fake_.clear_faults();
            fake_.release_delayed();
            fake_.add_fault(fault);
        };
        faulted(news[i].fault);
        EXPECT_EQ(site->get_news(), Json::array());
        expect_failure(site->last_failure(), news[i]);
        faulted(inventory[i].fault);
        // An inventory that could not be read is nullopt, while news and planets fall back to an
        // empty array.
        EXPECT_EQ(site->get_inventory(), std::nullopt);
        expect_failure(site->last_failure(), inventory[i]);
        faulted(planets[i].fault);
        EXPECT_EQ(*data->get_planets(), Json::array());
        expect_failure(data->last_failure(), planets[i]);
        fake_.clear_faults();
        fake_.release_delayed();

        // The next call that reaches the service clears it.
        EXPECT_FALSE(site->get_news().empty());
        EXPECT_EQ(site->last_failure(), std::nullopt);
        EXPECT_FALSE(data->get_planets()->empty());
        EXPECT_EQ(data->last_failure(), std::nullopt);
    }
}

TEST_F(CallFailureTest, OnlyARefusedSignInHintsAtTheLogin) {
    auto site = site_client();
    // Both statuses must add the login hint, which the faults in the shared table must not have.
    for (const int status : {401, 403}) {
        fake_.add_fault(fake::Fault::reply("GET", "/api/users/inventory", status, {{"error", "expired"}}));
        EXPECT_EQ(site->get_inventory(), std::nullopt);
        ASSERT_TRUE(site->last_failure().has_value());
        EXPECT_TRUE(site->last_failure()->needs_login());
        EXPECT_EQ(
            failure_message("Failed to load inventory", *site->last_failure()),
            "Failed to load inventory: " + site->last_failure()->description + ". Please check your login.");
    }
}

TEST_F(CallFailureTest, ACachedCopyStillAnswersAndTheFailureIsToldBesideIt) {
    auto data = data_client();
    const auto fetched = data->get_planets();
    ASSERT_FALSE(fetched->empty());
    fake_.add_fault(Fault::reply("GET", "/pub/planets", 503, nullptr));
    // The refetch asks the service although a copy exists, gets the 503 and falls back to that
    // copy. The answer equals the first one, and the failure is the sole sign that it was not
    // renewed.
    EXPECT_EQ(*data->refetch_by_name("get_planets"), *fetched);
    ASSERT_TRUE(data->last_failure().has_value());
    EXPECT_EQ(data->last_failure()->status, 503);
    // A fresh copy answers without a request and without a failure.
    EXPECT_EQ(*data->get_planets(), *fetched);
    EXPECT_EQ(data->last_failure(), std::nullopt);
    // The first fetch and the refetch make two requests; the get_planets call in between the
    // checks was answered from the cache.
    EXPECT_EQ(fake_.requests_to("GET", "/pub/planets").size(), 2u);
    EXPECT_EQ(data->refetch_by_name("no_such_getter"), nullptr);
}

// The failure belongs to one client and one thread: neither a second client on this thread nor the
// same client on another thread sees it.
TEST_F(CallFailureTest, EachThreadAndEachClientReadsItsOwnLastCall) {
    auto site = site_client();
    auto other = site_client();
    fake_.add_fault(Fault::reply("GET", "/api/news", 503, nullptr));
    site->get_news();
    ASSERT_TRUE(site->last_failure().has_value());
    EXPECT_EQ(other->last_failure(), std::nullopt);

    // Starts with a value, so the nullopt checked below can only come from the thread's
    // assignment.
    std::optional<CallFailure> seen_elsewhere = CallFailure{};
    // The join must come before the check, as the lambda writes a local variable by reference.
    start_thread("failure-reader", [&] { seen_elsewhere = site->last_failure(); }).join();
    EXPECT_EQ(seen_elsewhere, std::nullopt);
    EXPECT_EQ(site->last_failure()->status, 503);
}

}  // namespace
}  // namespace vardant
