/*
 * Builds the start page and feeds it from two sides: app signals bring live globals and trade
 * lines, and worker threads fetch news, articles, item types and recent history. Each worker
 * captures its client and plain values rather than the page, and its result is handled by a reply
 * step that ignores it once cleanup() has set closed_. A click on a post leads to the system
 * browser, the summary or a fetched article, and a click counter drops answers that a later click
 * has overtaken. The list and the article view share one stack, with the list at index 0.
 */
#include "client/ui/pages/dashboard/dashboard_page.h"

#include <algorithm>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "client/api/call_failure.h"
#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/notifications/notification_texts.h"
#include "client/ui/app_signals.h"
#include "client/ui/gui_post.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/dashboard/article_html.h"
#include "client/ui/pages/dashboard/article_view.h"
#include "client/ui/pages/dashboard/globals_ticker.h"
#include "client/ui/pages/dashboard/image_source.h"
#include "client/ui/pages/dashboard/news_list.h"
#include "client/ui/pages/dashboard/trade_ticker.h"
#include "client/ui/widgets/empty_state.h"
#include "client/ui/worker_fetch.h"

namespace vardant::ui {

namespace {

// Sent out by show_article_view and compared in set_sub_state, so both must use the same text for
// a stored state to lead back to the article.
constexpr char kArticleState[] = "article";

// A post's id as text; empty when it has none or it is 0.
std::string post_id(const Json& post) {
    const std::string id = text_member(post, "id");
    return id == "0" ? std::string() : id;
}

// The entries of `list` in the reply, oldest "timestamp" text first.
std::vector<Json> sorted_entries(const Json& reply, const char* list) {
    // A reply that is no object, or has no such array, gives an empty result, so callers can loop
    // over it without checks.
    std::vector<Json> entries;
    if (!reply.is_object()) return entries;
    const auto it = reply.find(list);
    if (it == reply.end() || !it->is_array()) return entries;
    for (const Json& entry : *it) {
        if (entry.is_object()) entries.push_back(entry);
    }
    // The timestamps are compared as text, which gives time order as long as they share one
    // format: "09:59:00" sorts before "10:00:00". Entries with equal text keep the reply's order,
    // and an entry with empty text sorts first.
    std::stable_sort(entries.begin(), entries.end(), [](const Json& a, const Json& b) {
        return text_member(a, "timestamp") < text_member(b, "timestamp");
    });
    return entries;
}

}  // namespace

TickerEmptyTexts ticker_empty_texts(bool signed_in) {
    // Signed out, only the user's own chat log and the few minutes of
    // history loaded at start-up reach the tickers.
    if (!signed_in) {
        return {QStringLiteral("Sign in to see the globals of every player as they happen. "
                               "Globals in your own chat log show here too."),
                QStringLiteral("Sign in to see trade chat from every player as it happens. "
                               "Trade chat in your own chat log shows here too.")};
    }
    return {QStringLiteral("No globals in the last few minutes. New globals show here as they happen."),
            QStringLiteral("No trade chat in the last few minutes. New lines show here as they come in.")};
}

namespace {

// Adding `content` to the layout makes the box its parent, whatever parent it was created with.
QGroupBox* group(const QString& title, QWidget* content, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(content);
    return box;
}

}  // namespace

// The initialisers read args_ after `args` was moved into it, so args_ must stay the first of
// these members. The layout is built before the signals are connected and the loads started, since
// their handlers use the widgets without null checks.
DashboardPage::DashboardPage(DashboardPageArgs args, QWidget* parent)
    : PageBase(parent),
      args_(std::move(args)),
      base_url_(site_base_url(args_.config)),
      images_(args_.image_source ? args_.image_source : std::make_shared<NetworkImageSource>()),
      html_(std::make_unique<ArticleHtml>(args_.links)) {
    build_layout();
    connect_signals();
    news_timer_ = new QTimer(this);
    news_timer_->setInterval(static_cast<int>(args_.timing.news_refresh.count()));
    connect(news_timer_, &QTimer::timeout, this, &DashboardPage::fetch_news);
    news_timer_->start();
    // The timer first fires after a whole interval, 60 seconds by default, so the first load is
    // started by hand.
    fetch_news();
    load_items();
    load_history();
}

// The views refer to the picture source and the rewrite rules, which go with
// the page's members, before QWidget deletes the children: the views go first.
// Threads still running keep their client and post to a page that is gone.
DashboardPage::~DashboardPage() { delete stack_; }

// The list view must be the first widget added to the stack, because show_list_view and
// set_sub_state select it by index 0. News and tickers share the height 3 to 2, and the two
// tickers split the width evenly.
void DashboardPage::build_layout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    outer->addWidget(stack_);

    auto* list_view = new QWidget(stack_);
    auto* list_layout = new QVBoxLayout(list_view);
    auto* news_box = new QGroupBox(QStringLiteral("Latest News"), list_view);
    auto* news_layout = new QVBoxLayout(news_box);
    news_layout->setContentsMargins(4, 12, 4, 4);
    auto* scroll = new QScrollArea(news_box);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    news_ = new NewsList(scroll);
    scroll->setWidget(news_);
    news_layout->addWidget(scroll);
    list_layout->addWidget(news_box, 3);
    connect(news_, &NewsList::post_clicked, this, &DashboardPage::open_post);
    new RelativeTimeTicker(news_, args_.timing.relative_dates,
                           [this] { news_->refresh_dates(args_.clock.utc_now()); });
    connect(news_, &NewsList::retry_requested, this, &DashboardPage::fetch_news);

    auto* tickers = new QHBoxLayout();
    tickers->setSpacing(4);
    globals_ = new GlobalsTicker(list_view, args_.timing.resize_debounce);
    trades_ = new TradeTicker(args_.url_opener, static_cast<int>(args_.timing.copied_tip.count()), list_view,
                              args_.timing.resize_debounce);
    tickers->addWidget(group(QStringLiteral("Globals"), globals_, list_view), 1);
    tickers->addWidget(group(QStringLiteral("Trade"), trades_, list_view), 1);
    globals_empty_ = EmptyState::attach(globals_, {});
    trades_empty_ = EmptyState::attach(trades_, {});
    // The sign-in state is read once here, as auth_state_changed only tells of later changes. Both
    // empty states must be attached by now, because show_empty_texts uses their pointers directly.
    show_empty_texts(args_.vardant_client && args_.vardant_client->is_authenticated());
    list_layout->addLayout(tickers, 2);
    stack_->addWidget(list_view);
}

// Builds the view on first use and returns the same one after that. It receives references to
// *html_ and *images_, so neither may be replaced while the view exists.
ArticleView* DashboardPage::article_view() {
    if (!article_) {
        article_ = new ArticleView(ArticleViewArgs{base_url_, *html_, *images_, args_.url_opener}, stack_);
        stack_->addWidget(article_);
        connect(article_, &ArticleView::back_clicked, this, &DashboardPage::show_list_view);
    }
    return article_;
}

// The page is the context of each connection, so Qt cuts them when the page is destroyed.
void DashboardPage::connect_signals() {
    AppSignals& signals_ = args_.app_signals;
    connect(&signals_, &AppSignals::catchup_complete, this, [this] { live_ = true; });
    connect(&signals_, &AppSignals::auth_state_changed, this,
            [this](const AuthState& state) { show_empty_texts(state.authenticated); });
    connect(&signals_, &AppSignals::global_event, this,
            [this](const chat::GlobalEvent& event) { add_global(notifications::GlobalFacts::of(event)); });
    connect(&signals_, &AppSignals::ingested_global, this, &DashboardPage::add_server_global);
    // Trade lines are dropped until catchup_complete has set live_; globals have no such gate.
    connect(&signals_, &AppSignals::trade_chat, this, [this](const chat::TradeChatMessage& message) {
        if (live_) add_trade(message.channel, message.username, message.message);
    });
}

// The timer, showEvent and the list's retry all come through here, and the running thread is
// checked so that their fetches do not pile up. closed_ keeps a late timer tick or show event from
// starting a thread after cleanup().
void DashboardPage::fetch_news() {
    if (closed_ || !args_.vardant_client || (news_thread_.valid() && news_thread_.alive())) return;
    // The worker captures the shared client, not `this`, so it can finish after the page is gone;
    // the QPointer lets the reply find out whether the page still exists.
    news_thread_ = fetch_then_post(
        "news-fetch", QPointer<DashboardPage>(this),
        [client = args_.vardant_client] {
            Json posts =
                object_elements(client->get_news(NEWS_LIMIT), "news posts", log::get_logger("Dashboard"));
            std::optional<QString> failure;
            if (const auto failed = client->last_failure())
                failure = QString::fromStdString(api::failure_message("Failed to load posts", *failed));
            return std::pair{std::move(posts), failure};
        },
        [](DashboardPage& target, const std::pair<Json, std::optional<QString>>& reply) {
            target.news_reply(reply.first, reply.second);
        });
}

void DashboardPage::news_reply(const Json& posts, const std::optional<QString>& failure) {
    if (closed_) return;
    if (failure) {
        news_->show_failure(*failure);
        return;
    }
    // show_reply returns title and summary pairs, and each pair is announced with one signal. A
    // failed fetch has returned above, so it announces nothing.
    for (const auto& [title, summary] : news_->show_reply(posts, args_.clock.utc_now())) {
        emit args_.app_signals.new_news_post(QString::fromStdString(title), QString::fromStdString(summary));
    }
}

// Chooses between three outcomes: a post without an id opens its address in the system browser,
// one without content or a client shows its summary at once, and any other starts an article fetch
// whose answer goes to article_reply.
void DashboardPage::open_post(const Json& post) {
    // Counted before any return, so a click that needs no fetch also cancels the answer of an
    // earlier one.
    const uint64_t click = ++post_clicks_;
    // Whatever this click shows, an earlier click's wait is over.
    unsetCursor();
    const std::string id = post_id(post);
    if (id.empty()) {
        std::string url = text_member(post, "url");
        // A path such as "/news/7" is completed with the site's address; a post with neither id
        // nor address does nothing.
        if (!url.empty() && url.front() == '/') url = base_url_ + url;
        if (!url.empty()) open_web_link(args_.url_opener, url);
        return;
    }
    if (!flag_member(post, "has_content") || !args_.vardant_client) {
        article_view()->show_summary_only(post);
        show_article_view();
        return;
    }
    setCursor(Qt::WaitCursor);
    // Handles of finished fetches are removed here, so the vector does not grow with each article
    // opened. Those still running stay, for cleanup() to wait on.
    std::erase_if(article_threads_, [](const ThreadHandle& thread) { return !thread.alive(); });
    article_threads_.push_back(fetch_then_post(
        "news-article", QPointer<DashboardPage>(this),
        [client = args_.vardant_client, id] { return client->get_news_article(api::ValueText(id)); },
        [post, click](DashboardPage& target, const std::optional<Json>& article) {
            target.article_reply(click, post, article);
        }));
}

void DashboardPage::article_reply(uint64_t click, const Json& post, const std::optional<Json>& article) {
    // A later click, of any post, replaced what this answer was for.
    if (closed_ || click != post_clicks_) return;
    unsetCursor();
    // A failed fetch or a reply that is no object falls back to the summary, so the click still
    // opens something.
    if (article && article->is_object()) {
        article_view()->show_article(*article, post);
    } else {
        article_view()->show_summary_only(post);
    }
    show_article_view();
}

void DashboardPage::show_list_view() {
    stack_->setCurrentIndex(0);
    emit navigation_changed(QVariant());
}

void DashboardPage::show_article_view() {
    stack_->setCurrentWidget(article_view());
    emit navigation_changed(QVariant(QString::fromLatin1(kArticleState)));
}

// Switches the stack without emitting navigation_changed, so applying a state from outside is not
// reported back as a new navigation.
void DashboardPage::set_sub_state(const QVariant& sub_state) {
    if (sub_state.toString() == QLatin1String(kArticleState)) {
        stack_->setCurrentWidget(article_view());
    } else {
        stack_->setCurrentIndex(0);
    }
}

// closed_ is set first, so that replies arriving from now on are ignored and no new news fetch
// starts.
void DashboardPage::cleanup() {
    closed_ = true;
    news_timer_->stop();
    // One deadline covers all the joins together, not each of them. With the default 2000 ms, a
    // news thread that takes 1500 ms leaves 500 ms for the rest.
    const auto deadline = std::chrono::steady_clock::now() + args_.timing.join;
    const auto remaining = [deadline] {
        // Past the deadline the difference is negative; max() turns it into 0, so the remaining
        // threads are given no further time.
        return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          deadline - std::chrono::steady_clock::now()));
    };
    if (news_thread_.valid()) news_thread_.join_for(remaining());
    for (auto& thread : article_threads_) thread.join_for(remaining());
    if (items_thread_.valid()) items_thread_.join_for(remaining());
}

// News is refreshed whenever the page comes into view, without waiting for the timer.
void DashboardPage::showEvent(QShowEvent* event) {
    PageBase::showEvent(event);
    fetch_news();
}

void DashboardPage::show_empty_texts(bool signed_in) {
    const TickerEmptyTexts texts = ticker_empty_texts(signed_in);
    globals_empty_->setText(texts.globals);
    trades_empty_->setText(texts.trades);
}

void DashboardPage::add_global(const notifications::GlobalFacts& global) { globals_->add_global(global); }

// Takes both live server globals and history entries. Records whose "type" chat::global_type_from
// does not know are left out.
void DashboardPage::add_server_global(const Json& record) {
    if (!record.is_object() || !chat::global_type_from(text_member(record, "type"))) return;
    add_global(notifications::received_global_facts(record));
}

// items_ is empty until load_items has answered, so lines that come earlier are added without item
// types.
void DashboardPage::add_trade(std::string_view channel, std::string_view username, std::string_view message) {
    trades_->add_line(channel, username, message, base_url_, items_);
}

void DashboardPage::load_items() {
    if (!args_.data_client || (items_thread_.valid() && items_thread_.alive())) return;
    items_thread_ = fetch_then_post(
        "news-items", QPointer<DashboardPage>(this),
        [client = args_.data_client] {
            // The lookup is built on the worker and handed over whole, so items_ itself is only
            // touched on the GUI thread. Without a usable item list the result is empty.
            ItemLookup lookup;
            const api::SharedJson items = client->get_items();
            if (items && items->is_array()) {
                for (const Json& item : *items) {
                    if (!item.is_object() || !item.contains("Name") || !item.contains("Type")) continue;
                    lookup.emplace(text_member(item, "Name"), text_member(item, "Type"));
                }
            }
            return lookup;
        },
        [](DashboardPage& target, const ItemLookup& lookup) {
            if (!target.closed_) target.items_ = lookup;
        });
}

void DashboardPage::load_history() {
    if (!args_.vardant_client) return;
    // The start of the window is fixed before the thread starts: with the clock at 12:10 it asks
    // for entries since 12:05.
    const std::string since =
        format_utc_isoformat(args_.clock.utc_now() - std::chrono::minutes(TICKER_HISTORY_MINUTES));
    history_thread_ = fetch_then_post(
        "news-history", QPointer<DashboardPage>(this),
        [client = args_.vardant_client, since] {
            // Both lists exist from the start, so a call that fails or is skipped leaves an empty
            // array and does not hold back the other one.
            Json history{{"globals", Json::array()}, {"trades", Json::array()}};
            const auto take = [&history](const std::optional<Json>& reply, const char* list) {
                const Json* entries = reply ? find_member(*reply, list) : nullptr;
                if (!entries) return;
                Json records = object_elements(*entries, list, log::get_logger("Dashboard"));
                // The ticker shows no more than it asked for, however long the answer.
                if (records.size() > static_cast<size_t>(TICKER_HISTORY_LIMIT))
                    records.erase(records.begin() + TICKER_HISTORY_LIMIT, records.end());
                if (!records.empty()) history[list] = std::move(records);
            };
            take(client->get_globals(since, TICKER_HISTORY_LIMIT), "globals");
            // Trades are asked for only when signed in; globals are requested either way.
            if (client->is_authenticated())
                take(client->get_ingested_trades(since, TICKER_HISTORY_LIMIT), "trades");
            return history;
        },
        [](DashboardPage& target, const Json& history) { target.history_reply(history); });
}

// Entries go in oldest first, through the same methods as live ones. Trades from here pass even
// while live_ is false, as that check sits in the signal handler and not in add_trade.
void DashboardPage::history_reply(const Json& history) {
    if (closed_) return;
    for (const Json& global : sorted_entries(history, "globals")) add_server_global(global);
    for (const Json& trade : sorted_entries(history, "trades")) {
        add_trade(text_member(trade, "channel", "Trade"), text_member(trade, "username"),
                  text_member(trade, "message"));
    }
}

}  // namespace vardant::ui
