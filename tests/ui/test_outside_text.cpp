// Text from outside the program shows literally, and only web addresses open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QTextDocument>
#include <string>

#include "client/platform/url_opener.h"
#include "client/ui/outside_text.h"

namespace vardant::ui {
namespace {

// No action is set for open, so it returns false, which is gMock's default for bool.
class MockUrlOpener : public platform::UrlOpener {
public:
    MOCK_METHOD(bool, open, (const std::string& url), (override));
};

// Holds tags, an attribute and an entity, so any reading as HTML changes what is seen: "&amp;"
// would shrink to "&" and the tags would vanish.
const QString kMarkup = QStringLiteral("<img src=\"file:///etc/passwd\"><a href=\"x\">&amp; <b>bold</b></a>");

TEST(ShowPlain, MarkupInALabelShowsLiterally) {
    QLabel label;
    label.setTextFormat(Qt::RichText);  // whatever the label was set to before
    show_plain(&label, kMarkup);
    // The format has to be checked too, since text() gives back the same string whether or not the
    // label draws it as markup.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), kMarkup);
}

TEST(PlainTooltip, ShowsTheTextLiterallyWithItsLineBreaks) {
    // Line breaks, double blanks and empty lines are included because HTML normally folds them
    // into a single space.
    const QString texts[] = {
        kMarkup,
        QStringLiteral("first line\nsecond  line with two blanks\n\nafter an empty line"),
        QStringLiteral("Update failed: <script>alert(1)</script> & more"),
        QStringLiteral("caf\u00e9 \u2014 \u4e2d\u6587"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = plain_tooltip(text);
        // Qt decides from the content whether a tip is rich text: it must be,
        // or the escapes themselves would show.
        EXPECT_TRUE(Qt::mightBeRichText(tip));
        // Rendering the tip and reading it back as plain text must give the input again, which
        // works only if the escaping and the kept white space are both right.
        QTextDocument rendered;
        rendered.setHtml(tip);
        EXPECT_EQ(rendered.toPlainText(), text);
    }
}

// Wrapping the empty string in markup would give a tip that is not empty, and Qt would no longer
// see it as no tip.
TEST(PlainTooltip, EmptyTextGivesNoTip) { EXPECT_TRUE(plain_tooltip(QString()).isEmpty()); }

TEST(FirstCharacters, CountsCodePointsAndNeverSplitsAPair) {
    const QString target = QString::fromUtf8("\xF0\x9F\x8E\xAF");  // two UTF-16 units
    // The first half of target's own pair, standing alone.
    const QChar lone_high(0xD83C);
    struct Case {
        QString text;
        qsizetype count;
        QString expected;
    };
    // "a", target and "b" are three characters in four units: a count of 2 keeps both halves of
    // the pair, and a count of 1 stops before it. An unpaired half counts as one character, and a
    // count beyond the end gives the whole text.
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"abc", 5, "abc"},
        {"", 3, ""},
        {"a" + target + "b", 2, "a" + target},
        {"a" + target + "b", 1, "a"},
        {target.repeated(3), 2, target.repeated(2)},
        {"ab" + QString(lone_high), 3, "ab" + QString(lone_high)},
        {QString(lone_high) + "b", 1, QString(lone_high)},
        {"abc", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(first_characters(c.text, c.count), c.expected) << c.text.toStdString();
}

TEST(WebLinks, OnlyHttpAndHttpsAddressesOpen) {
    struct Case {
        std::string url;
        bool opens;
    };
    const Case cases[] = {
        {"https://vardant.invalid/users/John%20Doe", true},
        {"http://127.0.0.1:8080/items/weapons?mode=create", true},
        {"HTTPS://VARDANT.INVALID/", true},
        {"hTtP://vardant.invalid/a#b", true},
        {"javascript:alert(1)", false},
        {"JavaScript://vardant.invalid/%0Aalert(1)", false},
        {"file:///etc/passwd", false},
        {"file://host/share", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://vardant.invalid/", false},
        {"mailto:someone@vardant.invalid", false},
        {"", false},
        {"vardant.invalid/users/x", false},
        {"//vardant.invalid/users/x", false},
        {"https:", false},
        {"https://", false},
        {"http:/users/x", false},
        {"https:users/x", false},
        {" https://vardant.invalid/", false},
        {"https://vardant.invalid/a b", false},
    };
    for (const auto& [url, opens] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(is_web_link(url), opens);
        // A new mock for each address: its expectation is checked when it is destroyed at the end
        // of the pass, while the trace still names the address.
        MockUrlOpener opener;
        // Passed on byte for byte, never re-encoded.
        EXPECT_CALL(opener, open(url)).Times(opens ? 1 : 0);
        // The mock's open returns false, yet the result must be true for a web address. It tells
        // whether the address was accepted, not whether the opener succeeded.
        EXPECT_EQ(open_web_link(opener, url), opens);
    }
}

}  // namespace
}  // namespace vardant::ui
