/*
 * Gives dashboard tests a real page whose site and data clients talk to a local fake service, and
 * controls the two things that make such tests unsteady: time and pictures. The constructor starts
 * the service, points the config at it and then builds the clients, which make_page hands to the
 * page together with the clock, opener and picture source. Picture answers come on a later event
 * turn or, when held, on request. Teardown waits for the news threads before it closes the clients
 * and stops the service.
 */
#include "tests/ui/pages/dashboard/dashboard_rig.h"

#include <QBuffer>
#include <QImage>

#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/ui/pages/dashboard/news_list.h"
#include "client/ui/pages/dashboard/news_row.h"
#include "tests/support/fixture_paths.h"

namespace vardant::test {

void RecordingImageSource::fetch(const QUrl& url, std::function<void(bool, const QByteArray&)> done) {
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    // Recorded before the hold check, so held, failed and repeated requests all show up in
    // `asked`. The address is the fully encoded form, which keys in `pictures` must match.
    asked.push_back(address);
    if (hold) {
        // One callback is held for each address, the latest one.
        held_[address] = std::move(done);
        return;
    }
    // The picture is looked up and copied now, so it must be in `pictures` before the fetch; later
    // changes do not reach this answer.
    const auto it = pictures.find(address);
    // Answers on a later turn, as a network reply would.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [done = std::move(done), ok = it != pictures.end(),
         data = it != pictures.end() ? it->second : QByteArray()] { done(ok, data); },
        Qt::QueuedConnection);
}

bool RecordingImageSource::answer(const std::string& url, bool ok, const QByteArray& data) {
    const auto it = held_.find(url);
    if (it == held_.end()) return false;
    auto done = std::move(it->second);
    // The entry is removed before the callback runs, so a callback that fetches the same address
    // again can leave a new held entry behind.
    held_.erase(it);
    done(ok, data);
    return true;
}

QByteArray solid_png(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool news_threads_running() {
    for (const auto& thread : active_threads()) {
        // rfind with position 0 matches only at the start of the name. The list can hold finished
        // threads, so `alive` is checked too.
        if (thread.alive && thread.name.rfind("news-", 0) == 0) return true;
    }
    return false;
}

DashboardRig::DashboardRig() : fake_(fake::FakeServiceOptions{fixture_path("news/service"), true}) {
    log::init(true);
    fake_.start();
    fake_.add_token(kTestToken);
    config_.set_api_base_url(fake_.public_base());
    config_.set_vardant_base_url(fake_.site_base());
    api::DataClientOptions options;
    options.cache_dir = dir_.path() / "cache";
    data_ = std::make_shared<api::DataClient>(config_, options);
    site_ = std::make_shared<api::VardantClient>(config_, tokens_);
    // An hour keeps the timed refresh out of a test's request counts, while the two short times
    // below keep waits brief.
    timing_.news_refresh = std::chrono::hours(1);
    timing_.resize_debounce = std::chrono::milliseconds(5);
    timing_.copied_tip = std::chrono::milliseconds(200);
}

DashboardRig::~DashboardRig() {
    // Delayed answers are let go first; otherwise the wait below could last as long as the longest
    // delay.
    fake_.release_delayed();
    // A thread still running would outlive the clients it holds.
    EXPECT_TRUE(QTest::qWaitFor([] { return !news_threads_running(); }, kNewsDeadline));
    data_->close();
    site_->close();
    fake_.stop();
}

ui::DashboardPageArgs DashboardRig::args() {
    return ui::DashboardPageArgs{
        .app_signals = signals_,
        .db = nullptr,
        .vardant_client = site_,
        .data_client = data_,
        .config = config_,
        .url_opener = opener_,
        .image_source = images_,
        .clock = clock_,
        .timing = timing_,
        .links = ui::NewsLinks{.video_still_base = fake_.site_base()},
    };
}

std::unique_ptr<ui::DashboardPage> DashboardRig::make_page(bool show) {
    auto page = std::make_unique<ui::DashboardPage>(args());
    page->resize(1200, 800);
    if (show) page->show();
    return page;
}

size_t DashboardRig::requests_to(const std::string& method, const std::string& target) const {
    size_t count = 0;
    for (const auto& request : fake_.requests()) {
        if (request.method == method && request.target == target) ++count;
    }
    return count;
}

bool DashboardRig::wait_rows(ui::DashboardPage& page, int rows) const {
    return QTest::qWaitFor(
        [&] {
            int visible = 0;
            // Visibility is asked relative to the list, so rows count even when the page itself
            // was never shown.
            for (const auto* row : page.news_list()->rows())
                visible += row->isVisibleTo(page.news_list()) ? 1 : 0;
            return visible == rows;
        },
        kNewsDeadline);
}

}  // namespace vardant::test
