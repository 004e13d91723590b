#pragma once
// The main window's start page: the latest news above, the globals and trade
// tickers below, and the in-app article view in place of the list. Its
// sub-state is null for the list and "article" for the article view.
//
// Threads: "news-fetch", "news-article", "news-items" and "news-history"
// only call the web clients (each holding its client) and post their result
// to the GUI thread, where a page that is gone or cleaned up drops it.
// cleanup() waits up to the join time for the first three; the history load
// is not waited for. GUI thread only.
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/core/thread.h"
#include "client/ui/page_base.h"
#include "client/ui/pages/dashboard/news_links.h"
#include "client/ui/pages/dashboard/trade_format.h"
#include "client/ui/relative_time_ticker.h"

class QStackedWidget;
class QTimer;

namespace vardant {
class AppConfig;
class Clock;
class Database;
}  // namespace vardant

namespace vardant::api {
class DataClient;
class VardantClient;
}  // namespace vardant::api

namespace vardant::chat {
struct TradeChatMessage;
}  // namespace vardant::chat

namespace vardant::notifications {
struct GlobalFacts;
}  // namespace vardant::notifications

namespace vardant::platform {
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::ui {

class AppSignals;
class ArticleHtml;
class ArticleView;
class GlobalsTicker;
class ImageSource;
class NewsList;
class TradeTicker;

class EmptyState;

// What the globals and trade tickers say while they hold no line.
struct TickerEmptyTexts {
    QString globals;
    QString trades;
};
TickerEmptyTexts ticker_empty_texts(bool signed_in);

struct DashboardTiming {
    std::chrono::milliseconds news_refresh{60000};
    std::chrono::milliseconds resize_debounce{100};
    std::chrono::milliseconds copied_tip{1500};
    std::chrono::milliseconds join{2000};
    // How often the shown posts' relative dates count on.
    std::chrono::milliseconds relative_dates = RELATIVE_TIME_REFRESH;
};

struct DashboardPageArgs {
    AppSignals& app_signals;
    Database* db = nullptr;  // kept for the page's callers; nothing reads it
    std::shared_ptr<api::VardantClient> vardant_client;
    std::shared_ptr<api::DataClient> data_client;
    AppConfig& config;
    platform::UrlOpener& url_opener;
    // Null: the page's own network source.
    std::shared_ptr<ImageSource> image_source;
    const Clock& clock;
    DashboardTiming timing{};
    NewsLinks links{};
};

class DashboardPage : public PageBase {
    Q_OBJECT
public:
    static constexpr int NEWS_LIMIT = 500;
    static constexpr int TICKER_HISTORY_MINUTES = 5;
    static constexpr int TICKER_HISTORY_LIMIT = 200;

    explicit DashboardPage(DashboardPageArgs args, QWidget* parent = nullptr);
    ~DashboardPage() override;

    void set_sub_state(const QVariant& sub_state) override;
    void cleanup() override;

    // Starts a news fetch unless one is running.
    void fetch_news();
    void open_post(const Json& post);

    NewsList* news_list() const { return news_; }
    // Built when a post is first opened.
    ArticleView* article_view();
    GlobalsTicker* globals_ticker() const { return globals_; }
    TradeTicker* trade_ticker() const { return trades_; }
    EmptyState* globals_empty_state() const { return globals_empty_; }
    EmptyState* trades_empty_state() const { return trades_empty_; }
    QStackedWidget* views() const { return stack_; }
    QTimer* news_timer() const { return news_timer_; }
    bool live() const { return live_; }
    const ItemLookup& item_lookup() const { return items_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_layout();
    void connect_signals();
    // `failure`: the line to show when the fetch failed rather than found no posts.
    void news_reply(const Json& posts, const std::optional<QString>& failure);
    void article_reply(uint64_t click, const Json& post, const std::optional<Json>& article);
    void show_list_view();
    void show_article_view();
    void show_empty_texts(bool signed_in);
    void add_global(const notifications::GlobalFacts& global);
    void add_server_global(const Json& record);
    void add_trade(std::string_view channel, std::string_view username, std::string_view message);
    void load_items();
    void load_history();
    void history_reply(const Json& history);

    DashboardPageArgs args_;
    std::string base_url_;
    std::shared_ptr<ImageSource> images_;
    std::unique_ptr<ArticleHtml> html_;
    QStackedWidget* stack_ = nullptr;
    NewsList* news_ = nullptr;
    ArticleView* article_ = nullptr;
    GlobalsTicker* globals_ = nullptr;
    TradeTicker* trades_ = nullptr;
    EmptyState* globals_empty_ = nullptr;
    EmptyState* trades_empty_ = nullptr;
    QTimer* news_timer_ = nullptr;
    bool live_ = false;
    bool closed_ = false;
    ItemLookup items_;
    // Counts the clicks on posts; an article answer is shown only when no
    // click came after the one that asked for it.
    uint64_t post_clicks_ = 0;
    ThreadHandle news_thread_;
    std::vector<ThreadHandle> article_threads_;
    ThreadHandle items_thread_;
    ThreadHandle history_thread_;
};

}  // namespace vardant::ui
