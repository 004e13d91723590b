// MainWindow::create_hunt_page on a window over the in-process fake service:
// the resolver it makes, the one refresh of its caches, and a page that
// stays out of the window's page stack.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/hunt/markup_resolver.h"
#include "client/ui/shell/main_window.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/fake_pages.h"
#include "tests/support/ui/window_harness.h"

namespace vardant::ui {
namespace {

// Calls create_hunt_page on a real MainWindow and checks the page it returns, the resolver it
// leaves in markup_resolver_ and the requests its refresh sends. The hunt_page hook stands in for
// the real page and records each resolver it is handed. The refresh runs on its own named thread,
// so the tests poll the recorded requests and the list of live threads, each wait bounded by this
// limit. Teardown waits for that thread before the window and the service go.
constexpr int kDeadlineMs = 10000;
const std::string kExchange = "/api/market/exchange";
const std::string kMarkups = "/api/users/inventory/markups";

// The thread is found by name alone, so this string must match the one the refresh is started
// with; if they differ, the waits for its end return at once.
bool refresh_running() {
    const auto threads = active_threads();
    return std::any_of(threads.begin(), threads.end(),
                       [](const ThreadInfo& t) { return t.name == "hunt-markup-refresh"; });
}

class HuntPageFactoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    HuntPageFactoryTest() : fake(fake::FakeServiceOptions{test::fixtures_dir() / "hunt" / "service"}) {
        fake.start();
        fake.add_token("hunt-token");
    }
    ~HuntPageFactoryTest() override {
        // A refresh may still be talking to the service, so it has to end before the window and
        // then the service are taken down.
        EXPECT_TRUE(QTest::qWaitFor([] { return !refresh_running(); }, kDeadlineMs));
        harness.reset();
        fake.stop();
    }

    MainWindow& make_window(bool signed_in) {
        test::ShellServicesOptions options;
        options.folder = home.path();
        options.site_base = fake.site_base();
        options.api_base = fake.public_base();
        // This is the token the constructor registered with the service; left unset, the window
        // starts signed out.
        if (signed_in) options.signed_in_token = "hunt-token";
        harness = std::make_unique<test::WindowHarness>(options);
        auto wiring = test::fake_page_wiring(harness->journal);
        wiring.hunt_page = [this](const PageContext&, std::shared_ptr<hunt::MarkupResolver> resolver,
                                  QWidget* parent) -> QWidget* {
            handed.push_back(resolver);
            // The label is given the parent it was handed, so Qt deletes it along with that
            // parent.
            return new QLabel(QStringLiteral("hunt"), parent);
        };
        return harness->make_window(wiring);
    }

    // The paths of the recorded site requests to the two refresh routes, in order.
    std::vector<std::string> refresh_requests() const {
        std::vector<std::string> paths;
        for (const auto& request : fake.requests()) {
            const auto path = request.raw_path();
            // The window may send other requests too; only the two refresh routes are kept, so the
            // tests can compare exact lists.
            if (path == kExchange || path == kMarkups) paths.push_back(path);
        }
        return paths;
    }

    test::TempDir home{"hunt-factory"};
    fake::FakeService fake;
    std::unique_ptr<test::WindowHarness> harness;
    std::vector<std::shared_ptr<hunt::MarkupResolver>> handed;
};

TEST_F(HuntPageFactoryTest, SignedInRefreshesTheCatalogueThenTheMarkups) {
    auto& window = make_window(true);
    // The resolver is made by create_hunt_page and not with the window.
    EXPECT_EQ(window.markup_resolver_, nullptr);
    QWidget* page = window.create_hunt_page(&window);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(window.markup_resolver_, nullptr);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], window.markup_resolver_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refresh_requests().size() == 2; }, kDeadlineMs));
    EXPECT_EQ(refresh_requests(), (std::vector<std::string>{kExchange, kMarkups}));
    // A recorded request does not mean its answer has been stored. Only when the thread is gone is
    // it certain that resolve() below sees the inventory markups.
    ASSERT_TRUE(QTest::qWaitFor([] { return !refresh_running(); }, kDeadlineMs));
    EXPECT_EQ(window.markup_resolver_->resolve("Animal Oil Residue").source, "inventory");

    // No page slot and no sidebar entry: the stack keeps its eight pages.
    EXPECT_EQ(window.pages_->count(), PAGE_COUNT);
    EXPECT_EQ(window.pages_->indexOf(page), -1);
    EXPECT_TRUE(page->isHidden());

    // Holding the first resolver keeps its address in use, so a different pointer after the second
    // call proves a new object.
    const auto first = window.markup_resolver_;
    window.create_hunt_page(&window);
    EXPECT_NE(window.markup_resolver_, first);
    EXPECT_EQ(handed.back(), window.markup_resolver_);
}

TEST_F(HuntPageFactoryTest, SignedOutRefreshesOnlyTheCatalogue) {
    auto& window = make_window(false);
    window.create_hunt_page(&window);
    // Both conditions are needed: "not running" alone could hold before the refresh starts, and a
    // first request alone would not show whether a second one follows.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !refresh_requests().empty() && !refresh_running(); }, kDeadlineMs));
    EXPECT_EQ(refresh_requests(), (std::vector<std::string>{kExchange}));
    EXPECT_FALSE(window.markup_resolver_->has_inventory_markups());
}

TEST_F(HuntPageFactoryTest, WithoutAHookThereIsNoPageButStillAResolver) {
    test::ShellServicesOptions options;
    options.folder = home.path();
    harness = std::make_unique<test::WindowHarness>(options);
    // The wiring is used as it comes, with no hunt_page hook set, so the page is null while the
    // resolver is still made.
    auto& window = harness->make_window(test::fake_page_wiring(harness->journal));
    EXPECT_EQ(window.create_hunt_page(&window), nullptr);
    EXPECT_NE(window.markup_resolver_, nullptr);
}

}  // namespace
}  // namespace vardant::ui
