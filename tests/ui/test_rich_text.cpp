// Outside HTML passes the sanitiser before any rich-text widget sees it.
#include <gtest/gtest.h>

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include "client/ui/outside_text.h"

namespace vardant::ui {
namespace {

struct Case {
    const char* input;
    const char* expected;
};

TEST(RichText, DescriptionPolicyKeepsFormattingAndWebLinksOnly) {
    // Each output is compared exactly. A link with a refused address loses its tag but keeps its
    // text, whereas script, style, iframe and svg disappear with their content. Some inputs gain a
    // paragraph around bare text and others do not, so the rows also pin where that happens.
    const std::vector<Case> cases{
        {"<b>bold</b>", "<b>bold</b>"},
        {R"(<img src="file:///etc/passwd">)", ""},
        {R"(<img src="https://x/p.png">after)", "after"},
        {R"(<a href="javascript:x">y</a>)", "y"},
        {R"(<a href="https://x">y</a>)", R"(<a href="https://x">y</a>)"},
        {R"(<a href="HTTP://x/a?b=1&amp;c=2">y</a>)", R"(<a href="HTTP://x/a?b=1&amp;c=2">y</a>)"},
        {R"(<a href="https://x/&quot;onclick=&quot;">q</a>)", "q"},
        {R"(<a href="file:///etc/passwd">f</a>)", "f"},
        {R"(<a href="\\server\share">u</a>)", "u"},
        {R"(<a>no address</a>)", "no address"},
        {R"(<p onclick="x" style="color:red">t</p>)", "<p>t</p>"},
        {"<script>x</script>t", "<p>t</p>"},
        {"<style>p{}</style><iframe src=\"https://x\">i</iframe><svg><text>s</text></svg>ok", "ok"},
        {"<b>unclosed", "<b>unclosed</b>"},
        {"a &lt; b &amp; c", "<p>a &lt; b &amp; c</p>"},
        {"<div><font color=red>f</font><span class=x>s</span></div>", "<div>f<span>s</span></div>"},
        {"<!-- comment -->t<br/>u<hr>", "<p>t<br>u</p><hr>"},
        {"<table><tr><td colspan=2>c</td></tr></table>", "<table><tr><td>c</td></tr></table>"},
        {"<ul><li>one<li>two</ul>", "<ul><li>one</li><li>two</li></ul>"},
        {"", ""},
        {"plain \"quoted\" text", "<p>plain \"quoted\" text</p>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            sanitized_rich_text(QString::fromUtf8(c.input), description_rich_text_policy()).toStdString(),
            c.expected)
            << c.input;
    }
}

TEST(RichText, ImagesOnlyWhenThePolicyAdmitsThem) {
    RichTextPolicy pictures;
    pictures.images = true;
    // Admitting images does not admit their other attributes: the src survives and the onerror
    // handler goes. The next check shows that a file address is still refused under the same
    // policy.
    EXPECT_EQ(sanitized_rich_text(R"(<img src="https://x/p.png" onerror="y">)", pictures),
              R"(<img src="https://x/p.png">)");
    EXPECT_EQ(sanitized_rich_text(R"(<img src="file:///etc/passwd">)", pictures), "");
    RichTextPolicy no_links;
    no_links.links = false;
    // With links off even an https address is dropped, and the text inside the link remains.
    EXPECT_EQ(sanitized_rich_text(R"(<a href="https://x">y</a>)", no_links), "y");
}

TEST(RichText, TheResultRendersAsMeant) {
    QTextDocument document;
    document.setHtml(sanitized_rich_text(R"(<p><b>bold</b> <a href="https://x">y</a></p>)",
                                         description_rich_text_policy()));
    EXPECT_EQ(document.toPlainText(), "bold y");
    QTextCursor cursor(&document);
    // charFormat() describes the character before the cursor. In "bold y", position 2 therefore
    // reads the "o" of the bold word, and position 6, the end of the text, reads the linked "y".
    cursor.setPosition(2);
    EXPECT_GE(cursor.charFormat().fontWeight(), QFont::Bold);
    cursor.setPosition(6);
    EXPECT_EQ(cursor.charFormat().anchorHref(), "https://x");
}

}  // namespace
}  // namespace vardant::ui
