#pragma once
// The in-app article page: back button, title, meta line, the article's
// sanitised HTML with its pictures, and the link to the post's source.
// Nothing inside navigates: every link goes to the system browser, and only
// when it is a web address. GUI thread only.
#include <map>
#include <memory>
#include <set>
#include <string>

#include <QImage>
#include <QTextBrowser>

#include "client/core/json.h"
#include "client/ui/outside_text.h"

class QLabel;
class QPushButton;

namespace vardant::platform {
class UrlOpener;
}

namespace vardant::ui {

class ArticleHtml;
class ImageSource;

// Loads web pictures through the image source, each address once while the
// browser lives (failures included); never reads a local file. Once the last
// awaited picture has arrived, the page is set again with its scroll kept.
class ArticleBrowser : public QTextBrowser {
    Q_OBJECT
public:
    // `is_still`: addresses of video stills, which get the play mark.
    ArticleBrowser(ImageSource& images, std::function<bool(const QUrl&)> is_still, QWidget* parent = nullptr);

    // Sets a page and forgets the pictures still awaited for the previous one.
    void setArticleHtml(const QString& html);
    QVariant loadResource(int type, const QUrl& name) override;

    // Times the page was set (tests).
    int pages_set() const { return pages_set_; }

private:
    void picture_arrived(const QString& address, bool ok, const QByteArray& data);

    ImageSource& images_;
    std::function<bool(const QUrl&)> is_still_;
    QString page_;
    std::map<QString, QImage> cache_;
    std::set<QString> awaited_;
    int pages_set_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct ArticleViewArgs {
    std::string base_url;  // the site, without a trailing "/"
    const ArticleHtml& html;
    ImageSource& images;
    platform::UrlOpener& url_opener;
};

class ArticleView : public QWidget {
    Q_OBJECT
public:
    ArticleView(ArticleViewArgs args, QWidget* parent = nullptr);

    void show_article(const Json& article, const Json& list_post);
    void show_summary_only(const Json& post);

    QLabel* title() const { return title_; }
    QLabel* meta() const { return meta_; }
    ArticleBrowser* browser() const { return browser_; }
    QPushButton* back_button() const { return back_; }
    QPushButton* link_button() const { return link_; }
    const std::string& link() const { return link_target_; }

signals:
    void back_clicked();

private:
    QString page(const QString& body) const;
    void set_link(const std::string& target, const QString& label);

    ArticleViewArgs args_;
    RichTextPolicy policy_;
    QPushButton* back_;
    QLabel* title_;
    QLabel* meta_;
    ArticleBrowser* browser_;
    QPushButton* link_;
    std::string link_target_;
};

}  // namespace vardant::ui
