#pragma once
// Page 1 of the main window: the wiki. Where it is shown is a path of texts
// (the overview, a category's grid, a leaf's table, an entity's detail view,
// or ["Search"]), kept by the window as the page's sub-state. Leaf lists are
// fetched by a warm-up thread and refreshed every interval; cell caches are
// built on worker threads at the first visit of a leaf.
//
// Threads: workers hold the data client and the page's data core, never a
// widget; their results come back through the posting rule and are applied
// only while the page exists. cleanup() (and the destructor) stop the
// warm-up: its wait wakes, it starts no further fetch, and it is joined for
// at most two seconds (a fetch under way may outlive that bound harmlessly).
#include <QStringList>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "client/core/thread.h"
#include "client/ui/page_base.h"
#include "client/ui/pages/wiki/wiki_timing.h"
#include "client/ui/widgets/fancy_cache.h"

class QHBoxLayout;
class QPushButton;
class QScrollArea;

namespace vardant {
class AppConfig;
}

namespace vardant::api {
class DataClient;
class HttpClient;
class VardantClient;
}  // namespace vardant::api

namespace vardant::platform {
class UrlOpener;
}

namespace vardant::ui {

class AppSignals;
class SearchResultsView;
class WikiDataCore;
class WikiDetailView;
class WikiTableView;

struct WikiPageArgs {
    AppSignals* app_signals = nullptr;  // kept for later use
    std::shared_ptr<api::DataClient> data_client;
    AppConfig* config = nullptr;  // may be null
    std::filesystem::path config_path;
    std::shared_ptr<api::VardantClient> vardant_client;
    platform::UrlOpener* url_opener = nullptr;
    WikiTiming timing;
};

class WikiPage : public PageBase, public WikiNavigation {
    Q_OBJECT
public:
    explicit WikiPage(WikiPageArgs args, QWidget* parent = nullptr);
    ~WikiPage() override;

    void navigate_to(const QStringList& path) override;
    void show_search_results(const QString& query, const Json& results) override;
    void set_sub_state(const QVariant& sub_state) override;
    int get_scroll_position() const override;
    void set_scroll_position(int offset) override;
    void cleanup() override;

    const QStringList& path() const { return path_; }
    QWidget* current_content() const;
    QWidget* breadcrumb_bar() const { return breadcrumbs_; }
    QPushButton* copy_link_button() const { return copy_link_; }
    SearchResultsView* search_results_view() const { return search_view_; }
    WikiTableView* leaf_table(const QString& title) const;
    WikiTableView* alt_table(const QString& title) const;
    // The detail view shown, when the content is one.
    WikiDetailView* detail_view() const { return detail_; }
    // Chooses view A or B of a two-view leaf, as its toggle buttons do.
    void choose_toggle(const QString& title, bool alternate);
    int warmup_passes() const;
    // The thread that built the leaf's stored cell cache ("" for none).
    std::string cache_thread(const QString& title) const;
    // The breadcrumbs as read: "Wiki › Items › Tools › Refiners".
    QString breadcrumb_text() const;

signals:
    void data_loaded(const QString& title);
    void alt_data_loaded(const QString& title);
    void detail_items_ready(const QString& category, const QString& name);

private:
    struct AltState;

    void show_path();
    void rebuild_breadcrumbs();
    // Shows `widget` in the page's scroll area; the one shown before is kept
    // hidden (the search view, a leaf's table) or deleted.
    void set_content(QWidget* widget);
    // A new, empty widget where set_content shows it. What the page shows is
    // made there: a filled widget moved under another is restyled whole, once
    // for every level it moves.
    QWidget* content_parent() const;
    void show_overview();
    void show_subcategories(const QString& parent);
    void show_placeholder(const QString& text);
    void show_leaf(const QString& title);
    void build_leaf_table(const QString& title, const FancyItems& items, std::optional<FancyCache> cache);
    void on_data_loaded(const QString& title, const FancyItems& items, const FancyCache& cache);
    // The leaf's list could not be had and nothing was at hand: `message` and a retry.
    void on_data_failed(const QString& title, const QString& message);
    void load_alternate(const QString& title);
    void on_alt_data_loaded(const QString& title, const FancyItems& items, const FancyCache& cache);
    void show_entity_detail(const QString& category, const QString& name, bool may_fetch);
    void open_row(const Json& record, const QString& parent_key);
    void open_entity_link(const Json& entity);
    void open_create_page(const QString& title);
    void select_search_result(const Json& result);
    void on_columns_changed(const std::string& page_type, const std::vector<std::string>& keys);
    void start_preference_download();
    void merge_account_preferences(const Json& preferences);
    void start_warmup();
    std::string base_url() const;

    WikiPageArgs args_;
    std::shared_ptr<WikiDataCore> core_;
    std::shared_ptr<api::HttpClient> pictures_;
    QStringList path_;
    QWidget* breadcrumbs_ = nullptr;
    QHBoxLayout* breadcrumb_layout_ = nullptr;
    QPushButton* copy_link_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    SearchResultsView* search_view_ = nullptr;
    WikiDetailView* detail_ = nullptr;
    std::map<QString, QWidget*> cached_leaf_views_;
    std::map<QString, WikiTableView*> table_refs_;
    std::map<QString, WikiTableView*> alt_table_refs_;
    std::map<QString, std::shared_ptr<AltState>> alt_;
    ThreadHandle warmup_;
    bool cleaned_up_ = false;
};

}  // namespace vardant::ui
