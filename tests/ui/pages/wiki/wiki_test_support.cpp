/*
 * Sets up the fixture that wiki page tests run on. The constructor starts the fake service and
 * writes its addresses into the settings before building the two clients from them; page_args then
 * hands those clients, the settings and the recording opener to each page.
 */
#include "tests/ui/pages/wiki/wiki_test_support.h"

#include <QTest>

#include "client/core/logger.h"
#include "tests/support/fixture_paths.h"

namespace vardant::test {

WikiTest::WikiTest() : fake_(fake::FakeServiceOptions{fixture_path("wiki/service"), true}) {
    log::init(true);
    fake_.start();
    fake_.add_token(kTestToken);
    config_.set_api_base_url(fake_.public_base());
    config_.set_vardant_base_url(fake_.site_base());
    config_path_ = dir_.path() / "config.json";
    api::DataClientOptions options;
    options.cache_dir = dir_.path() / "cache";
    data_ = std::make_shared<api::DataClient>(config_, options);
    site_ = std::make_shared<api::VardantClient>(config_, tokens_);
}

// The data client is closed while the service still runs, so it is done with the service before
// that stops.
WikiTest::~WikiTest() {
    data_->close();
    fake_.stop();
}

ui::WikiPageArgs WikiTest::page_args() {
    ui::WikiPageArgs args;
    args.data_client = data_;
    args.config = &config_;
    args.config_path = config_path_;
    args.vardant_client = site_;
    args.url_opener = &opener_;
    // A short delay, so a test waiting for the copy link to be restored finishes quickly.
    args.timing.copy_link_restore = std::chrono::milliseconds(50);
    return args;
}

std::unique_ptr<ui::WikiPage> WikiTest::make_page() {
    auto page = std::make_unique<ui::WikiPage>(page_args());
    page->resize(1052, 645);
    page->show();
    return page;
}

size_t WikiTest::requests_to(const std::string& method, const std::string& path) const {
    return fake_.requests_to(method, path).size();
}

bool wait_for(const std::function<bool()>& condition, int timeout_ms) {
    return QTest::qWaitFor(condition, timeout_ms);
}

}  // namespace vardant::test
