#pragma once
// The wiki page's test bench: the fake service with the wiki fixtures, the
// real data and site clients on it (signed in with a fixed token), a private
// cache folder and settings, and a URL opener that records.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/pages/wiki/wiki_page.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

class WikiTest : public ::testing::Test {
protected:
    WikiTest();
    ~WikiTest() override;

    ui::WikiPageArgs page_args();
    std::unique_ptr<ui::WikiPage> make_page();
    // Requests to this method and path (query included) so far.
    size_t requests_to(const std::string& method, const std::string& path) const;

    ScopedHome home_;
    TempDir dir_;
    fake::FakeService fake_;
    AppConfig config_;
    FixedTokenSource tokens_;
    platform::RecordingUrlOpener opener_;
    std::shared_ptr<api::DataClient> data_;
    std::shared_ptr<api::VardantClient> site_;
    std::filesystem::path config_path_;
};

// Waits (running the Qt loop) until `condition` holds; false after the deadline.
bool wait_for(const std::function<bool()>& condition, int timeout_ms = 10000);

}  // namespace vardant::test
