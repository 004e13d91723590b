// The society card on the real site client.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "tests/overlay/community_card_rig.h"

namespace vardant::overlay::community {
namespace {

using fake::Fault;
using test::kCardDeadline;

// Tests the card through a rig that holds the fake service and a recorder of opened links. Tests
// that need a filled card begin with loaded(), then read the tab pages by index: General, Members
// and, for a leader, Requests and Settings.
class SocietyCardTest : public ::testing::Test {
protected:
    // Waits for the expected number of tabs and then for the society's data. It uses EXPECT since
    // ASSERT cannot be used in a function that returns a value, so a card that failed to load is
    // still returned.
    std::unique_ptr<SocietyOverlayWidget> loaded(const std::string& name, size_t tabs) {
        auto card = rig.society(name);
        EXPECT_TRUE(test::wait_loaded(*card, tabs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !card->society_data().is_null(); }, kCardDeadline));
        return card;
    }
    // Collects the texts of the page's buttons with this object name, in the order Qt finds them.
    // A button shows a literal "&" as "&&" because a single one marks a shortcut key, so the
    // doubling is undone before comparing.
    static std::vector<std::string> names(QWidget* page, const char* object_name) {
        std::vector<std::string> found;
        for (auto* button : page->findChildren<QPushButton*>(object_name))
            found.push_back(button->text().replace("&&", "&").toStdString());
        return found;
    }
    test::CommunityCardRig rig;
};

TEST_F(SocietyCardTest, LeaderSeesEveryTab) {
    auto card = loaded("Iron Wolves", 4);
    EXPECT_EQ(test::tooltips(*card),
              (std::vector<std::string>{"General", "Members", "Requests", "Settings"}));
    EXPECT_EQ(card->current_tab(), 0);
    EXPECT_EQ(card->title_label()->full_text(), "Iron Wolves");
    EXPECT_EQ(card->windowTitle(), "Vardant Society");
    EXPECT_EQ(card->copy_button(), nullptr);

    QWidget* general = card->content_stack()->widget(0);
    EXPECT_TRUE(test::has_text(general, "Iron Wolves [IW]"));
    EXPECT_EQ(names(general, "leaderLink"), std::vector<std::string>{"Jane Doe"});
    EXPECT_TRUE(test::has_text(general, "4"));
    auto* description = general->findChild<QLabel*>("societyDescription");
    ASSERT_NE(description, nullptr);
    // The description is outside text, so neither a script tag nor the call inside it may reach
    // the label.
    EXPECT_FALSE(description->text().contains("x()"));
    EXPECT_FALSE(description->text().contains("<script"));
    auto* invite = general->findChild<QPushButton*>("discordInvite");
    ASSERT_NE(invite, nullptr);  // hidden from visitors, shown to members
    EXPECT_EQ(invite->text(), "discord.gg/Qm7TzLw3Rc");
    invite->click();
    // The opener records addresses instead of starting a browser, and the last entry belongs to
    // the click just made.
    EXPECT_EQ(rig.opener.opened().back(), "https://discord.gg/Qm7TzLw3Rc");

    QWidget* members = card->content_stack()->widget(1);
    EXPECT_TRUE(test::has_text(members, "MEMBERS (4)"));
    EXPECT_EQ(names(members, "memberLink"),
              (std::vector<std::string>{"Jane Doe", "bob", "Carl", "only_user"}));
    const auto crowns = members->findChildren<QLabel*>("leaderCrown");
    ASSERT_EQ(crowns.size(), 1);
    EXPECT_EQ(crowns[0]->toolTip(), "Leader");

    // The signal is recorded before the click, and the size is checked straight after it without a
    // wait, so the card must emit during the click itself.
    std::vector<Json> opened;
    QObject::connect(card.get(), &EntityOverlay::open_entity,
                     [&](const Json& item) { opened.push_back(item); });
    test::button_with_text(members, "bob")->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (Json{{"Name", "bob"}, {"Type", "User"}}));

    card->footer_button()->click();
    // The space in the name becomes "~" in the address: "Iron Wolves" turns into "Iron~Wolves".
    // The API paths in the other tests use the same form.
    EXPECT_EQ(rig.opener.opened().back(), rig.fake.site_base() + "/societies/Iron~Wolves");
}

TEST_F(SocietyCardTest, VisitorsSeeGeneralAndMembers) {
    auto open = loaded("Open Circle", 2);
    QWidget* general = open->content_stack()->widget(0);
    EXPECT_TRUE(test::has_text(general, "Open Circle"));
    EXPECT_TRUE(names(general, "leaderLink").empty());  // the leader is no member
    // A visitor does see this society's invite, while the Quiet Club below offers none, so the
    // button depends on the society and not just on the viewer.
    EXPECT_NE(general->findChild<QPushButton*>("discordInvite"), nullptr);
    EXPECT_TRUE(open->content_stack()->widget(1)->findChildren<QLabel*>("leaderCrown").empty());
    EXPECT_EQ(names(open->content_stack()->widget(1), "memberLink"),
              (std::vector<std::string>{"Ann", "Ben"}));

    auto quiet = loaded("Quiet Club", 2);
    EXPECT_EQ(quiet->content_stack()->widget(0)->findChild<QPushButton*>("discordInvite"), nullptr);
}

TEST_F(SocietyCardTest, JoinRequestsAreDecidedRowByRow) {
    auto card = loaded("Iron Wolves", 4);
    QWidget* requests = card->content_stack()->widget(2);
    EXPECT_TRUE(test::has_text(requests, "PENDING REQUESTS (2)"));
    EXPECT_TRUE(test::has_text(requests, "2024-03-05"));
    // Two requests are pending but just one date label exists, so a request without a date to show
    // gets no empty label.
    EXPECT_EQ(requests->findChildren<QLabel*>("requestDate").size(), 1);
    ASSERT_EQ(card->request_rows().size(), 2u);

    // The handler is called directly with the request id, which is also the key of the row in
    // request_rows().
    card->handle_request(501, "approve");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return card->request_rows().at(501)->findChild<QLabel*>("requestDone") != nullptr; },
        kCardDeadline));
    // The id travels in the path and the decision in the body, and one decision must send one
    // request.
    const auto sent = rig.fake.requests_to("PATCH", "/api/societies/requests/501");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Json::parse(sent[0].body), (Json{{"action", "approve"}}));
    // The row shows its done label first and is hidden later. It stays in request_rows()
    // meanwhile, which is why at(501) still works.
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->request_rows().at(501)->isHidden(); }, kCardDeadline));

    // The fault names request 502, so the approval of 501 above is not affected by it.
    rig.fake.add_fault(Fault::reply("PATCH", "/api/societies/requests/502", 500, {{"error", "boom"}}));
    card->handle_request(502, "reject");
    QWidget* row = card->request_rows().at(502);
    // A failed decision tints the row red for a while. The wait has to catch this state before the
    // style turns transparent again.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return row->styleSheet().contains("239, 68, 68, 30"); }, kCardDeadline));
    // The buttons are back after the failure and the row stays visible, so the request can be
    // decided again.
    EXPECT_NE(test::button_with_text(row, "Approve"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row->styleSheet().contains("transparent"); }, kCardDeadline));
    EXPECT_FALSE(row->isHidden());
}

TEST_F(SocietyCardTest, SettingsSaveTrimmedTexts) {
    auto card = loaded("Iron Wolves", 4);
    const auto& w = card->settings_widgets();
    EXPECT_EQ(w.discord->text(), "Qm7TzLw3Rc");
    EXPECT_FALSE(w.discord_public->isChecked());
    w.description->setPlainText("  Hunters together  ");
    w.discord->setText(" abc ");
    w.discord_public->setChecked(true);
    w.save->click();
    // Read before the event loop runs again, so the reply cannot have been handled yet and the
    // busy text must still be there.
    EXPECT_EQ(w.save->text(), "Saving...");
    // The button is enabled again once the save has ended, so this wait marks the moment when the
    // status text can be read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.save->isEnabled(); }, kCardDeadline));
    EXPECT_EQ(w.status->text(), "Saved");
    const auto sent = rig.fake.requests_to("PATCH", "/api/societies/Iron~Wolves");
    ASSERT_EQ(sent.size(), 1u);
    // The outer spaces are cut but the inner one stays: "  Hunters together  " is sent as "Hunters
    // together" and " abc " as "abc".
    EXPECT_EQ(Json::parse(sent[0].body),
              (Json{{"description", "Hunters together"}, {"discord", "abc"}, {"discordPublic", true}}));
}

TEST_F(SocietyCardTest, FailureOffersRetry) {
    // The test relies on this fault answering the first load only, since the retry asks for the
    // same path and must succeed.
    rig.fake.add_fault(Fault::reply("GET", "/api/societies/Iron~Wolves", 500, {{"error", "boom"}}));
    // The card comes straight from the rig because loaded() would report the intended failure as
    // an error.
    auto card = rig.society("Iron Wolves");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return test::has_text(card.get(), "Failed to load society"); }, kCardDeadline));
    test::button_with_text(card.get(), "Retry")->click();
    EXPECT_TRUE(test::wait_loaded(*card, 4));
}

TEST_F(SocietyCardTest, EmptyPendingListSaysSo) {
    auto card = loaded("Iron Wolves", 4);
    // A reply while a middle tab shows replaces every page and opens on General.
    card->switch_tab(2);
    // Kept just to compare addresses. After the reply the page may be gone, so the pointer must
    // not be used for anything else.
    QWidget* old_requests = card->content_stack()->widget(2);
    // Starting from the loaded data keeps the other fields valid, so the empty pending list is the
    // one difference.
    Json reply = card->society_data();
    reply["pending"] = Json::array();
    // Emitting the card's own signal stands in for a reply from the service. The checks follow
    // without a wait, so the pages must be rebuilt during the emit.
    emit card->society_loaded(reply);
    EXPECT_EQ(card->content_stack()->count(), 4);
    EXPECT_EQ(card->content_stack()->currentIndex(), 0);
    EXPECT_EQ(card->content_stack()->indexOf(old_requests), -1);
    QWidget* requests = card->content_stack()->widget(2);
    EXPECT_TRUE(test::has_text(requests, "PENDING REQUESTS (0)"));
    EXPECT_TRUE(test::has_text(requests, "No pending requests"));
}

TEST_F(SocietyCardTest, RequestsWithoutANameOrIdAreNotListed) {
    // "pending" is the JSON list put into the reply, "listed" holds the ids that must get a row,
    // and "caption" must count those rows and not the raw entries.
    struct Case {
        const char* pending;
        std::vector<int64_t> listed;
        const char* caption;
    };
    const Case cases[] = {
        {R"([{"id": 7, "eu_name": "Jane"}, {"id": 8, "global_name": "Joe"}])",
         {7, 8},
         "PENDING REQUESTS (2)"},
        {R"([{"id": 7, "eu_name": "Jane"}, {"id": 8}, {"id": 9, "eu_name": "", "global_name": null}])",
         {7},
         "PENDING REQUESTS (1)"},
        {R"([{"eu_name": "Jane"}, {"id": "8", "eu_name": "Joe"}])", {}, "PENDING REQUESTS (0)"},
    };
    // One card serves all the cases, so each reply must also clear the rows left by the case
    // before. In the second case 8 has no name and 9 has an empty and a null one, which leaves 7.
    // In the third, one entry has no id and the other has its id as text, so nothing is listed.
    auto card = loaded("Iron Wolves", 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        Json reply = card->society_data();
        reply["pending"] = Json::parse(c.pending);
        emit card->society_loaded(reply);
        QWidget* requests = card->content_stack()->widget(2);
        EXPECT_TRUE(test::has_text(requests, c.caption));
        std::vector<int64_t> listed;
        // The ids are compared in the order the rows are iterated, so the expected lists are
        // written in ascending order.
        for (const auto& [id, row] : card->request_rows()) listed.push_back(id);
        EXPECT_EQ(listed, c.listed);
        // The empty note must show exactly when no row is listed, even if the reply itself held
        // entries.
        EXPECT_EQ(test::has_text(requests, "No pending requests"), c.listed.empty());
        // A request listed without a name would show up here as a button with no text.
        for (QPushButton* button : requests->findChildren<QPushButton*>())
            EXPECT_FALSE(button->text().isEmpty());
    }
}

}  // namespace
}  // namespace vardant::overlay::community
