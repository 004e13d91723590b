// The in-game search bar on the real data client against the fake web service.
#include <gtest/gtest.h>

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/thread.h"
#include "client/overlay/search_overlay.h"
#include "tests/fake_service/fake_service.h"
#include "tests/overlay/overlay_waits.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::overlay {
namespace {

using fake::Fault;
// True while a thread registered as "overlay-search" is still alive. The tests poll it to learn
// that no search worker can deliver an answer any more.
bool search_threads_running() {
    const auto threads = active_threads();
    return std::any_of(threads.begin(), threads.end(),
                       [](const ThreadInfo& t) { return t.name == "overlay-search" && t.alive; });
}

// Joins a real data client and search bar to a fake service that serves the files under
// ui/service. A test types into the bar's field, and the hits come back over HTTP through the
// client into the rows it checks.
class SearchOverlayServiceTest : public ::testing::Test {
protected:
    // The order matters: the service must run before its public base address is read, and the
    // config needs that address before the client is built from it. Config, cache and client files
    // stay in the temporary directory.
    SearchOverlayServiceTest() : fake(fake::FakeServiceOptions{test::fixture_path("ui/service"), true}) {
        fake.start();
        config.set_api_base_url(fake.public_base());
        api::DataClientOptions options;
        options.cache_dir = dir.path() / "cache";
        client = std::make_shared<api::DataClient>(config, options);
        bar = std::make_unique<SearchOverlayWidget>(SearchOverlayArgs{
            config, dir.path() / "config.json", client, nullptr, {}, std::chrono::milliseconds(5), nullptr});
    }
    // Held-back answers are released first, because a search still waiting for one would keep its
    // thread alive until the wait below runs out. The bar and the client go only after the threads
    // have had time to end.
    ~SearchOverlayServiceTest() override {
        fake.release_delayed();
        EXPECT_TRUE(QTest::qWaitFor([] { return !search_threads_running(); }, test::kWaitMs));
        bar.reset();
        client->close();
        fake.stop();
    }

    std::vector<std::string> row_names() const {
        std::vector<std::string> names;
        for (const auto& hit : bar->flat_results()) names.push_back(hit.value("Name", std::string()));
        return names;
    }

    test::ScopedHome home;
    test::TempDir dir;
    fake::FakeService fake;
    AppConfig config;
    std::shared_ptr<api::DataClient> client;
    std::unique_ptr<SearchOverlayWidget> bar;
};

TEST_F(SearchOverlayServiceTest, TypingListsTheServicesHits) {
    bar->field()->setText("Long");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->row_widgets().size() == 3; }, test::kWaitMs));
    auto names = row_names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Arctic Long Blade, Mk 2", "Long Blade", "Longtooth"}));
    // A hit without "_score" falls back to 0 and fails here too.
    for (const auto& hit : bar->flat_results()) EXPECT_GT(hit.value("_score", 0), 0);
    const auto requests = fake.requests_to("GET", "/pub/search");
    // Setting the text in one step must lead to one request, not one for each letter.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].target.find("query=Long"), std::string::npos) << requests[0].target;
}

TEST_F(SearchOverlayServiceTest, AServiceFailureReadsAsNotFound) {
    fake.add_fault(Fault::reply("GET", "/pub/search", 500, Json{{"error", "down"}}));
    bar->field()->setText("Long");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bar->findChild<QLabel*>("addToWiki") != nullptr; }, test::kWaitMs));
    EXPECT_TRUE(bar->row_widgets().empty());
}

TEST_F(SearchOverlayServiceTest, ADelayedFirstAnswerIsDroppedAfterANewerSearch) {
    // The answer is held for 60 seconds, so the first search stays open until the test releases
    // it.
    fake.add_fault(Fault::delayed("GET", "/pub/search", std::chrono::seconds(60)));
    bar->field()->setText("Longt");
    // Waiting for the first request to arrive makes sure the delay is used up by "Longt" and not
    // by the second search.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fake.requests_to("GET", "/pub/search").size() == 1; }, test::kWaitMs));
    bar->field()->setText("Long Blade");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->row_widgets().empty(); }, test::kWaitMs));
    const auto shown = row_names();
    fake.release_delayed();
    ASSERT_TRUE(QTest::qWaitFor([] { return !search_threads_running(); }, test::kWaitMs));
    // Events already posted to this thread are delivered now, so a late answer handed over that
    // way would have changed the rows before they are compared.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(row_names(), shown);
    // "Longtooth" fits "Longt" but not "Long Blade", so its presence would mean that the rows came
    // from the older search.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Longtooth"), 0);
}

}  // namespace
}  // namespace vardant::overlay
