/*
 * Shows one news post inside the app, either as a full article or as its summary only. Both ways
 * fill the title and meta line, wrap an HTML body in a styled page, hand it to the browser widget
 * and then choose the link below it. Article HTML is rewritten first and sanitised last, while a
 * summary is escaped as plain text. Pictures load asynchronously: the browser answers with a blank
 * one, starts a fetch, caches the result and sets the page again when no picture is awaited any
 * more. Clicked links leave through open_web_link.
 */
#include "client/ui/pages/dashboard/article_view.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include "client/core/html_text.h"
#include "client/ui/pages/dashboard/article_html.h"
#include "client/ui/pages/dashboard/image_source.h"
#include "client/ui/pages/dashboard/news_dates.h"
#include "client/ui/pages/dashboard/news_row.h"
#include "client/ui/pages/dashboard/play_mark.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

// One arg() call takes all eight values, so the places are filled in a single pass and a value may
// serve several of them, as %4 does for links and the blockquote bar. The order of the arguments
// must match the numbers in the text.
QString article_style() {
    using namespace theme;
    return QStringLiteral(
               "body { background: %1; color: %2; font-family: %3; font-size: 14px; margin: 0; padding: 0 "
               "12px; }"
               "h1, h2, h3, h4 { color: %2; }"
               "h2 { font-size: 18px; margin-top: 16px; margin-bottom: 6px; }"
               "h3 { font-size: 16px; margin-top: 12px; margin-bottom: 6px; }"
               "a { color: %4; }"
               "blockquote { border-left: 3px solid %4; padding-left: 12px; margin-top: 10px; margin-bottom: "
               "10px;"
               " color: %5; font-style: italic; }"
               "code { background: %6; padding: 2px 6px; }"
               "pre { background: %6; border: 1px solid %7; padding: 12px; }"
               "hr { border: none; border-top: 1px solid %7; margin-top: 16px; margin-bottom: 16px; }"
               "table { border-collapse: collapse; margin-top: 10px; margin-bottom: 10px; }"
               "td, th { border: 1px solid %7; padding: 4px 8px; }"
               "th { background: %8; }")
        .arg(QLatin1String(PRIMARY), QLatin1String(TEXT), QLatin1String(FONT_FAMILY), QLatin1String(ACCENT),
             QLatin1String(TEXT_MUTED), QLatin1String(MAIN_DARK), QLatin1String(BORDER),
             QLatin1String(SECONDARY));
}

// Takes the member from `a`, then from `b` when that is empty, then the fallback. show_article
// passes the article as `a`, so the list's post only fills gaps.
std::string first_text(const Json& a, const Json& b, const char* key, std::string_view fallback = {}) {
    std::string value = text_member(a, key);
    if (value.empty()) value = text_member(b, key);
    return value.empty() ? std::string(fallback) : value;
}

// What a picture shows while it loads or after it failed: nothing (Qt would
// draw its broken-picture sign), in a video's proportions.
QImage blank_picture() {
    // The constructor leaves the pixels uninitialised, so without fill() the picture would show
    // random content.
    QImage blank(16, 9, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    return blank;
}

// For text that skips the sanitiser: escaping makes a summary such as "a < b" show literally
// instead of being read as markup.
QString escaped_paragraph(const std::string& text) {
    return QStringLiteral("<p>") + QString::fromStdString(escape_html(text)) + QStringLiteral("</p>");
}

}  // namespace

// `images` is kept by reference and must outlive the browser. `is_still` may be empty;
// picture_arrived then treats no address as a video still.
ArticleBrowser::ArticleBrowser(ImageSource& images, std::function<bool(const QUrl&)> is_still,
                               QWidget* parent)
    : QTextBrowser(parent), images_(images), is_still_(std::move(is_still)) {
    // Qt still emits anchorClicked with this off, so the owner decides what a click does and the
    // page is never replaced by the link's target.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// awaited_ is cleared before setHtml() because showing the new page calls loadResource, which
// enters that page's own pictures in the set.
void ArticleBrowser::setArticleHtml(const QString& html) {
    awaited_.clear();
    page_ = html;
    ++pages_set_;
    setHtml(html);
}

// Qt asks here for what the page refers to. A known picture comes from the cache; a new web
// address starts a fetch and gets a blank picture for now.
QVariant ArticleBrowser::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource) return {};
    // This encoded form is the key of cache_ and awaited_, and picture_arrived gets it back, so
    // the lookups match only while they all use it.
    const QString address = name.toString(QUrl::FullyEncoded);
    if (const auto it = cache_.find(address); it != cache_.end()) return it->second;
    const QString scheme = name.scheme().toLower();
    // Any scheme but http and https gets an empty answer, and the base class, which can read
    // files, is not asked. An address already awaited is not fetched a second time.
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        awaited_.count(address) != 0) {
        return {};
    }
    awaited_.insert(address);
    // The callback holds only a weak pointer to alive_, which ends with the browser. An answer
    // that comes later finds it expired and does not touch `this`.
    images_.fetch(name,
                  [this, alive = std::weak_ptr<bool>(alive_), address](bool ok, const QByteArray& data) {
                      if (!alive.expired()) picture_arrived(address, ok, data);
                  });
    return blank_picture();
}

// Turns an answer into a picture and caches it, then sets the page again if it was the last one
// awaited. With three pictures on a page, the first two answers leave two and then one in
// awaited_, and only the third causes the one new layout.
void ArticleBrowser::picture_arrived(const QString& address, bool ok, const QByteArray& data) {
    const bool was_awaited = awaited_.erase(address) != 0;
    QImage picture;
    if (ok && picture.loadFromData(data)) {
        if (is_still_ && is_still_(QUrl(address))) picture = with_play_mark(picture);
    } else if (is_still_ && is_still_(QUrl(address))) {
        // A video whose still does not come still shows as a video, not as a hole.
        picture = QImage(480, 270, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(QLatin1String(theme::SECONDARY)));
        picture = with_play_mark(picture);
    } else {
        picture = blank_picture();
    }
    document()->addResource(QTextDocument::ImageResource, QUrl(address), picture);
    // Blank pictures of failed addresses are kept too, so loadResource answers them from here and
    // does not fetch them again.
    cache_[address] = picture;
    // A picture of a page set before the current one only fills the cache.
    if (!was_awaited || !awaited_.empty() || page_.isEmpty()) return;
    // Setting the HTML sends the view back to the top, so the position is read before and put back
    // after.
    const int scroll = verticalScrollBar()->value();
    ++pages_set_;
    setHtml(page_);
    verticalScrollBar()->setValue(scroll);
}

// policy_ is built from args_, so args_ must stay declared before it. The references inside args_
// (html, images and url_opener) must outlive the view.
ArticleView::ArticleView(ArticleViewArgs args, QWidget* parent)
    : QWidget(parent),
      args_(std::move(args)),
      policy_(article_rich_text_policy(args_.base_url, args_.html.links().video_still_base)),
      back_(new QPushButton(QStringLiteral("\u2190  Back to News"), this)),
      title_(new QLabel(this)),
      meta_(new QLabel(this)),
      link_(new QPushButton(this)) {
    using namespace theme;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    back_->setFlat(true);
    back_->setFixedWidth(140);
    back_->setCursor(Qt::PointingHandCursor);
    back_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: 12px; border: none; background: transparent;"
                       " text-align: left; } QPushButton:hover { color: %2; }")
            .arg(QLatin1String(TEXT_MUTED), QLatin1String(ACCENT)));
    connect(back_, &QPushButton::clicked, this, &ArticleView::back_clicked);
    layout->addWidget(back_, 0, Qt::AlignLeft);
    title_->setWordWrap(true);
    title_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 20px; font-weight: bold;").arg(QLatin1String(TEXT)));
    layout->addWidget(title_);
    meta_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(TEXT_MUTED)));
    layout->addWidget(meta_);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("articleFrame"));
    frame->setStyleSheet(
        QStringLiteral("QFrame#articleFrame { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(QLatin1String(PRIMARY), QLatin1String(BORDER)));
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(1, 1, 1, 1);
    // The predicate below takes its own copy, as this local is gone when the constructor returns
    // while pictures are still to come.
    const QUrl stills(QString::fromStdString(args_.html.links().video_still_base));
    browser_ = new ArticleBrowser(
        args_.images,
        [stills](const QUrl& url) {
            // Host and port must match the configured base and the path must begin with "/vi/";
            // the scheme is not compared.
            return url.host().compare(stills.host(), Qt::CaseInsensitive) == 0 &&
                   url.port() == stills.port() && url.path().startsWith(QLatin1String("/vi/"));
        },
        frame);
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setStyleSheet(
        QStringLiteral("QTextBrowser { background: %1; border: none; }").arg(QLatin1String(PRIMARY)));
    connect(browser_, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& url) { open_web_link(args_.url_opener, url.toEncoded().toStdString()); });
    frame_layout->addWidget(browser_);
    layout->addWidget(frame, 1);

    link_->setFlat(true);
    link_->setCursor(Qt::PointingHandCursor);
    link_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: 12px; border: none; background: transparent;"
                       " text-align: left; } QPushButton:hover { color: %2; }")
            .arg(QLatin1String(ACCENT), QLatin1String(ACCENT_HOVER)));
    link_->hide();
    connect(link_, &QPushButton::clicked, this, [this] {
        // The target is read at click time, so this one connection serves whichever post is shown.
        if (!link_target_.empty()) open_web_link(args_.url_opener, link_target_);
    });
    layout->addWidget(link_, 0, Qt::AlignLeft);
}

// `body` goes in as markup, so callers must have sanitised or escaped it.
QString ArticleView::page(const QString& body) const {
    return QStringLiteral("<html><head><style>") + article_style() + QStringLiteral("</style></head><body>") +
           body + QStringLiteral("</body></html>");
}

// Keeps the button and link_target_ in step: either both hold an accepted web address or the
// target is empty and the button hidden.
void ArticleView::set_link(const std::string& target, const QString& label) {
    // A link the button could not open is not offered at all.
    if (!is_web_link(target)) {
        link_target_.clear();
        link_->hide();
        return;
    }
    link_target_ = target;
    link_->setText(label);
    link_->show();
}

void ArticleView::show_article(const Json& article, const Json& list_post) {
    show_plain(title_, QString::fromStdString(first_text(article, list_post, "title")));
    const std::string source = first_text(article, list_post, "source", "vardant");
    // The parts are joined at the end, so a missing author or date leaves no stray separator.
    QStringList meta{source_badge_text(source)};
    std::string author = text_member(article, "author_name");
    if (author.empty()) author = text_member(article, "global_name");
    if (!author.empty()) meta << QStringLiteral("By ") + QString::fromStdString(author);
    std::string when = text_member(article, "created_at");
    if (when.empty()) when = text_member(list_post, "date");
    const std::string date = format_date(when);
    if (!date.empty()) meta << QString::fromStdString(date);
    show_plain(meta_, meta.join(QStringLiteral("  \u00b7  ")));

    const std::string content = text_member(article, "content_html");
    QString body;
    if (!content.empty()) {
        std::string prepared;
        try {
            prepared =
                args_.html.prepare_html_for_textbrowser(content, args_.base_url, text_member(article, "id"));
        } catch (const std::exception&) {
            prepared = escape_html(content);  // text that is not UTF-8 shows as text
        }
        // Sanitising comes last so that the markup added by the rewrite, and the escaped fallback
        // too, pass the same policy.
        body = sanitized_rich_text(QString::fromStdString(prepared), policy_);
    } else {
        body = escaped_paragraph(first_text(article, list_post, "summary"));
    }
    browser_->setArticleHtml(page(body));

    // The article's own link wins over the list post's. A path such as "/news/5" gets the site's
    // address in front; base_url has no trailing "/", so the slash is not doubled.
    std::string link = text_member(article, "link");
    if (!link.empty() && link.front() == '/') link = args_.base_url + link;
    const std::string post_url = text_member(list_post, "url");
    if (!link.empty()) {
        set_link(link, source == "steam" ? QStringLiteral("View on Steam \u2192")
                                         : QStringLiteral("View original source \u2192"));
    } else if (post_url.rfind("http", 0) == 0) {
        set_link(post_url, QStringLiteral("View in browser \u2192"));
    } else {
        // The empty target is meant to fail set_link's check, which hides a button left over from
        // the article shown before.
        set_link({}, {});
    }
}

// Needs nothing but the post from the list, so it also serves when the full article could not be
// had.
void ArticleView::show_summary_only(const Json& post) {
    show_plain(title_, QString::fromStdString(text_member(post, "title")));
    const std::string source = text_member(post, "source", "vardant");
    QStringList meta{source_badge_text(source)};
    const std::string date = format_date(text_member(post, "date"));
    if (!date.empty()) meta << QString::fromStdString(date);
    show_plain(meta_, meta.join(QStringLiteral("  \u00b7  ")));
    browser_->setArticleHtml(page(escaped_paragraph(text_member(post, "summary"))));
    std::string url = text_member(post, "url");
    if (!url.empty() && url.front() == '/') url = args_.base_url + url;
    set_link(url, source == "steam" ? QStringLiteral("View on Steam \u2192")
                                    : QStringLiteral("View in browser \u2192"));
}

}  // namespace vardant::ui
