/*
 * Keeps a column of post rows in step with the latest reply and works out which posts are new.
 * show_reply fills the rows, then hands the reply to SeenPosts and returns what that finds new.
 * Rows are reused and spare ones hidden, not deleted, so the other methods tell by a row's hidden
 * flag whether it holds a current post.
 */
#include "client/ui/pages/dashboard/news_list.h"

#include <QLabel>
#include <QVBoxLayout>

#include "client/ui/pages/dashboard/news_row.h"
#include "client/ui/widgets/load_failure_notice.h"

namespace vardant::ui {

std::vector<NewsAnnouncement> SeenPosts::take_reply(const Json& posts) {
    if (!posts.is_array() || posts.empty()) return {};
    std::set<std::string> current;
    for (const Json& post : posts) {
        const auto id = post.is_object() ? post.find("id") : post.end();
        // Ids are compared as JSON text, so the number 7 and the string "7" differ. A post without
        // an id is neither remembered nor announced.
        if (id != post.end() && !id->is_null()) current.insert(id->dump());
    }
    std::vector<NewsAnnouncement> fresh;
    if (seen_) {
        for (const Json& post : posts) {
            const auto id = post.is_object() ? post.find("id") : post.end();
            if (id == post.end() || id->is_null() || seen_->count(id->dump()) != 0) continue;
            fresh.emplace_back(text_member(post, "title", "News"), text_member(post, "summary"));
        }
    }
    // Replaced, not merged: after ids 1, 2 and then 2, 3 only 2 and 3 are remembered, and 1 would
    // be announced again if it came back.
    seen_ = std::move(current);
    return fresh;
}

NewsList::NewsList(QWidget* parent)
    : QWidget(parent),
      layout_(new QVBoxLayout(this)),
      empty_(new QLabel(this)),
      failure_(new LoadFailureNotice(this)) {
    setStyleSheet(news_rows_style());
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    empty_->setObjectName(QStringLiteral("mutedText"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setText(QStringLiteral("No posts available"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->hide();
    layout_->addWidget(empty_);
    layout_->addWidget(failure_);
    connect(failure_, &LoadFailureNotice::retry_clicked, this, [this] {
        failure_->hide();
        emit retry_requested();
    });
    layout_->addStretch(1);
}

void NewsList::show_failure(const QString& message) {
    // isHidden reads the row's own flag; isVisible would also be false while the whole list is off
    // screen.
    for (NewsRow* row : rows_)
        if (!row->isHidden()) return;
    empty_->hide();
    failure_->show_failure(message);
}

std::vector<NewsAnnouncement> NewsList::show_reply(const Json& posts,
                                                   std::chrono::system_clock::time_point now) {
    // A reply that is not an array counts as empty: the rows are hidden and the empty text shown,
    // while seen_ keeps its ids.
    const size_t count = posts.is_array() ? posts.size() : 0;
    while (rows_.size() < count) {
        auto* row = new NewsRow(this);
        connect(row, &NewsRow::clicked, this, &NewsList::post_clicked);
        // Before the empty label and the closing stretch.
        layout_->insertWidget(static_cast<int>(rows_.size()), row);
        rows_.push_back(row);
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (i < count) {
            rows_[i]->set_data(posts[i], now);
            rows_[i]->show();
        } else {
            rows_[i]->hide();
        }
    }
    empty_->setVisible(count == 0);
    failure_->hide();
    return seen_.take_reply(posts);
}

void NewsList::refresh_dates(std::chrono::system_clock::time_point now) {
    for (NewsRow* row : rows_) {
        if (!row->isHidden()) row->show_date(now);
    }
}

}  // namespace vardant::ui
