// The profile card's shell and General tab on the real site client.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTextBrowser>

#include "tests/overlay/community_card_rig.h"

namespace vardant::overlay::community {
namespace {

using fake::Fault;
using test::kCardDeadline;

// GoogleTest builds a new fixture object for each test, so every test constructs its own rig and
// the records it reads through it, such as opened links and fetched pictures, belong to that rig
// object.
class ProfileCardTest : public ::testing::Test {
protected:
    test::CommunityCardRig rig;
};

// Gives a null pixmap both when the card has no avatar label and when the label has no picture
// yet, so callers can poll isNull() without checking the label first.
QPixmap avatar_of(const ProfileOverlayWidget& card) {
    return card.avatar_label() ? card.avatar_label()->pixmap() : QPixmap();
}

TEST_F(ProfileCardTest, TabsFollowTheReplyAndThePreferredTab) {
    struct Case {
        std::string name;
        std::vector<std::string> tooltips;
        int selected;
        std::string title;
    };
    // The selected number is a zero-based index into the tooltips. Jane's 3 is "Exchange Orders";
    // Kim has that tab too, at index 1, yet is expected to start on General at 0.
    const std::vector<Case> cases = {
        {"Sam Null", {"General"}, 0, "Sam Null"},
        {"Jane Doe",
         {"General", "Services", "Shops", "Exchange Orders", "Rentals", "Globals", "Settings"},
         3,
         "Jane Doe"},
        {"Kim Trader", {"General", "Exchange Orders", "Globals"}, 0, "Kim Trader"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = rig.profile(c.name);
        ASSERT_TRUE(test::wait_loaded(*card, c.tooltips.size()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !card->profile_data().is_null(); }, kCardDeadline));
        EXPECT_EQ(test::tooltips(*card), c.tooltips);
        EXPECT_EQ(card->current_tab(), c.selected);
        EXPECT_EQ(card->content_stack()->currentIndex(), c.selected);
        EXPECT_EQ(card->title_label()->full_text().toStdString(), c.title);
        EXPECT_EQ(card->windowTitle(), "Vardant Profile");
        EXPECT_EQ(card->sizeHint().width(), 460);
    }
}

TEST_F(ProfileCardTest, GeneralTabShowsScoresSocietyAndASafeBiography) {
    auto card = rig.profile("Jane Doe");
    ASSERT_TRUE(test::wait_loaded(*card, 7));
    QWidget* general = card->content_stack()->widget(0);
    EXPECT_TRUE(test::has_text(general, "1234  (#5)"));
    EXPECT_TRUE(test::has_text(general, "56"));  // a rank of 0 adds nothing
    EXPECT_TRUE(test::has_text(general, "jane.d"));
    EXPECT_TRUE(test::has_text(general, "BIOGRAPHY"));

    // With openLinks off, QTextBrowser doesn't navigate by itself but still emits anchorClicked,
    // which leaves the card's own handler to decide what gets opened.
    QTextBrowser* biography = card->biography_view();
    ASSERT_NE(biography, nullptr);
    EXPECT_LE(biography->height(), 200);
    EXPECT_EQ(biography->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(biography->openLinks());
    EXPECT_FALSE(biography->toHtml().contains("file:"));
    EXPECT_FALSE(biography->toHtml().contains("javascript:"));
    EXPECT_TRUE(biography->toHtml().contains("https://example.invalid/x"));  // web links stay
    EXPECT_TRUE(biography->toPlainText().contains("Hunter & crafter"));
    EXPECT_TRUE(biography->toPlainText().contains("bad"));  // a refused link keeps its text
    // The signal is emitted by hand because the filtered HTML holds no such link to click. This
    // tests the handler's check separately from the filtering of the text.
    emit biography->anchorClicked(QUrl("javascript:alert(1)"));
    EXPECT_TRUE(rig.opener.opened().empty());
    emit biography->anchorClicked(QUrl("https://example.invalid/x"));
    // Comparing the whole list also shows that the refused address before it left no entry.
    EXPECT_EQ(rig.opener.opened(), std::vector<std::string>{"https://example.invalid/x"});

    std::vector<Json> opened;
    QObject::connect(card.get(), &EntityOverlay::open_entity,
                     [&](const Json& item) { opened.push_back(item); });
    auto* link = general->findChild<QPushButton*>("societyLink");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), "Iron Wolves [IW]");
    link->click();
    // click() runs the connected slots before it returns, so the result can be checked without
    // waiting.
    ASSERT_EQ(opened.size(), 1u);
    // The link shows the tag "[IW]", but the emitted item must carry the bare name.
    EXPECT_EQ(opened[0], (Json{{"Name", "Iron Wolves"}, {"Type", "Society"}}));

    card->footer_button()->click();
    // The biography link is already in the list, so only the last entry belongs to this click. The
    // space in the name becomes "~" in the path.
    EXPECT_EQ(rig.opener.opened().back(), rig.fake.site_base() + "/users/Jane~Doe");
}

TEST_F(ProfileCardTest, BlankBiographyHasNoSection) {
    auto card = rig.profile("Sam Null");
    // A missing section proves something only once the profile has arrived; before that, the
    // checks below could pass on a card that is still loading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->profile_data().is_null(); }, kCardDeadline));
    EXPECT_FALSE(test::has_text(card->content_stack()->widget(0), "BIOGRAPHY"));
    EXPECT_EQ(card->biography_view(), nullptr);
}

TEST_F(ProfileCardTest, SitePictureComesBeforeTheDiscordOne) {
    auto card = rig.profile("Jane Doe");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !avatar_of(*card).isNull(); }, kCardDeadline));
    // The list must hold exactly this one address, so a request for a second picture made by now
    // would fail the test.
    EXPECT_EQ(rig.fetched_pictures(), std::vector<std::string>{rig.fake.site_base() + "/api/image/user/7"});
    const QImage picture = avatar_of(*card).toImage();
    EXPECT_EQ(picture.size(), QSize(64, 64));
    EXPECT_EQ(picture.pixelColor(32, 32), QColor("#d2691e"));
    // The corner lies about 45 pixels from the centre of the 64x64 picture, well outside a circle
    // of radius 32, so it must be fully transparent.
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);  // cut to a circle
}

TEST_F(ProfileCardTest, PictureAddressesFromTheServiceAreChecked) {
    // Kim's Discord picture lives on the chat image host only when that host is cdn.example.invalid.
    {
        // The card is built from edited arguments here because the image host has to be set before
        // construction.
        auto args = rig.args("Kim Trader");
        args.image_host = "https://cdn.example.invalid";
        ProfileOverlayWidget card(args);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.fetched_pictures().empty(); }, kCardDeadline));
        EXPECT_EQ(rig.fetched_pictures(), std::vector<std::string>{"https://cdn.example.invalid/k.png"});
    }
    // Drops the address recorded by the block above, which would otherwise fail the emptiness
    // checks in the loop.
    rig.fetched.clear();
    // Elsewhere, a file address or another host: never requested.
    for (const char* name : {"Kim Trader", "Sam Null", "a/b c"}) {
        SCOPED_TRACE(name);
        auto card = rig.profile(name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !card->profile_data().is_null(); }, kCardDeadline));
        // Runs pending events and then waits for the card threads to end, so that an empty list
        // means no picture was requested, not that a request had yet to start.
        QTest::qWait(0);
        EXPECT_TRUE(QTest::qWaitFor([] { return !test::card_threads_running(); }, kCardDeadline));
        EXPECT_TRUE(rig.fetched_pictures().empty());
        EXPECT_TRUE(avatar_of(*card).isNull());
    }
}

TEST_F(ProfileCardTest, NamesAreEncodedIntoSitePaths) {
    auto card = rig.profile("a/b c");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->profile_data().is_null(); }, kCardDeadline));
    // An unescaped slash would split the name into two path segments, so "a/b c" must travel as
    // "a%2Fb~c", and be requested once.
    EXPECT_EQ(rig.fake.requests_to("GET", "/api/users/profiles/a%2Fb~c").size(), 1u);
    card->footer_button()->click();
    EXPECT_EQ(rig.opener.opened(), std::vector<std::string>{rig.fake.site_base() + "/users/a%2Fb~c"});
}

TEST_F(ProfileCardTest, FailureOffersRetryAndOnlyTheNewestReplyCounts) {
    rig.fake.add_fault(Fault::reply("GET", "/api/users/profiles/Jane~Doe", 500, {{"error", "boom"}}));
    auto card = rig.profile("Jane Doe");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return test::has_text(card.get(), "Failed to load profile"); }, kCardDeadline));
    auto* retry = test::button_with_text(card.get(), "Retry");
    ASSERT_NE(retry, nullptr);

    // Counting starts after the failed first load, so only the two retries can add to it.
    int loaded = 0;
    QObject::connect(card.get(), &ProfileOverlayWidget::profile_loaded, [&](const Json&) { ++loaded; });
    rig.fake.add_fault(Fault::delayed("GET", "/api/users/profiles/Jane~Doe", std::chrono::seconds(30)));
    retry->click();
    // The second request must have reached the fake service before the third starts, so that the
    // held reply belongs to the older load.
    ASSERT_TRUE(rig.fake.wait_for_requests("GET", "/api/users/profiles/Jane~Doe", 2));
    card->retry_load();
    ASSERT_TRUE(test::wait_loaded(*card, 7));
    rig.fake.release_delayed();
    EXPECT_TRUE(QTest::qWaitFor([] { return !test::card_threads_running(); }, kCardDeadline));
    // Delivers whatever the finished threads queued for this thread. Without it, a late reply from
    // the released request could go unnoticed and the count of 1 would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded, 1);
}

TEST_F(ProfileCardTest, TitleBarActions) {
    auto card = rig.profile("Jane Doe");
    ASSERT_TRUE(test::wait_loaded(*card, 7));

    card->copy_button()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Jane Doe");

    EXPECT_EQ(card->pin_button()->toolTip(), "Pin");
    card->pin_button()->click();
    EXPECT_TRUE(card->pinned());
    EXPECT_EQ(card->pin_button()->toolTip(), "Unpin");
    card->pin_button()->click();
    EXPECT_FALSE(card->pinned());

    card->title_label()->set_full_text(QString(200, QLatin1Char('W')));
    QCoreApplication::processEvents();
    // 200 wide letters can't fit a card about 460 pixels wide, so the label's visible text must
    // end in an ellipsis (U+2026).
    EXPECT_TRUE(card->title_label()->text().endsWith(QChar(0x2026)));
}

TEST_F(ProfileCardTest, TitleClickFoldsAndDragMoves) {
    auto card = rig.profile("Sam Null");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->profile_data().is_null(); }, kCardDeadline));
    // isVisible() on the body is true only while the card itself is shown, so the fold checks
    // depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    // Sends a press and a release straight to the card, with no move event between them. sendEvent
    // returns after handling, so the body's state can be checked at once.
    auto click = [&](QPoint at, QPoint release_at) {
        const QPoint global = card->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(card.get(), &press);
        const QPoint global_release = card->mapToGlobal(release_at);
        QMouseEvent release(QEvent::MouseButtonRelease, release_at, global_release, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card.get(), &release);
    };
    // Moves 1 across and 1 down, so a slightly shaky click must still fold the card.
    click({200, 12}, {201, 13});
    EXPECT_FALSE(card->body()->isVisible());
    // The height is polled because it may settle later than the body's visibility; 24 is the
    // folded height.
    QTRY_COMPARE_WITH_TIMEOUT(card->height(), 24, kCardDeadline);
    click({200, 12}, {200, 12});
    EXPECT_TRUE(card->body()->isVisible());
    // Five pixels count as a drag, which never folds.
    click({200, 12}, {203, 14});
    // The release was 3 across and 2 down, which makes the five. The body was unfolded just
    // before, so a fold here would show as a hidden body.
    EXPECT_TRUE(card->body()->isVisible());
    // A click below the title bar never folds either.
    click({200, 300}, {200, 300});
    EXPECT_TRUE(card->body()->isVisible());
}

}  // namespace
}  // namespace vardant::overlay::community
