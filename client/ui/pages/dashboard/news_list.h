#pragma once
// The list of the service's latest posts and the memory of which posts were
// already there, so that only posts new since the last fetch are announced.
// GUI thread only.
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "client/core/json.h"

class QLabel;
class QVBoxLayout;

namespace vardant::ui {

class LoadFailureNotice;
class NewsRow;

// Title ("News" without one) and summary of a post to announce.
using NewsAnnouncement = std::pair<std::string, std::string>;

// Which posts of a reply are new. The first reply announces nothing; an empty
// reply (a failed fetch looks the same) changes nothing, so the posts are not
// all announced again once the service answers.
class SeenPosts {
public:
    std::vector<NewsAnnouncement> take_reply(const Json& posts);

private:
    std::optional<std::set<std::string>> seen_;
};

class NewsList : public QWidget {
    Q_OBJECT
public:
    explicit NewsList(QWidget* parent = nullptr);

    // Shows the reply's posts in order, reusing the rows; returns what to announce.
    std::vector<NewsAnnouncement> show_reply(const Json& posts, std::chrono::system_clock::time_point now);
    // The shown rows' relative dates as of `now`, without a new reply.
    void refresh_dates(std::chrono::system_clock::time_point now);
    // A fetch that failed: the line and "Retry" in place of the empty text.
    // Posts already shown stay, since they are still the latest known.
    void show_failure(const QString& message);

    const std::vector<NewsRow*>& rows() const { return rows_; }
    QLabel* empty_label() const { return empty_; }
    LoadFailureNotice* failure_notice() const { return failure_; }

signals:
    void post_clicked(const vardant::Json& post);
    void retry_requested();

private:
    SeenPosts seen_;
    QVBoxLayout* layout_;
    std::vector<NewsRow*> rows_;
    QLabel* empty_;
    LoadFailureNotice* failure_;
};

}  // namespace vardant::ui
