// The sidebar (page buttons, bell badge, the signed-in user's picture from
// the fake service) and the status bar's texts, fed through the bus and the
// signal bridge as the running program feeds them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/core/auth_state.h"
#include "client/core/config.h"
#include "client/core/thread.h"
#include "client/ui/app_signals.h"
#include "client/ui/avatar_download.h"
#include "client/ui/icons.h"
#include "client/ui/round_pixmap.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/shell/status_bar.h"
#include "client/ui/theme.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/image_colors.h"
#include "tests/support/ui/qt_print.h"
#include "tests/support/wait.h"

namespace vardant::ui {
namespace {

namespace fs = std::filesystem;
using test::count_color;
using test::hex_at;

// The fake chat service's default pictures, by number (tests/fixtures/pictures).
const char* const kEmbedColours[] = {"#5865f2", "#57f287", "#fee75c", "#eb459e", "#ed4245"};
// Differs from all the embed colours, so one pixel of the avatar tells which address supplied it.
constexpr char kSitePictureColour[] = "#123456";

// A solid PNG, followed by zero bytes up to `total_size` (decoders stop at its end).
std::string png_bytes(const QColor& colour, size_t total_size = 0) {
    // The image is one solid colour and PNG is lossless, so the exact colour can be expected after
    // decoding.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    std::string result(bytes.constData(), static_cast<size_t>(bytes.size()));
    // Only ever grows the data: a total_size below the encoded length, such as the default 0,
    // leaves the PNG whole.
    if (result.size() < total_size) result.resize(total_size, '\0');
    return result;
}

QImage label_image(const QLabel& label) { return label.pixmap().toImage(); }

// The middle is opaque even after the clip to a circle, and since the test pictures are solid,
// this one pixel identifies them.
QString centre_colour(const QLabel& label) {
    return hex_at(label_image(label), AVATAR_SIZE / 2, AVATAR_SIZE / 2);
}

AuthState signed_in(int64_t user_id, std::optional<std::string> hash = std::nullopt,
                    std::string name = "tester") {
    return AuthState{true, std::move(name), std::move(hash), user_id, {}};
}

// Finds the loader by its thread name. If that name changes, this returns false forever, and the
// checks that no download runs would pass without proving anything.
bool avatar_loader_running() {
    for (const ThreadInfo& thread : active_threads()) {
        if (thread.name == "avatar-loader") return true;
    }
    return false;
}

// A sidebar on the bus of its own, its pictures from an in-process fake
// serving a fixture folder the test fills.
class SidebarPictures : public testing::Test {
protected:
    // The service is started before its base address is read, and the signals are wired to the bus
    // before the sidebar exists, so no event a test publishes is missed. The site address gets a
    // trailing slash and the chat host none; the request paths expected below have single slashes
    // in both cases.
    SidebarPictures() : service_(fake::FakeServiceOptions{fixtures_.path(), true}) {
        service_.start();
        config_.set_vardant_base_url(service_.site_base() + "/");
        wire_signals(app_signals_, bus_);
        sidebar_ = std::make_unique<IconSidebar>(IconSidebarOptions{
            .config = config_,
            .app_signals = &app_signals_,
            .chat_image_host = service_.site_base() + "/chat-cdn",
        });
    }
    // The sidebar goes first, while the service, the signals and the config it was given still
    // exist.
    ~SidebarPictures() override {
        sidebar_.reset();
        service_.stop();
    }

    // Stores the picture under the name the fake looks up for /api/image/user/<id>, for example
    // user-14.png. The temporary stream closes at the end of the statement, so the file is
    // complete before the test publishes the sign-in.
    void put_site_picture(const std::string& user_id, const std::string& bytes) {
        fs::create_directories(fixtures_.path() / "avatars");
        std::ofstream(fixtures_.path() / "avatars" / ("user-" + user_id + ".png"), std::ios::binary) << bytes;
    }

    // Keeps the order and any repeats of the requests, so comparing the list also proves that no
    // address was skipped, asked twice or asked too early.
    std::vector<std::string> picture_paths() const {
        std::vector<std::string> paths;
        for (const auto& request : service_.requests()) paths.push_back(request.target);
        return paths;
    }

    QLabel& label() { return *sidebar_->avatar_label_; }

    // Runs the event loop while it polls, which is needed because a finished download reaches the
    // label through the event queue. Gives up with false after 10 seconds.
    bool shows(const char* colour) {
        return QTest::qWaitFor([&] { return centre_colour(label()) == colour; }, 10000);
    }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // folder must outlive the service that reads it, and the bus and signals must outlive the
    // sidebar.
    test::ScopedHome home_;
    test::TempDir fixtures_;
    fake::FakeService service_;
    AppConfig config_;
    EventBus bus_;
    AppSignals app_signals_;
    std::unique_ptr<IconSidebar> sidebar_;
};

// The last address is always a default picture, numbered by the user id modulo 5: 12 gives 2. The
// remainder is never negative, so -7 gives 3, and an id that is not a number gives 0.
TEST(AvatarAddresses, ChainTriesSitePictureThenChatPictureThenDefault) {
    const std::string site = "https://site.test";
    const std::string host = "https://img.test/cdn";
    struct Case {
        const char* user_id;
        std::optional<std::string> hash;
        std::vector<std::string> expected;
    };
    // The chat picture is tried only for a usable hash. Letters, digits and underscore pass, up to
    // 64 characters; an empty hash, one with a dot or slash, or one of 65 characters drops that
    // address and keeps the other two. A slash in the user id is percent-encoded, so it cannot add
    // a path segment.
    const std::vector<Case> cases = {
        {"12", std::nullopt, {site + "/api/image/user/12", host + "/embed/avatars/2.png"}},
        {"12",
         "a_1f",
         {site + "/api/image/user/12", host + "/avatars/12/a_1f.png", host + "/embed/avatars/2.png"}},
        {"12", "", {site + "/api/image/user/12", host + "/embed/avatars/2.png"}},
        {"12", "../x", {site + "/api/image/user/12", host + "/embed/avatars/2.png"}},
        {"12", "a.b", {site + "/api/image/user/12", host + "/embed/avatars/2.png"}},
        {"12", std::string(65, 'a'), {site + "/api/image/user/12", host + "/embed/avatars/2.png"}},
        {"7",
         std::string(64, 'Z'),
         {site + "/api/image/user/7", host + "/avatars/7/" + std::string(64, 'Z') + ".png",
          host + "/embed/avatars/2.png"}},
        {"abc", std::nullopt, {site + "/api/image/user/abc", host + "/embed/avatars/0.png"}},
        {"a/b",
         "h",
         {site + "/api/image/user/a%2Fb", host + "/avatars/a%2Fb/h.png", host + "/embed/avatars/0.png"}},
        {"-7", std::nullopt, {site + "/api/image/user/-7", host + "/embed/avatars/3.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user_id + std::string(" / ") + c.hash.value_or("<none>"));
        // Both bases are passed with a trailing slash, while the expected addresses have just one
        // slash at the joint, so the slash must not be doubled.
        EXPECT_EQ(avatar_addresses(site + "/", host + "/", c.user_id, c.hash), c.expected);
    }
}

TEST_F(SidebarPictures, PictureComesFromTheFirstAddressThatAnswersAnImage) {
    struct Case {
        const char* name;
        int64_t user_id;
        std::optional<std::string> hash;
        std::optional<size_t> site_picture_size;  // none: the site has no picture (404)
        const char* colour;
        std::vector<std::string> requests;
    };
    // Site pictures stay in the folder for the whole test, so each case that writes one has a user
    // id of its own. Id 12 can serve two cases because it never gets a picture. The sizes show
    // that 1 MiB is accepted, while 3 MiB makes the chain move on to the default picture, 16
    // modulo 5 = 1.
    const std::vector<Case> cases = {
        {"no hash, no site picture",
         12,
         std::nullopt,
         std::nullopt,
         kEmbedColours[2],
         {"/api/image/user/12", "/chat-cdn/embed/avatars/2.png"}},
        {"unknown hash tried second",
         12,
         "a_1f",
         std::nullopt,
         kEmbedColours[2],
         {"/api/image/user/12", "/chat-cdn/avatars/12/a_1f.png", "/chat-cdn/embed/avatars/2.png"}},
        {"hash that could climb the path never requested",
         13,
         "../x",
         std::nullopt,
         kEmbedColours[3],
         {"/api/image/user/13", "/chat-cdn/embed/avatars/3.png"}},
        {"site picture first", 14, "a_1f", 0, kSitePictureColour, {"/api/image/user/14"}},
        {"site picture of 1 MiB", 15, std::nullopt, 1u << 20, kSitePictureColour, {"/api/image/user/15"}},
        {"site picture of 3 MiB skipped",
         16,
         std::nullopt,
         3u << 20,
         kEmbedColours[1],
         {"/api/image/user/16", "/chat-cdn/embed/avatars/1.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the requests of the previous case, so the list compared below holds this case's
        // alone.
        service_.clear_requests();
        // This tests whether a size is given, not its value: 0 still writes a picture, just
        // without padding, while an absent size leaves the site answering 404.
        if (c.site_picture_size)
            put_site_picture(std::to_string(c.user_id),
                             png_bytes(QColor(kSitePictureColour), *c.site_picture_size));
        bus_.publish(auth_state_changed_event, signed_in(c.user_id, c.hash));
        // The label must be shown as soon as the sign-in is published, without waiting for the
        // download.
        EXPECT_FALSE(label().isHidden());
        // The requests are compared only after the expected colour has appeared, because until
        // then the chain may still be under way.
        ASSERT_TRUE(shows(c.colour)) << centre_colour(label()).toStdString();
        EXPECT_EQ(picture_paths(), c.requests);
        const QImage image = label_image(label());
        EXPECT_EQ(image.size(), QSize(AVATAR_SIZE, AVATAR_SIZE));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the picture is clipped to a circle";
        // Signs out so that the next case starts from no user, even where it signs in the same id
        // again.
        bus_.publish(auth_state_changed_event, AuthState{});
    }
}

TEST_F(SidebarPictures, SignOutHidesThePictureAndNamesShowAsPlainText) {
    EXPECT_TRUE(label().isHidden());
    EXPECT_EQ(label().toolTip(), "Not logged in");

    // Qt tooltips render text that looks like HTML, so the name has to arrive escaped to be read
    // literally.
    bus_.publish(auth_state_changed_event, signed_in(12, std::nullopt, "<b>x</b>"));
    EXPECT_FALSE(label().isHidden());
    EXPECT_TRUE(label().toolTip().contains("&lt;b&gt;x&lt;/b&gt;")) << label().toolTip().toStdString();
    ASSERT_TRUE(shows(kEmbedColours[2]));

    // An empty name falls back to "User" instead of leaving a gap in the tooltip.
    bus_.publish(auth_state_changed_event, signed_in(12, std::nullopt, ""));
    EXPECT_TRUE(label().toolTip().contains("User"));

    bus_.publish(auth_state_changed_event, AuthState{});
    EXPECT_TRUE(label().isHidden());
    EXPECT_EQ(label().toolTip(), "Not logged in");

    // Signed in without a user id is no user to show.
    bus_.publish(auth_state_changed_event, AuthState{true, "tester", std::nullopt, 0, {}});
    EXPECT_TRUE(label().isHidden());
}

TEST_F(SidebarPictures, AnotherUserShowsThePlaceholderAtOnceAndTheEarlierResultIsDropped) {
    // Built with the same icon, colour and size as the sidebar's placeholder, so the two can be
    // compared pixel by pixel.
    const QImage placeholder =
        round_pixmap(icons::svg_pixmap(icons::USER, theme::TEXT_MUTED, AVATAR_SIZE), AVATAR_SIZE).toImage();
    bus_.publish(auth_state_changed_event, signed_in(10));
    // Let user 10's download finish without running the event loop: its
    // picture now waits in the queue.
    ASSERT_TRUE(test::wait_until([&] {
        // Both conditions are needed. Before the request arrives the thread may not have started
        // yet, and after it the answer may still be on its way; with the request seen and the
        // thread gone, the download is over.
        return !service_.requests_to("GET", "/chat-cdn/embed/avatars/0.png").empty() &&
               !avatar_loader_running();
    }));

    bus_.publish(auth_state_changed_event, signed_in(12, std::nullopt, "other"));
    // Checked before any event is processed, so the placeholder must be set during the publish
    // itself.
    EXPECT_EQ(label_image(label()), placeholder);
    // Delivers the picture queued for user 10, whose id gives default 0. It belongs to a user no
    // longer signed in, so its colour must not reach the label.
    QCoreApplication::processEvents();
    EXPECT_NE(centre_colour(label()), kEmbedColours[0]);
    ASSERT_TRUE(shows(kEmbedColours[2]));
    // One more round of events, to show that nothing late replaces user 12's picture.
    QCoreApplication::processEvents();
    EXPECT_EQ(centre_colour(label()), kEmbedColours[2]);
}

// After cleanup the sidebar still follows the sign-in state and shows the label, but starts no
// loader thread. The second call shows that cleanup can be repeated.
TEST_F(SidebarPictures, NoDownloadAfterCleanup) {
    sidebar_->cleanup();
    bus_.publish(auth_state_changed_event, signed_in(12));
    EXPECT_FALSE(label().isHidden());
    EXPECT_FALSE(avatar_loader_running());
    sidebar_->cleanup();
}

TEST(RoundPixmap, CoversTheSquareCropsTheMiddleAndClipsToACircle) {
    // Three bands across the long side: only the middle one may show.
    struct Case {
        QSize source;
        int size;
    };
    for (const Case& c : {Case{{64, 32}, 32}, Case{{32, 64}, 32}, Case{{120, 40}, 20}}) {
        SCOPED_TRACE(std::to_string(c.source.width()) + "x" + std::to_string(c.source.height()));
        QPixmap source(c.source);
        source.fill(Qt::red);
        {
            // The inner scope ends the painter before the pixmap is read; a pixmap should not be
            // used as a source while a painter is still active on it.
            QPainter painter(&source);
            const bool wide = c.source.width() > c.source.height();
            // The green band covers the middle half of the long side. For 64x32 it spans x 16 to
            // 47, exactly the centred 32 px square, so a crop off by a few pixels would bring in
            // red. For 120x40 it spans 30 to 89, while the crop takes 40 to 79 and shrinks it to
            // 20.
            const int band = std::max(c.source.width(), c.source.height()) / 4;
            const QRect middle = wide ? QRect(band, 0, 2 * band, c.source.height())
                                      : QRect(0, band, c.source.width(), 2 * band);
            painter.fillRect(middle, Qt::green);
        }
        const QImage round = round_pixmap(source, c.size).toImage();
        ASSERT_EQ(round.size(), QSize(c.size, c.size));
        const QRect all(0, 0, c.size, c.size);
        EXPECT_EQ(count_color(round, all, Qt::red, 40), 0);
        EXPECT_EQ(hex_at(round, c.size / 2, c.size / 2), "#00ff00");
        // One pixel below the top edge but still inside the circle: it is green only if the
        // picture fills the full height instead of being fitted with empty bars.
        EXPECT_EQ(hex_at(round, c.size / 2, 1), "#00ff00");
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(c.size - 1, 0), QPoint(0, c.size - 1), QPoint(c.size - 1, c.size - 1)}) {
            EXPECT_EQ(round.pixelColor(corner).alpha(), 0);
        }
    }
}

// A sidebar without sign-in, for its buttons and bell.
class SidebarButtons : public testing::Test {
protected:
    // The sidebar is never shown in these tests, so it is given its size and its style is applied
    // by hand before the picture is taken.
    QImage shot() {
        sidebar_.resize(theme::SIDEBAR_WIDTH, 600);
        sidebar_.ensurePolished();
        return sidebar_.grab().toImage();
    }
    // A fixed 16 by 16 square near the bell's top right corner. It does not depend on the count,
    // so the same place can be checked both for a badge and for its absence.
    QRect badge_square() const {
        const int width = sidebar_.bell_btn_->width();
        return QRect(width - 22, 6, 16, 16);
    }

    AppConfig config_;
    IconSidebar sidebar_{IconSidebarOptions{.config = config_}};
};

TEST_F(SidebarButtons, MarksTheActivePageAndSignalsOnlyChanges) {
    // Stops the test before the indexes used below, up to 7, could run past the list.
    ASSERT_EQ(sidebar_.buttons_.size(), 8);
    QSignalSpy changes(&sidebar_, &IconSidebar::page_changed);
    QImage image = shot();
    // Page 0 starts out active. The marker is read at x = 1 in the middle of each 48 px row: y =
    // 24 for the first button, 72 for the second.
    EXPECT_EQ(hex_at(image, 1, 24), theme::ACCENT);
    EXPECT_EQ(hex_at(image, 1, 72), theme::MAIN_DARK);

    // Setting the page that is already active must stay silent.
    sidebar_.set_active(0);
    EXPECT_EQ(changes.count(), 0);
    QTest::mouseClick(sidebar_.buttons_[1], Qt::LeftButton);
    ASSERT_EQ(changes.count(), 1);
    // takeFirst also empties the spy, so the later expectations of 0 count only new signals.
    EXPECT_EQ(changes.takeFirst().at(0).toInt(), 1);
    image = shot();
    EXPECT_EQ(hex_at(image, 1, 72), theme::ACCENT);
    EXPECT_EQ(hex_at(image, 1, 24), theme::MAIN_DARK);

    // Moves the marker without a signal, yet the new page counts as active: the click on button 7
    // that follows is no change either.
    sidebar_.set_active_no_emit(7);
    EXPECT_EQ(sidebar_.active_index(), 7);
    EXPECT_EQ(changes.count(), 0);
    QTest::mouseClick(sidebar_.buttons_[7], Qt::LeftButton);
    EXPECT_EQ(changes.count(), 0) << "a click on the marked page changes nothing";

    const QStringList tips = {"Dashboard", "Wiki",      "Maps",     "Skills",
                              "Loadout",   "Inventory", "Exchange", "Settings"};
    // A button's index is the page number that page_changed carries, so this order is part of the
    // contract and not just a matter of looks.
    for (int i = 0; i < tips.size(); ++i) EXPECT_EQ(sidebar_.buttons_[i]->toolTip(), tips[i]);
}

TEST_F(SidebarButtons, BellShowsTheUnreadCountAndSignalsClicks) {
    struct Case {
        int count;
        QString text;
    };
    // 100 is the first count to be shortened and 99 the last written out. Zero and negative counts
    // give an empty text and no badge. The counts run downwards, so the last two cases must also
    // clear a badge drawn earlier.
    for (const Case& c : {Case{100, "99+"}, Case{99, "99"}, Case{1, "1"}, Case{0, ""}, Case{-3, ""}}) {
        SCOPED_TRACE(c.count);
        sidebar_.set_unread_count(c.count);
        EXPECT_EQ(BellButton::badge_text(c.count), c.text);
        const QImage bell = sidebar_.bell_btn_->grab().toImage();
        const int red = count_color(bell, badge_square(), QColor(theme::ERROR));
        const int white = count_color(bell, badge_square(), QColor(theme::TEXT), 60);
        if (c.text.isEmpty()) {
            EXPECT_EQ(red, 0);
        } else {
            // The square has 256 pixels, and the digits and rounded edges take some of them, so
            // the check asks for a clear patch of red and not an exact number.
            EXPECT_GT(red, 50);
            EXPECT_GT(white, 0) << "the count is written on the badge";
            QFont font = sidebar_.bell_btn_->font();
            font.setBold(true);
            font.setPixelSize(10);
            const QRect badge = sidebar_.bell_btn_->badge_rect(c.text);
            // Measured in a bold font of 10 px. The badge must be wider than the text and still
            // lie inside the bell, or the longest text, "99+", would be cut off.
            EXPECT_GT(badge.width(), QFontMetrics(font).horizontalAdvance(c.text))
                << "the whole count lies on it";
            EXPECT_TRUE(sidebar_.bell_btn_->rect().contains(badge));
        }
    }
    QSignalSpy clicks(&sidebar_, &IconSidebar::notification_clicked);
    QTest::mouseClick(sidebar_.bell_btn_, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

// The status bar fed by records published on the bus, in this order.
TEST(StatusBarTexts, FollowTheRecordsPublishedOnTheBus) {
    EventBus bus;
    AppSignals app_signals;
    // Links the bus to the signals the status bar listens to; without it the published records
    // would never reach the bar.
    wire_signals(app_signals, bus);
    StatusBar bar(&app_signals);
    bar.resize(800, theme::STATUS_BAR_HEIGHT);
    // A child of a hidden widget is never visible, so the bar must be shown for the isVisible
    // checks below. The three checks that follow use isHidden, which reads the child's own state.
    bar.show();
    EXPECT_TRUE(bar.catchup_label_->isHidden());
    EXPECT_TRUE(bar.upload_label_->isHidden());
    EXPECT_TRUE(bar.update_btn_->isHidden());

    enum class Item { catchup, upload, update };
    struct Case {
        const char* name;
        std::function<void()> publish;
        Item item;
        bool visible;
        QString text;                 // checked when visible
        std::optional<bool> enabled;  // the update button's
    };
    // The cases share one bar and build on each other: "catch-up done" and "uploads done" prove
    // that a text shown by an earlier case goes away. Percentages are whole numbers, 1 of 3 giving
    // 33%, and a total of 0 reads as 0% instead of dividing by it.
    const std::vector<Case> cases = {
        {"a third parsed",
         [&] {
             bus.publish(chat::catchup_progress_event, {1, 3});
         },
         Item::catchup,
         true,
         "Catching up... 33%",
         {}},
        {"no total",
         [&] {
             bus.publish(chat::catchup_progress_event, {1, 0});
         },
         Item::catchup,
         true,
         "Catching up... 0%",
         {}},
        {"catch-up done", [&] { bus.publish(chat::catchup_complete_event); }, Item::catchup, false, "", {}},
        {"uploads waiting",
         [&] { bus.publish(ingestion::ingestion_status_event, {5}); },
         Item::upload,
         true,
         "5 pending",
         {}},
        {"uploads done",
         [&] { bus.publish(ingestion::ingestion_status_event, {0}); },
         Item::upload,
         false,
         "",
         {}},
        {"update found",
         [&] {
             // The size is 1536 bytes, which is 1.5 KB and is written as 2 KB; the 3 is the number
             // of files.
             bus.publish(updater::update_available_event, {"1.5.0", "1.4.0", 1536, 3, Json::array()});
         },
         Item::update, true, "Downloading update (3 files, 2 KB)...", false},
        {"update downloading",
         [&] {
             bus.publish(updater::update_progress_event, {4, 10, "a"});
         },
         Item::update, true, "Downloading update... 40%", false},
        {"update progress without total",
         [&] {
             bus.publish(updater::update_progress_event, {4, 0, "a"});
         },
         Item::update, true, "Downloading update... 0%", false},
        {"update ready without version", [&] { bus.publish(updater::update_ready_event, {}); }, Item::update,
         true, "Update v? ready \u2014 click to restart", true},
        {"update ready", [&] { bus.publish(updater::update_ready_event, {"1.5.0"}); }, Item::update, true,
         "Update v1.5.0 ready \u2014 click to restart", true},
        {"update failed without text", [&] { bus.publish(updater::update_error_event, {}); }, Item::update,
         true, "Update failed: unknown", false},
        {"update failed with markup",
         [&] {
             // The tags must appear as typed, so an error text cannot change how the button looks.
             bus.publish(updater::update_error_event, {"<b>x</b>", false});
         },
         Item::update, true, "Update failed: <b>x</b>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.publish();
        // The labels and the button are different types, so each branch is cast to QWidget* to
        // give the conditional one common type.
        QWidget* widget = c.item == Item::catchup  ? static_cast<QWidget*>(bar.catchup_label_)
                          : c.item == Item::upload ? static_cast<QWidget*>(bar.upload_label_)
                                                   : static_cast<QWidget*>(bar.update_btn_);
        // Read straight after the publish with no event loop in between, so the bar must be
        // updated before publish returns.
        EXPECT_EQ(widget->isVisible(), c.visible);
        if (!c.visible) continue;
        const QString text =
            c.item == Item::update ? bar.update_btn_->text() : static_cast<QLabel*>(widget)->text();
        EXPECT_EQ(text, c.text);
        // Only the update cases set this: the button may be clicked when an update is ready, but
        // not during a download or after a failure.
        if (c.enabled) {
            EXPECT_EQ(bar.update_btn_->isEnabled(), *c.enabled);
        }
    }
    // Keeps Qt from guessing the format and rendering markup in the label.
    EXPECT_EQ(bar.catchup_label_->textFormat(), Qt::PlainText);
}

// Progress already shows the button, but disabled, so the first click sends nothing. The ready
// event enables it, and the second click brings the count to exactly one.
TEST(StatusBarTexts, UpdateButtonRestartsOnlyOnceTheUpdateIsReady) {
    EventBus bus;
    AppSignals app_signals;
    wire_signals(app_signals, bus);
    StatusBar bar(&app_signals);
    bar.show();
    QSignalSpy restarts(&bar, &StatusBar::update_restart_clicked);
    bus.publish(updater::update_progress_event, {1, 2, "a"});
    QTest::mouseClick(bar.update_btn_, Qt::LeftButton);
    EXPECT_EQ(restarts.count(), 0);
    bus.publish(updater::update_ready_event, {"1.5.0"});
    QTest::mouseClick(bar.update_btn_, Qt::LeftButton);
    EXPECT_EQ(restarts.count(), 1);
}

TEST(StatusBarTexts, SizesUseWholeUnitsUpToMegabytes) {
    struct Case {
        double bytes;
        const char* text;
    };
    // The unit is chosen before rounding: 1023.7 KB is still below a megabyte, so it reads "1024
    // KB" and not "1 MB". Exact halves go to the even digit, so 1.5 KB and 2.5 KB both read "2
    // KB", and 2.25 GB reads "2.2 GB". Gigabytes alone keep one decimal, even when it is zero.
    const std::vector<Case> cases = {
        {0, "0 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1 KB"},
        {1536, "2 KB"},
        {2560, "2 KB"},
        {1023.7 * 1024, "1024 KB"},
        {5.0 * 1024 * 1024, "5 MB"},
        {3.0 * 1024 * 1024 * 1024, "3.0 GB"},
        {2.25 * 1024 * 1024 * 1024, "2.2 GB"},
    };
    for (const Case& c : cases) EXPECT_EQ(StatusBar::format_size(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace vardant::ui
