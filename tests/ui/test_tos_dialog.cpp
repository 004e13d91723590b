// The terms dialog: its two modes, how each way out answers, its links, and the text it shows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/dialogs/tos_dialog.h"
#include "tests/support/ui/image_colors.h"

namespace vardant::ui {
namespace {

// Checks TosDialog in its accepting and its read-only mode, with a recording opener in place of
// the system's browser. The two helpers find buttons by their visible text, so the tests depend on
// captions and child order rather than on members. The tests compare what each mode shows, close
// the dialog in every listed way and compare its result, then follow links and read from the
// opener which addresses got through. The last ones check the terms text itself and the painted
// colours.
QStringList button_texts(const QDialog& dialog) {
    QStringList texts;
    for (const auto* button : dialog.findChildren<QPushButton*>()) texts << button->text();
    return texts;
}

// Gives the first match in child order, or null if no button has this text. The callers use the
// result unchecked, so they must ask for a caption that the dialog's mode has.
QPushButton* button(const QDialog& dialog, const QString& text) {
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

class TosDialogTest : public ::testing::Test {
protected:
    // Each test gets a new one, so the list of opened links starts empty; dialogs built in the
    // same test share it.
    platform::RecordingUrlOpener opener;
};

TEST_F(TosDialogTest, ModesDifferInTitleHintAndButtons) {
    struct Case {
        bool read_only;
        const char* title;
        bool hint;
        QStringList buttons;
    };
    const Case cases[] = {
        {false, "Terms of Use & Privacy — Please Review", true, {"Decline", "I Accept"}},
        {true, "Terms of Use & Privacy", false, {"Close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TosDialog dialog(opener, c.read_only);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.title));
        // In read-only mode the hint label is not created at all, rather than hidden, so looking
        // it up gives null.
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("tosHint")) != nullptr, c.hint);
        // Compares the order as well: Decline is created before I Accept.
        EXPECT_EQ(button_texts(dialog), c.buttons);
        EXPECT_EQ(dialog.size(), QSize(580, 540));
        bool version_shown = false;
        for (const auto* label : dialog.findChildren<QLabel*>())
            version_shown |= label->text() == "Version 1.0";
        EXPECT_TRUE(version_shown);
    }
}

TEST_F(TosDialogTest, EveryWayOutAnswersAsTheUserMeantIt) {
    enum class Way { Click, Escape, CloseWindow };
    struct Case {
        bool read_only;
        Way way;
        const char* button;
        QDialog::DialogCode result;
    };
    const Case cases[] = {
        {false, Way::Click, "I Accept", QDialog::Accepted}, {false, Way::Click, "Decline", QDialog::Rejected},
        {false, Way::Escape, "", QDialog::Rejected},        {false, Way::CloseWindow, "", QDialog::Rejected},
        {true, Way::Click, "Close", QDialog::Accepted},     {true, Way::Escape, "", QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.read_only ? "read-only " : "accept ") + std::to_string(int(c.way)) +
                     c.button);
        TosDialog dialog(opener, c.read_only);
        dialog.setResult(-1);
        // open() returns at once, unlike exec(), so the test can go on to click, press Escape or
        // close the window.
        dialog.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        switch (c.way) {
            case Way::Click:
                QTest::mouseClick(button(dialog, c.button), Qt::LeftButton);
                break;
            case Way::Escape:
                QTest::keyClick(&dialog, Qt::Key_Escape);
                break;
            case Way::CloseWindow:
                dialog.close();
                break;
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.result);
    }
    // Checked once for all six cases, since they share the opener: no way of leaving the dialog
    // opens a link.
    EXPECT_TRUE(opener.opened().empty());
}

// A real click on the text's link: it must reach the opener and leave the terms in place.
TEST_F(TosDialogTest, TermsLinkOpensTheSitePageAndTheDialogStays) {
    TosDialog dialog(opener);
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* browser = dialog.findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    QTextCursor found = browser->document()->find(QStringLiteral("Terms of Service"));
    ASSERT_FALSE(found.isNull());
    QTextCursor inside(browser->document());
    // Three characters into the match lies well inside the link's text, whereas a spot at its edge
    // could miss the link.
    inside.setPosition(found.selectionStart() + 3);
    browser->setTextCursor(inside);
    // Must come before cursorRect(), whose result is in viewport coordinates: the link has to be
    // scrolled into view first for the click to land on it.
    browser->ensureCursorVisible();
    const QPoint spot = browser->cursorRect(inside).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, spot);

    ASSERT_EQ(opener.opened(), std::vector<std::string>{VARDANT_DEFAULT_SITE_URL "/legal/terms"});
    EXPECT_TRUE(dialog.isVisible());
    // A QTextBrowser that followed the link itself would get a new source and lose the terms; an
    // empty source and the last section's heading show that it did not.
    EXPECT_TRUE(browser->source().isEmpty());
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("11. Contact")));
}

TEST_F(TosDialogTest, OnlyWebLinksOpen) {
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://vardant.invalid/legal/privacy", true},
        {"http://example.invalid/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
    };
    TosDialog dialog(opener);
    dialog.open();
    auto* browser = dialog.findChild<QTextBrowser*>();
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // Sends the signal directly, so addresses that do not occur in the terms can be tried as
        // well.
        emit browser->anchorClicked(QUrl(QString::fromUtf8(c.url)));
        // The list grows over the cases, so a refused address must leave exactly the earlier ones
        // in the opener.
        if (c.opens) expected.push_back(c.url);
        EXPECT_EQ(opener.opened(), expected) << c.url;
        EXPECT_TRUE(dialog.isVisible()) << c.url;
    }
}

TEST_F(TosDialogTest, TermsTextHoldsEverySectionItsLinksAndTheThemeColours) {
    for (int section = 1; section <= 11; ++section) {
        // The tag in front and the dot behind make the number exact: "<h3>1. " does not match the
        // heading of section 11.
        EXPECT_TRUE(TOS_HTML.contains(QStringLiteral("<h3>%1. ").arg(section))) << section;
    }
    EXPECT_FALSE(TOS_HTML.contains(QStringLiteral("<h3>12. ")));
    for (const char* piece : {"/legal/terms", "/legal/privacy", "#aaaaaa", "#60b0ff"}) {
        EXPECT_TRUE(TOS_HTML.contains(QString::fromUtf8(piece))) << piece;
    }
    EXPECT_FALSE(TOS_HTML.contains(QStringLiteral("%1")));  // every placeholder filled
}

TEST_F(TosDialogTest, LooksLikeTheOtherDialogs) {
    TosDialog dialog(opener);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = dialog.grab().toImage();
    EXPECT_EQ(image.size(), QSize(580, 540));
    EXPECT_EQ(test::hex_at(image, 10, 10), "#333333");
    auto* accept = button(dialog, QStringLiteral("I Accept"));
    // Four pixels in from the left at half height, a point on the button's fill beside its
    // caption.
    const QPoint inside = accept->mapTo(&dialog, QPoint(4, accept->height() / 2));
    EXPECT_EQ(test::hex_at(image, inside.x(), inside.y()), "#60b0ff");
}

}  // namespace
}  // namespace vardant::ui
