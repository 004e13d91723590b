// The article's picture source on the network: a picture arrives, while a
// transfer past the size limit and a redirect to another origin fail.
#include "client/ui/pages/dashboard/image_source.h"
#include "tests/support/fixture_paths.h"
#include "tests/ui/pages/dashboard/dashboard_rig.h"

namespace vardant::test {
namespace {

class NewsImageSource : public DashboardRig {
protected:
    struct Answer {
        bool done = false;
        bool ok = false;
        QByteArray data;
    };

    Answer fetch(const std::string& url) {
        ui::NetworkImageSource source;
        Answer answer;
        source.fetch(QUrl(QString::fromStdString(url)), [&answer](bool ok, const QByteArray& data) {
            answer = {true, ok, data};
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.done; }, kNewsDeadline)) << url;
        return answer;
    }
};

TEST_F(NewsImageSource, PicturesArriveAndUnsafeTransfersFail) {
    const Answer picture = fetch(base() + "/api/img/news/1");
    EXPECT_TRUE(picture.ok);
    EXPECT_EQ(QImage::fromData(picture.data).size(), QSize(120, 60));

    EXPECT_FALSE(fetch(base() + "/api/img/news/404").ok);
    EXPECT_FALSE(fetch(base() + "/__fake/blob?size=" + std::to_string(6 * 1024 * 1024)).ok);

    // Another origin that would answer: the redirect is not followed.
    fake::FakeService other(fake::FakeServiceOptions{fixture_path("news/service"), true});
    other.start();
    const std::string elsewhere = other.site_base() + "/api/img/news/1";
    fake::Fault away = fake::Fault::reply_text("GET", "/api/img/news/2", 302, "", "text/plain");
    away.headers = {{"Location", elsewhere}};
    fake_.add_fault(away);
    EXPECT_FALSE(fetch(base() + "/api/img/news/2").ok);
    EXPECT_TRUE(other.requests().empty());
    other.stop();
    fake::Fault here = fake::Fault::reply_text("GET", "/api/img/news/3", 302, "", "text/plain");
    here.headers = {{"Location", base() + "/api/img/news/1"}};
    fake_.add_fault(here);
    EXPECT_TRUE(fetch(base() + "/api/img/news/3").ok);
}

}  // namespace
}  // namespace vardant::test
