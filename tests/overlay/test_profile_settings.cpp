// The Settings tab of the user's own profile card.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <fstream>

#include "tests/overlay/community_card_rig.h"

namespace vardant::overlay::community {
namespace {

using fake::Fault;
using test::kCardDeadline;

// Drives the Settings page of a profile card against a fake server, a queued file chooser and a
// recording link opener, all of them held by the rig. The constructor waits for Jane Doe's tabs
// and profile data, so each fixture test starts from a filled page. Tests act through the widgets,
// then read back widget state or the requests the fake recorded. Answers arrive through the event
// loop, so checks that depend on one wait up to the card deadline. The text conversion and the
// society lines are tested outside the fixture, the latter by feeding replies straight into the
// card.
class ProfileSettingsTest : public ::testing::Test {
protected:
    // The tabs and the profile data are waited for separately, since tests read both. ASSERT
    // macros cannot be used in a constructor, so a timeout here is recorded as a failure and the
    // test body still runs.
    ProfileSettingsTest() {
        card = rig.profile("Jane Doe");
        EXPECT_TRUE(test::wait_loaded(*card, 7));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !card->profile_data().is_null(); }, kCardDeadline));
    }
    const ProfileOverlayWidget::SettingsWidgets& w() const { return card->settings_widgets(); }
    // The content is only the letter x, because the upload tests care about name and size. The
    // stream is a temporary, so the file is flushed and closed before the path is returned.
    std::filesystem::path file_of_size(const std::string& name, size_t size) {
        const auto path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }
    // Returns a new list on each call, so it has to be called again to see a later upload.
    std::vector<fake::RecordedRequest> uploads() { return rig.fake.requests_to("POST", "/api/image/user/7"); }

    test::CommunityCardRig rig;
    test::TempDir folder;
    // Declared last so that it is destroyed first, while the rig and the folder still exist.
    std::unique_ptr<ProfileOverlayWidget> card;
};

// Going to editor text, tags are dropped, entities are decoded and a link leaves just its words.
// The script address and the file image leave nothing behind.
TEST(ProfileSettingsText, BiographyAndContentTypeRules) {
    EXPECT_EQ(
        biography_editor_text("<p>Hunter &amp; crafter</p><p><a href=\"https://example.invalid/x\">site</a> "
                              "<a href=\"javascript:alert(1)\">bad</a><img src=\"file:///etc/passwd\"></p>"),
        "Hunter & crafter\nsite bad");
    // Line breaks survive the editor, and what it saves reads back the same.
    const std::pair<const char*, const char*> lines[] = {
        {"<p>one<br>two<BR/>three</p>", "one\ntwo\nthree"},
        {"<p>a</p>\n<p>b</p>\r\n<ul><li>c</li><li>d</li></ul>", "a\nb\nc\nd"},
        {"<p>a<br><br>b</p>", "a\n\nb"},
        {"<div>a</div><blockquote>b</blockquote><h2>c</h2>", "a\nb\nc"},
        {"<p>typed\nlines</p>", "typed\nlines"},
        {"<b>bold</b> <i>x</i>", "bold x"},
    };
    // Each row is checked twice: the markup must give the text, and that text must survive being
    // turned into markup and read again. The markup itself need not come back the same, only the
    // text, including the empty line in "a\n\nb".
    for (const auto& [html, text] : lines) {
        EXPECT_EQ(biography_editor_text(html), text) << html;
        EXPECT_EQ(biography_editor_text(biography_html(text)), text) << html;
    }
    // Blanks around the text are trimmed before it is wrapped in a paragraph.
    EXPECT_EQ(biography_html("  Tom & Jerry  "), "<p>Tom &amp; Jerry</p>");
    // Angle brackets and double quotes are escaped, while the apostrophe stays as typed.
    EXPECT_EQ(biography_html("it's <b>\"x\"</b>"), "<p>it's &lt;b&gt;&quot;x&quot;&lt;/b&gt;</p>");
    // Text made of blanks and line breaks alone gives an empty string, not an empty paragraph.
    EXPECT_EQ(biography_html(" \n "), "");
    const std::pair<const char*, const char*> types[] = {{"PHOTO.JPG", "image/jpeg"},
                                                         {"a.png", "image/png"},
                                                         {"a.webp", "image/webp"},
                                                         {"a.gif", "image/gif"},
                                                         {"notes.txt", "application/octet-stream"},
                                                         {"no_extension", "application/octet-stream"}};
    // None of these files is created, so the type has to come from the name alone. The ending is
    // matched without regard to case, and an unknown or missing one falls back to the general
    // binary type.
    for (const auto& [file, type] : types) EXPECT_EQ(upload_content_type(file), type) << file;
}

TEST_F(ProfileSettingsTest, PageShowsTheStoredValues) {
    EXPECT_EQ(w().biography->toPlainText(), "Hunter & crafter\nsite bad");
    EXPECT_EQ(w().default_tab->currentText(), "Orders");
    EXPECT_EQ(w().showcase->text(), "SHARE1000");
    EXPECT_FALSE(w().remove->isHidden());
    // Settings is the last of Jane's seven pages, hence index 6.
    QWidget* settings = card->content_stack()->widget(6);
    EXPECT_TRUE(test::has_text(settings, "Iron Wolves [IW]"));
    test::button_with_text(settings, "View Society")->click();
    // The link carries the society's name without its tag, with the space written as a tilde.
    EXPECT_EQ(rig.opener.opened().back(), rig.fake.site_base() + "/societies/Iron~Wolves");
}

// The tab's one action is never below the fold: at the card's own size the save button shows
// whole, without scrolling, however long the rows above it are.
TEST_F(ProfileSettingsTest, TheSaveButtonShowsWholeAtTheCardsSize) {
    // The card must really be on screen, because a widget's visible region is empty until it is
    // shown.
    card->show();
    card->tab_buttons().at(6)->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w().save->isVisible(); }, kCardDeadline));
    // The visible region is clipped by every parent, including a scroll area, so it equals the
    // button's own rectangle only when no edge is cut off.
    EXPECT_EQ(w().save->visibleRegion().boundingRect(), w().save->rect());
}

TEST_F(ProfileSettingsTest, SaveSendsTheThreeMembersAndReportsTheAnswer) {
    w().biography->setPlainText("Tom & Jerry");
    // A showcase of blanks alone must be sent as null, as the body check below expects.
    w().showcase->setText("   ");
    w().save->click();
    // Checked before the event loop runs again, so the button must be disabled within the click
    // itself.
    EXPECT_FALSE(w().save->isEnabled());
    EXPECT_EQ(w().save->text(), "Saving...");
    // The button being enabled again marks the answer as handled, so the status text can be read
    // straight after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w().save->isEnabled(); }, kCardDeadline));
    EXPECT_EQ(w().save->text(), "Save Settings");
    EXPECT_EQ(w().save_status->text(), "Saved");
    const auto sent = rig.fake.requests_to("PATCH", "/api/users/profiles/Jane~Doe");
    ASSERT_EQ(sent.size(), 1u);
    // The whole body is compared, so an extra or missing member fails the test too. The tab was
    // not touched and is sent with its stored value.
    EXPECT_EQ(Json::parse(sent[0].body), (Json{{"biographyHtml", "<p>Tom &amp; Jerry</p>"},
                                               {"defaultTab", "Orders"},
                                               {"showcaseLoadoutCode", nullptr}}));
    // The success message has to hide by itself, without another action.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w().save_status->isHidden(); }, kCardDeadline));

    rig.fake.add_fault(Fault::reply("PATCH", "/api/users/profiles/Jane~Doe", 500, {{"error", "boom"}}));
    w().save->click();
    // The button must come back after a failed save as well, so that the user can try again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w().save->isEnabled(); }, kCardDeadline));
    EXPECT_EQ(w().save_status->text(), "Save failed");
}

TEST_F(ProfileSettingsTest, UploadChecksSizeBeforeReadingAndSendsTheType) {
    // Exactly 3 MiB goes; one byte more never leaves the machine.
    rig.dialogs.queue(file_of_size("big.png", 3145729));
    w().upload->click();
    // There is no wait here: the refusal has to come within the click, before any request.
    EXPECT_EQ(w().upload_status->text(), "Image too large (max 3 MB)");
    EXPECT_TRUE(uploads().empty());

    rig.dialogs.queue(file_of_size("exact.png", 3145728));
    w().upload->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w().upload_status->text() == "Image uploaded"; }, kCardDeadline));
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].parts.at(0).content.size(), 3145728u);
    EXPECT_EQ(uploads()[0].parts.at(0).content_type, "image/png");

    // The size is fine and the type is not checked before sending: the text file goes out as
    // general binary data, and only then does the status report a failure.
    rig.dialogs.queue(file_of_size("notes.txt", 10));
    w().upload->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w().upload_status->text() == "Upload failed"; }, kCardDeadline));
    EXPECT_EQ(uploads().back().parts.at(0).content_type, "application/octet-stream");

    // A file far larger than memory allows is refused from its size alone.
    const auto sparse = folder.path() / "sparse.png";
    {
        std::ofstream out(sparse, std::ios::binary);
        // Seeking to 4 GiB minus one and writing one byte gives a length of exactly 4294967296
        // bytes. Cut to 32 bits that would be 0 and pass the limit, so the size must be compared
        // in a wider type.
        out.seekp(4LL * 1024 * 1024 * 1024 - 1);
        out.put('\0');
    }
    rig.dialogs.queue(sparse);
    w().upload->click();
    EXPECT_EQ(w().upload_status->text(), "Image too large (max 3 MB)");

    // A cancelled chooser does nothing.
    const size_t before = uploads().size();
    // Nothing is queued for the chooser this time, which stands for the user cancelling it.
    w().upload->click();
    EXPECT_EQ(uploads().size(), before);
    EXPECT_EQ(rig.dialogs.calls().back().title, "Select Profile Image");
    EXPECT_EQ(rig.dialogs.calls().back().filters, "Images (*.png *.jpg *.jpeg *.webp *.gif);;All Files (*)");
}

TEST_F(ProfileSettingsTest, UploadedPictureFillsBothCircles) {
    rig.dialogs.queue(test::fixture_path("news/service/upload/new.png"));
    w().upload->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The null check comes first because an empty pixmap has no pixel to read.
            const QPixmap settings = card->settings_image_label()->pixmap();
            return !settings.isNull() && settings.toImage().pixelColor(40, 40) == QColor("#3cb371");
        },
        kCardDeadline));
    // Read without a further wait, so the avatar must be filled no later than the settings
    // picture.
    EXPECT_EQ(card->avatar_label()->pixmap().toImage().pixelColor(32, 32), QColor("#3cb371"));
    EXPECT_FALSE(w().remove->isHidden());
}

TEST_F(ProfileSettingsTest, RemoveClearsAtOnceAndReportsAFailure) {
    // Without a picture to begin with, the checks for an empty pixmap below would pass without
    // proving anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->avatar_label()->pixmap().isNull(); }, kCardDeadline));
    // The answer is held back, so the clearing seen right after the click cannot have come from
    // it.
    rig.fake.add_fault(Fault::delayed("DELETE", "/api/image/user/7", std::chrono::seconds(1)));
    w().remove->click();
    EXPECT_TRUE(card->avatar_label()->pixmap().isNull());
    EXPECT_TRUE(card->settings_image_label()->pixmap().isNull());
    EXPECT_TRUE(w().remove->isHidden());
    // The request has to have reached the fake before the held answer is released.
    ASSERT_TRUE(rig.fake.wait_for_requests("DELETE", "/api/image/user/7"));
    rig.fake.release_delayed();
    // Success shows no message to wait for. The test waits for the card's threads to end, then
    // runs the events they may have posted, so a wrong message would have appeared by the next
    // check.
    EXPECT_TRUE(QTest::qWaitFor([] { return !test::card_threads_running(); }, kCardDeadline));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w().upload_status->isHidden());

    rig.fake.add_fault(Fault::reply("DELETE", "/api/image/user/7", 500, {{"error", "boom"}}));
    // The button is hidden by now, but a click made from code still works on a hidden button that
    // is enabled.
    w().remove->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w().upload_status->text() == "Failed to remove image"; },
                                kCardDeadline));
}

TEST(ProfileSettingsSociety, PendingAndMissingSocieties) {
    // Built from hand-made replies: the society block alone differs.
    test::CommunityCardRig rig;
    auto card = rig.profile("Sam Null");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !card->profile_data().is_null(); }, kCardDeadline));
    const Json base =
        Json{{"profile", {{"id", 8}, {"euName", "Sam Null"}}}, {"permissions", {{"isOwner", true}}}};
    // The members are merged into the profile of the base reply. A null button means that the case
    // has no button to press.
    struct Case {
        Json profile_members;
        std::vector<std::string> lines;
        const char* button;
    };
    // An id of -1 reads as pending, with "Unknown" when no name is given. An id of 0 reads as no
    // society even if a society block is present, just like a missing id.
    const std::vector<Case> cases = {
        {{{"societyId", -1}}, {"Pending: Unknown"}, nullptr},
        {{{"societyId", -1}, {"society", {{"name", "Iron Wolves"}}}}, {"Pending: Iron Wolves"}, nullptr},
        {{{"societyId", 0}, {"society", {{"name", "Iron Wolves"}}}}, {"No society"}, "Join / Create"},
        {Json::object(), {"No society"}, "Join / Create"},
    };
    for (const auto& c : cases) {
        // Each case starts from its own copy, so members of one case do not leak into the next.
        Json reply = base;
        for (const auto& [key, value] : c.profile_members.items()) reply["profile"][key] = value;
        // Emitting the signal by hand feeds the reply to the card without a request.
        emit card->profile_loaded(reply);
        // Looked up again after each reply, as the last page of the stack, rather than kept from
        // the case before.
        QWidget* settings = card->content_stack()->widget(card->content_stack()->count() - 1);
        std::vector<std::string> lines;
        for (auto* label : settings->findChildren<QLabel*>("societyLine"))
            lines.push_back(label->text().toStdString());
        EXPECT_EQ(lines, c.lines);
        if (c.button) {
            test::button_with_text(settings, c.button)->click();
            EXPECT_EQ(rig.opener.opened().back(), rig.fake.site_base() + "/users/Sam~Null");
        }
    }
}

}  // namespace
}  // namespace vardant::overlay::community
