#pragma once
// The dashboard's test bench: the fake service with the news fixtures, the
// real site and data clients on it, a fixed clock at the fake's "now", a
// recording URL opener and a picture source that records and answers when told.
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/app_signals.h"
#include "client/ui/pages/dashboard/dashboard_page.h"
#include "client/ui/pages/dashboard/image_source.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

inline constexpr int kNewsDeadline = 10000;

// Records every address asked for; answers at once from `pictures` when the
// address is there (others fail), or keeps the answer until answer() when held.
class RecordingImageSource : public ui::ImageSource {
public:
    void fetch(const QUrl& url, std::function<void(bool, const QByteArray&)> done) override;
    // Answers the held request for `url`; false when there is none.
    bool answer(const std::string& url, bool ok, const QByteArray& data = {});

    std::vector<std::string> asked;
    std::map<std::string, QByteArray> pictures;
    bool hold = false;

private:
    std::map<std::string, std::function<void(bool, const QByteArray&)>> held_;
};

// A PNG of one colour.
QByteArray solid_png(int width, int height, QColor color);

bool news_threads_running();

class DashboardRig : public ::testing::Test {
protected:
    DashboardRig();
    ~DashboardRig() override;

    ui::DashboardPageArgs args();
    // Shown at 1200x800 unless told otherwise.
    std::unique_ptr<ui::DashboardPage> make_page(bool show = true);
    size_t requests_to(const std::string& method, const std::string& target) const;
    // Waits until the page shows `rows` visible rows.
    bool wait_rows(ui::DashboardPage& page, int rows) const;
    std::string base() const { return fake_.site_base(); }

    TempDir dir_;
    fake::FakeService fake_;
    AppConfig config_;
    FixedTokenSource tokens_;
    FakeClock clock_;
    platform::RecordingUrlOpener opener_;
    std::shared_ptr<RecordingImageSource> images_ = std::make_shared<RecordingImageSource>();
    ui::AppSignals signals_;
    std::shared_ptr<api::VardantClient> site_;
    std::shared_ptr<api::DataClient> data_;
    ui::DashboardTiming timing_;
};

}  // namespace vardant::test
