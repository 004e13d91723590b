/*
 * Drives the wiki page: a path of titles picks what the scroll area shows, from the category
 * overview through leaf tables to one entity's detail view. Lists come from worker threads, which
 * put lists and caches into the shared WikiDataCore and post results back to the GUI thread. There
 * the results fill a table or reopen the detail that waited for them, provided the user is still
 * on that path. Leaf tables are kept once built, other content is thrown away on navigation. A
 * warm-up thread keeps the lists fresh until cleanup() stops it.
 */
#include "client/ui/pages/wiki/wiki_page.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "client/api/call_failure.h"
#include "client/api/data_client.h"
#include "client/api/http_client.h"
#include "client/api/url_encoding.h"
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/release_elsewhere.h"
#include "client/data/wiki_columns.h"
#include "client/data/wiki_links.h"
#include "client/platform/process.h"
#include "client/ui/entity_types.h"
#include "client/ui/gui_post.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/wiki/detail_dispatch.h"
#include "client/ui/pages/wiki/wiki_cards.h"
#include "client/ui/pages/wiki/wiki_data_core.h"
#include "client/ui/pages/wiki/wiki_search_results.h"
#include "client/ui/pages/wiki/wiki_table_view.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"
#include "client/ui/widgets/load_failure_notice.h"
#include "client/ui/worker_fetch.h"

namespace vardant::ui {

namespace {

constexpr char kComingSoon[] = "Coming soon — this section is under development.";
// The page type is appended to form the account key, as in "wiki.nav-columns-missionchains"; the
// download strips the same prefix again.
constexpr char kPrefPrefix[] = "wiki.nav-columns-";
// How long cleanup() may block the calling thread while it waits for the warm-up to end.
constexpr auto kJoinBound = std::chrono::milliseconds(2000);

QString toggle_style(bool active) {
    if (active) {
        return QStringLiteral(
                   "QPushButton { background: %1; color: white; border: 1px solid %1; border-radius: 4px; "
                   "padding: 6px 8px; font-size: 12px; }")
            .arg(theme::ACCENT);
    }
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 4px; "
               "padding: 6px 8px; font-size: 12px; } QPushButton:hover { background: %4; }")
        .arg(theme::SECONDARY, theme::TEXT, theme::BORDER, theme::HOVER);
}

QLabel* section_heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(
        QStringLiteral("font-size: 16px; font-weight: bold; margin-top: 12px; margin-bottom: 4px;"));
    return label;
}

}  // namespace

// One per leaf with a two-way toggle, held in alt_ under the leaf's title. It can exist before the
// table does, when a detail lookup needs the alternate list first; the buttons are then still
// null.
struct WikiPage::AltState {
    api::SharedJson items;  // null until the alternate records arrived
    bool alternate_shown = false;
    QPushButton* button_a = nullptr;
    QPushButton* button_b = nullptr;
    QString pending_name;  // an entity looked up once the records arrive
};

// The core is shared so that a worker still running after the page is gone has something valid to
// write to. The breadcrumb bar, scroll area and search view must exist before show_path(), which
// uses them.
WikiPage::WikiPage(WikiPageArgs args, QWidget* parent)
    : PageBase(parent),
      args_(std::move(args)),
      core_(std::make_shared<WikiDataCore>()),
      pictures_(std::make_shared<api::HttpClient>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    breadcrumbs_ = new QWidget(this);
    breadcrumbs_->setObjectName(QStringLiteral("wikiBreadcrumbs"));
    breadcrumbs_->setAttribute(Qt::WA_StyledBackground);
    breadcrumbs_->setFixedHeight(32);
    breadcrumbs_->setStyleSheet(
        QStringLiteral("#wikiBreadcrumbs { background: %1; border-bottom: 1px solid %2; }")
            .arg(theme::MAIN_DARK, theme::BORDER));
    breadcrumb_layout_ = new QHBoxLayout(breadcrumbs_);
    breadcrumb_layout_->setContentsMargins(16, 0, 16, 0);
    breadcrumb_layout_->setSpacing(6);
    breadcrumbs_->hide();
    layout->addWidget(breadcrumbs_);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    layout->addWidget(scroll_, 1);

    search_view_ = new SearchResultsView(this);
    // The search view lives as long as the page: set_content() parks it here again instead of
    // deleting it.
    search_view_->hide();
    connect(search_view_, &SearchResultsView::result_selected, this, &WikiPage::select_search_result);

    show_path();
    start_preference_download();
    start_warmup();
}

WikiPage::~WikiPage() { cleanup(); }

// May be called ahead of the destructor, which calls it too; the flag makes the second call do
// nothing.
void WikiPage::cleanup() {
    if (cleaned_up_) return;
    cleaned_up_ = true;
    // Comes before the join: it wakes a warm-up that sleeps between passes, so the wait is long
    // only if a fetch is in progress.
    core_->request_stop();
    if (warmup_.valid() && !warmup_.join_for(kJoinBound)) {
        log::get_logger("Wiki").warning("The wiki warm-up is still in a fetch; it ends after it");
    }
}

// ---- path and content ------------------------------------------------------

void WikiPage::navigate_to(const QStringList& path) {
    // Choosing the current path again neither rebuilds the view nor emits a signal.
    if (path == path_) return;
    path_ = path;
    show_path();
    emit navigation_changed(QVariant(path_));
}

// Restores a saved path. Unlike navigate_to() it emits no navigation_changed and rebuilds even
// when the path is the same; a null state leaves the page as it is.
void WikiPage::set_sub_state(const QVariant& sub_state) {
    if (sub_state.isNull()) return;
    path_ = sub_state.toStringList();
    show_path();
}

int WikiPage::get_scroll_position() const { return scroll_->verticalScrollBar()->value(); }
void WikiPage::set_scroll_position(int offset) { scroll_->verticalScrollBar()->setValue(offset); }

QWidget* WikiPage::current_content() const { return scroll_->widget(); }

// Null until the leaf's table has been built, which callers use to tell whether there is one to
// update.
WikiTableView* WikiPage::leaf_table(const QString& title) const {
    const auto it = table_refs_.find(title);
    return it == table_refs_.end() ? nullptr : it->second;
}

WikiTableView* WikiPage::alt_table(const QString& title) const {
    const auto it = alt_table_refs_.find(title);
    return it == alt_table_refs_.end() ? nullptr : it->second;
}

void WikiPage::show_path() {
    rebuild_breadcrumbs();
    // A copy, because its elements are passed on by reference and must stay valid whatever happens
    // to path_ meanwhile.
    const QStringList path = path_;
    if (path.isEmpty()) return show_overview();
    if (path == QStringList{QStringLiteral("Search")}) return set_content(search_view_);
    if (path.size() == 1) {
        // A single title is a category with a grid of subcategories or, failing that, a leaf in
        // its own right.
        const auto* category = data::find_category(to_utf8(path[0]));
        if (category && !category->subcategories.empty()) return show_subcategories(path[0]);
        return show_leaf(path[0]);
    }
    if (path.size() == 2) {
        // Two titles are ambiguous: category and subcategory, or leaf and entity. A matching
        // subcategory wins; otherwise the second title is taken as the name of an entity in the
        // leaf named first.
        const auto* category = data::find_category(to_utf8(path[0]));
        if (category) {
            for (const auto& sub : category->subcategories) {
                if (qs(sub.title) == path[1]) return show_leaf(path[1]);
            }
        }
        return show_entity_detail(path[0], path[1], true);
    }
    // With category, subcategory and entity, the middle title names the leaf whose list holds the
    // record.
    if (path.size() == 3) return show_entity_detail(path[1], path[2], true);
    return show_leaf(path.back());
}

void WikiPage::set_content(QWidget* widget) {
    detail_ = nullptr;  // a detail view lives only while its container is shown
    // Takes the old widget out without deleting it. Calling setWidget() straight away would
    // destroy it, including a cached table.
    QWidget* old = scroll_->takeWidget();
    if (old && old != widget) {
        // The search view and the cached leaf containers are reparented to the page for later use.
        // Anything else goes through deleteLater(), since this call may come from a signal of a
        // widget inside it.
        bool kept = old == search_view_;
        for (const auto& [title, view] : cached_leaf_views_) kept = kept || view == old;
        if (kept) {
            old->hide();
            old->setParent(this);
        } else {
            old->hide();
            old->deleteLater();
        }
    }
    scroll_->setWidget(widget);
    // A kept view was hidden when it was put away, so it has to be shown explicitly.
    widget->show();
}

QWidget* WikiPage::content_parent() const { return scroll_->viewport(); }

void WikiPage::show_placeholder(const QString& text) {
    set_content(make_placeholder_panel(text, content_parent()));
}

void WikiPage::show_overview() {
    auto* overview = new QWidget(content_parent());
    auto* layout = new QVBoxLayout(overview);
    layout->setContentsMargins(16, 16, 16, 16);
    // Both grids share this callback; a card's title becomes a path of one element.
    auto open = [this](const QString& title) { navigate_to({title}); };
    layout->addWidget(section_heading(QStringLiteral("Items Database"), overview));
    layout->addWidget(make_card_grid(category_cards(data::ITEMS_CATEGORIES), open));
    layout->addSpacing(12);
    layout->addWidget(section_heading(QStringLiteral("Information"), overview));
    layout->addWidget(make_card_grid(category_cards(data::INFO_CATEGORIES), open));
    layout->addStretch(1);
    set_content(overview);
}

void WikiPage::show_subcategories(const QString& parent) {
    // The title must be that of a known category; show_path() comes here only after finding it
    // with subcategories.
    const auto* category = data::find_category(to_utf8(parent));
    auto* grid_page = new QWidget(content_parent());
    auto* layout = new QVBoxLayout(grid_page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(
        make_card_grid(subcategory_cards(category->subcategories), [this, parent](const QString& title) {
            navigate_to({parent, title});
        }));
    layout->addStretch(1);
    set_content(grid_page);
}

// ---- breadcrumbs -----------------------------------------------------------

void WikiPage::rebuild_breadcrumbs() {
    // takeAt() gives up the layout item but not its widget, so both need disposal. The widgets are
    // deleted later because a press on one of these links leads straight into this rebuild.
    while (QLayoutItem* item = breadcrumb_layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The button was among the widgets just scheduled for deletion, and some paths below get no
    // new one.
    copy_link_ = nullptr;
    breadcrumbs_->setVisible(!path_.isEmpty());
    if (path_.isEmpty()) return;
    auto add_link = [this](const QString& text, const QStringList& target) {
        auto* link = new ClickableLabel(breadcrumbs_);
        show_plain(link, text);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::ACCENT));
        connect(link, &ClickableLabel::pressed, this, [this, target] { navigate_to(target); });
        breadcrumb_layout_->addWidget(link);
        auto* separator = new QLabel(QStringLiteral("›"), breadcrumbs_);
        separator->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::TEXT_MUTED));
        breadcrumb_layout_->addWidget(separator);
    };
    add_link(QStringLiteral("Wiki"), {});
    const std::string_view section = data::section_for_category(to_utf8(path_[0]));
    // The section has no page of its own: its link carries an empty path and opens the overview,
    // like "Wiki".
    if (!section.empty()) add_link(qs(section), {});
    // Leaves out the last element, which follows as plain bold text. For the path A, B, C the
    // links are A to {A} and B to {A, B}.
    for (int i = 0; i + 1 < path_.size(); ++i) add_link(path_[i], path_.mid(0, i + 1));
    auto* last = new QLabel(breadcrumbs_);
    show_plain(last, path_.back());
    last->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: bold;").arg(theme::TEXT));
    breadcrumb_layout_->addWidget(last);
    breadcrumb_layout_->addStretch(1);

    std::vector<std::string> parts;
    for (const auto& element : path_) parts.push_back(to_utf8(element));
    const auto link = data::get_short_url(parts);
    // A path without a short link simply ends here, without a copy button.
    if (!link) return;
    copy_link_ = new QPushButton(QStringLiteral("Copy Link"), breadcrumbs_);
    copy_link_->setFixedHeight(22);
    copy_link_->setCursor(Qt::PointingHandCursor);
    copy_link_->setToolTip(plain_tooltip(QString::fromStdString(*link)));
    copy_link_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; "
                       "border-radius: 4px; font-size: 11px; padding: 0 8px; }"
                       "QPushButton:hover { background: %3; }")
            .arg(theme::ACCENT, theme::BORDER, theme::HOVER));
    const QString text = QString::fromStdString(*link);
    const auto restore = args_.timing.copy_link_restore;
    // The guarded pointer matters for the timer: navigation may delete this button before the
    // label is due to change back.
    connect(copy_link_, &QPushButton::clicked, this,
            [button = QPointer<QPushButton>(copy_link_), text, restore] {
                if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
                button->setText(QStringLiteral("Copied!"));
                QTimer::singleShot(restore, button, [button] {
                    if (button && button->isVisible()) button->setText(QStringLiteral("Copy Link"));
                });
            });
    breadcrumb_layout_->addWidget(copy_link_);
}

QString WikiPage::breadcrumb_text() const {
    QStringList parts;
    for (int i = 0; i < breadcrumb_layout_->count(); ++i) {
        // The cast yields null for the trailing stretch and for the copy button, so only labels
        // are joined, without their separators.
        auto* label = qobject_cast<QLabel*>(breadcrumb_layout_->itemAt(i)->widget());
        if (label && label->text() != QStringLiteral("›")) parts << label->text();
    }
    return parts.join(QStringLiteral(" › "));
}

// ---- leaves ----------------------------------------------------------------

void WikiPage::show_leaf(const QString& title) {
    // Tries the cheapest source first: a table already built, then a cache made ready by a worker,
    // and only then a thread that fetches. A title without leaf data gets the placeholder.
    if (const auto it = cached_leaf_views_.find(title); it != cached_leaf_views_.end())
        return set_content(it->second);
    const auto* leaf = data::find_leaf_data(to_utf8(title));
    if (!leaf) return show_placeholder(kComingSoon);
    if (auto ready = core_->precomputed(to_utf8(title)))
        return build_leaf_table(title, ready->items, ready->cache);

    show_placeholder(QStringLiteral("Loading %1...").arg(title));
    // The worker takes shared copies of what it needs. The page is held only by a guarded pointer
    // and touched only in the posted function, so it may close during the fetch.
    auto client = args_.data_client;
    auto core = core_;
    const std::string key = to_utf8(title);
    const std::string getter(leaf->getter);
    const std::string page_type(leaf->page_type);
    QPointer<WikiPage> self(this);
    start_thread(
        "wiki-" + page_type,
        [client, core, key, getter, page_type, self] {
            // A list that the warm-up or a detail lookup already stored is used as it is; a
            // missing or empty one is fetched.
            api::SharedJson items = core->leaf_items(key);
            if ((!items || items->empty()) && client) {
                items = client->get_by_name(getter);
                // Nothing to show and the service failed: no empty table, which would read as "no data".
                const auto failure = client->last_failure();
                if (failure && (!items || items->empty())) {
                    const QString message =
                        QString::fromStdString(api::failure_message("Failed to load " + key, *failure));
                    post_to_gui(self, [key, message](WikiPage& page) {
                        page.on_data_failed(QString::fromStdString(key), message);
                    });
                    return;
                }
            }
            // Without a client, or with a null answer and no failure, an empty array stands in, so
            // there is something to build the cache from.
            if (!items) items = std::make_shared<const Json>(Json::array());
            // Built on the worker so that the GUI thread receives finished cells along with the
            // list.
            FancyCache cache = build_column_cache(items, page_type);
            // Stored before the post, so the result is there for the next opening even if the user
            // has left this leaf by then.
            core->set_precomputed(key, PrecomputedLeaf{items, cache, current_thread_name()});
            post_to_gui(self, [key, items, cache](WikiPage& page) {
                page.on_data_loaded(QString::fromStdString(key), items, cache);
            });
        },
        true);
}

void WikiPage::on_data_loaded(const QString& title, const FancyItems& items, const FancyCache& cache) {
    // The replaced list may be large and this its last reference, so it is handed off instead of
    // being freed here. The store also has to come first, as load_alternate() below reads the new
    // list from the core.
    release_elsewhere(core_->replace_leaf_items(to_utf8(title), items));
    const auto stored = core_->precomputed(to_utf8(title));
    // Compares pointers, not contents: when the worker already stored this very list, its entry
    // stays, along with the recorded thread name.
    if (!stored || stored->items != items)
        core_->set_precomputed(to_utf8(title), PrecomputedLeaf{items, cache, {}});
    // An existing table is updated in place, even while hidden. Without one, a table is built only
    // if the leaf is still the current path; otherwise the cache waits for the next visit.
    if (WikiTableView* table = leaf_table(title)) {
        table->set_data(items, cache);
        const auto alt = alt_.find(title);
        // Reloads the alternate side only if it was loaded before, since its records may be
        // derived from the list that just changed.
        if (alt != alt_.end() && alt->second->items && alt_table(title)) load_alternate(title);
    } else if (!path_.isEmpty() && path_.back() == title) {
        build_leaf_table(title, items, cache);
    }
    emit data_loaded(title);
}

void WikiPage::on_data_failed(const QString& title, const QString& message) {
    // A late failure must not replace a page the user has since moved to, nor a table that already
    // shows data.
    if (path_.isEmpty() || path_.back() != title || cached_leaf_views_.count(title) != 0) return;
    auto* notice = new LoadFailureNotice(content_parent());
    notice->set_message(message);
    connect(notice, &LoadFailureNotice::retry_clicked, this, [this, title] {
        // Nothing was cached for the failed leaf by this attempt, so show_leaf() normally starts
        // another fetch. The path is tested again because the notice may be outlived by a
        // navigation.
        if (!path_.isEmpty() && path_.back() == title) show_leaf(title);
    });
    set_content(notice);
}

// The title must be one that find_leaf_data() knows. Builds the container once, registers it under
// the title and shows it; later visits reuse it through cached_leaf_views_.
void WikiPage::build_leaf_table(const QString& title, const FancyItems& items,
                                std::optional<FancyCache> cache) {
    const auto* leaf = data::find_leaf_data(to_utf8(title));
    AppConfig* config = args_.config;
    // Reads the config each time it is called, so a table sees column choices saved after it was
    // created. Without a config it answers an empty object.
    ColumnPrefs prefs = [config] { return config ? Json(config->wiki_column_prefs()) : Json::object(); };
    ColumnsChanged changed = [this](const std::string& page_type, const std::vector<std::string>& keys) {
        on_columns_changed(page_type, keys);
    };
    auto* container = new QWidget(content_parent());
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(0);
    auto* table = new WikiTableView(std::string(leaf->page_type), prefs, changed, container);
    connect(table, &WikiTableView::row_activated, this, [this](const Json& record) { open_row(record, {}); });
    connect(table, &WikiTableView::new_clicked, this, [this, title] { open_create_page(title); });

    if (const auto* toggle = data::find_leaf_toggle(to_utf8(title))) {
        // Replaces any state a detail lookup left under this title, so the alternate list is
        // loaded again on the first toggle.
        auto state = std::make_shared<AltState>();
        alt_[title] = state;
        auto* bar = new QHBoxLayout();
        bar->setSpacing(8);
        state->button_a = new QPushButton(qs(toggle->label_a), container);
        state->button_b = new QPushButton(qs(toggle->label_b), container);
        for (auto* button : {state->button_a, state->button_b}) {
            button->setCursor(Qt::PointingHandCursor);
            bar->addWidget(button);
        }
        bar->addStretch(1);
        layout->addLayout(bar);
        layout->addSpacing(8);
        auto* alternate = new WikiTableView(std::string(toggle->page_type_id), prefs, changed, container);
        // Starts hidden, in step with the button styles set below, which mark the first side as
        // active.
        alternate->hide();
        const QString parent_key = qs(toggle->parent_key);
        // Rows of the alternate table open the record named under parent_key when there is one,
        // where the primary table passes an empty key.
        connect(alternate, &WikiTableView::row_activated, this,
                [this, parent_key](const Json& record) { open_row(record, parent_key); });
        alt_table_refs_[title] = alternate;
        layout->addWidget(alternate, 1);
        connect(state->button_a, &QPushButton::clicked, this, [this, title] { choose_toggle(title, false); });
        connect(state->button_b, &QPushButton::clicked, this, [this, title] { choose_toggle(title, true); });
        state->button_a->setStyleSheet(toggle_style(true));
        state->button_b->setStyleSheet(toggle_style(false));
    }
    layout->addWidget(table, 1);
    table->set_data(items, std::move(cache));
    cached_leaf_views_[title] = container;
    table_refs_[title] = table;
    // From here on the warm-up builds a new cache for this leaf when its list changes and posts
    // it; for leaves without a table it only stores the list.
    core_->mark_table(to_utf8(title));
    set_content(container);
}

void WikiPage::choose_toggle(const QString& title, bool alternate) {
    const auto it = alt_.find(title);
    WikiTableView* primary = leaf_table(title);
    WikiTableView* other = alt_table(title);
    // All three exist only for a leaf with a toggle whose table has been built; otherwise there is
    // nothing to switch.
    if (it == alt_.end() || !primary || !other) return;
    AltState& state = *it->second;
    state.alternate_shown = alternate;
    state.button_a->setStyleSheet(toggle_style(!alternate));
    state.button_b->setStyleSheet(toggle_style(alternate));
    primary->setVisible(!alternate);
    other->setVisible(alternate);
    // The alternate list is loaded when first shown; later switches only change visibility.
    if (alternate && !state.items) load_alternate(title);
}

void WikiPage::load_alternate(const QString& title) {
    const auto* toggle = data::find_leaf_toggle(to_utf8(title));
    if (!toggle) return;
    auto client = args_.data_client;
    // Taken on the calling thread as a shared pointer, so the worker derives from one fixed list
    // even if the core gets a newer one meanwhile.
    const api::SharedJson primary = core_->leaf_items(to_utf8(title));
    const data::DeriveRecords derive = toggle->derive_fn;
    const std::string method(toggle->method_name);
    const std::string page_type(toggle->page_type_id);
    const QString key = title;
    fetch_then_post(
        "wiki-alt-" + page_type, QPointer<WikiPage>(this),
        [client, primary, derive, method, page_type] {
            api::SharedJson items;
            // A derive function takes precedence and needs no request; only without one is the
            // named method fetched. If neither applies, the result is an empty array.
            if (derive) {
                items = std::make_shared<const Json>(derive(primary ? *primary : Json::array()));
            } else if (client && !method.empty()) {
                items = client->get_by_name(method);
            }
            if (!items) items = std::make_shared<const Json>(Json::array());
            FancyCache cache = build_column_cache(items, page_type);
            return std::pair{items, std::move(cache)};
        },
        [key](WikiPage& page, const std::pair<FancyItems, FancyCache>& loaded) {
            page.on_alt_data_loaded(key, loaded.first, loaded.second);
        });
}

void WikiPage::on_alt_data_loaded(const QString& title, const FancyItems& items, const FancyCache& cache) {
    auto it = alt_.find(title);
    // Creates the state when none exists, so the list is kept for detail lookups even without a
    // table.
    if (it == alt_.end()) it = alt_.emplace(title, std::make_shared<AltState>()).first;
    it->second->items = items;
    if (WikiTableView* table = alt_table(title)) table->set_data(items, cache);
    emit alt_data_loaded(title);
    // Takes the name and clears it in one step, so a later reload of this list does not open the
    // same detail again.
    const QString pending = std::exchange(it->second->pending_name, QString());
    // The waiting detail opens only if the user is still on it. The element before the name is the
    // leaf, for paths of two titles as well as three.
    if (!pending.isEmpty() && path_.size() >= 2 && path_.back() == pending) {
        show_entity_detail(path_[path_.size() - 2], pending, false);
    }
}

void WikiPage::open_row(const Json& record, const QString& parent_key) {
    QString name;
    if (!parent_key.isEmpty()) {
        // For alternate rows the key leads to the name of the record to open. If it is missing or
        // not text, the row's own name is used, and a row without a name does nothing.
        const Json& parent = data::deep_get(record, to_utf8(parent_key));
        if (parent.is_string()) name = QString::fromStdString(parent.get<std::string>());
    }
    if (name.isEmpty()) name = QString::fromStdString(data::get_item_name(record));
    if (name.isEmpty()) return;
    const QStringList target = path_ + QStringList{name};
    // Deferred to the event loop because navigation swaps the content out, which should not happen
    // while the table is still delivering its signal.
    QTimer::singleShot(0, this, [this, target] { navigate_to(target); });
}

void WikiPage::open_create_page(const QString& title) {
    const std::string_view web_path = data::category_url_prefix(to_utf8(title));
    // A category without a web path, or a page without config or opener, makes the button do
    // nothing.
    if (web_path.empty() || !args_.config || !args_.url_opener) return;
    open_web_link(*args_.url_opener, base_url() + std::string(web_path) + "?mode=create");
}

// ---- entity detail -----------------------------------------------------------

void WikiPage::show_entity_detail(const QString& category, const QString& name, bool may_fetch) {
    const std::string key = to_utf8(category);
    const auto* leaf = data::find_leaf_data(key);
    const api::SharedJson items = core_->leaf_items(key);
    // Null means the list was never stored, which differs from an empty list: only null leads to a
    // fetch.
    if (!items) {
        // The repeat call after a fetch passes false for may_fetch, so one lookup cannot keep
        // requesting the list.
        if (!leaf || !may_fetch) return show_placeholder(kComingSoon);
        show_placeholder(QStringLiteral("Loading %1...").arg(name));
        auto client = args_.data_client;
        auto core = core_;
        const std::string getter(leaf->getter);
        fetch_then_post(
            "wiki-detail-fetch", QPointer<WikiPage>(this),
            [client, core, getter] {
                api::SharedJson fetched = client ? client->get_by_name(getter) : nullptr;
                // Storing an empty array instead of null lets the repeat call below get past the
                // null test and end in a result or the placeholder.
                if (!fetched) fetched = std::make_shared<const Json>(Json::array());
                return fetched;
            },
            [key, name](WikiPage& page, const api::SharedJson& fetched) {
                release_elsewhere(page.core_->replace_leaf_items(key, fetched));
                const QString category = QString::fromStdString(key);
                emit page.detail_items_ready(category, name);
                // The list is kept in either case, but the view changes only while the entity is
                // still part of the path.
                if (page.path_.contains(name)) page.show_entity_detail(category, name, false);
            });
        return;
    }
    const std::string wanted = to_utf8(name);
    // The record points into the list, so the shared pointer above must stay alive until the view
    // has its arguments.
    const Json* record = data::find_named_record(*items, wanted);
    std::string page_type = leaf ? std::string(leaf->page_type) : std::string();
    const auto* toggle = data::find_leaf_toggle(key);
    // Declared outside the block for the same reason: the record may point into this list after
    // the block ends.
    api::SharedJson alternate_items;
    if (!record && toggle) {
        auto state = alt_.find(category);
        alternate_items = state != alt_.end() ? state->second->items : nullptr;
        if (alternate_items) {
            record = data::find_named_record(*alternate_items, wanted);
            // A record from the alternate list needs the alternate's page type, which selects
            // another detail view and affects the edit link.
            if (record) page_type = std::string(toggle->page_type_id);
        } else if (!toggle->method_name.empty()) {
            // A mission chain opened before its list arrived (also right after
            // the primary list was fetched for it): load it, then look again.
            if (state == alt_.end()) state = alt_.emplace(category, std::make_shared<AltState>()).first;
            // Leaves the name for on_alt_data_loaded(), which comes back here once the list is in
            // and then finds it non-null.
            state->second->pending_name = name;
            show_placeholder(QStringLiteral("Loading %1...").arg(name));
            return load_alternate(category);
        }
    }
    if (!record) return show_placeholder(kComingSoon);

    DetailViewArgs view_args;
    view_args.item = *record;
    view_args.vardant_base_url = base_url();
    view_args.data_client = args_.data_client;
    view_args.vardant_client = args_.vardant_client;
    view_args.url_opener = args_.url_opener;
    view_args.pictures = pictures_;
    view_args.timing = args_.timing;
    auto* container = new QWidget(content_parent());
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(16, 16, 16, 16);
    WikiDetailView* view = make_detail_view(page_type, std::move(view_args), container);
    const std::string_view web_path = data::category_url_prefix(key);
    // Both parts are needed for an edit link; without them the view is shown with no edit address
    // set.
    if (!web_path.empty() && !base_url().empty()) {
        std::string url =
            base_url() + std::string(web_path) + "/" + data::encode_uri_safe(to_utf8(name)) + "?mode=edit";
        // Appended with "&" because the address already ends in "?mode=edit".
        if (page_type == "missionchains") url += "&view=chains";
        view->set_edit_url(url);
    }
    connect(view, &WikiDetailView::entity_navigate, this, &WikiPage::open_entity_link);
    layout->addWidget(view);
    layout->addStretch(1);
    set_content(container);
    // Has to follow set_content(), which resets detail_ to null.
    detail_ = view;
}

void WikiPage::open_entity_link(const Json& entity) {
    const Json& name = data::deep_get(entity, "Name");
    const Json& type = data::deep_get(entity, "Type");
    // The entity may come from a link with incomplete data: an absent or empty name, or a type
    // that is not text, is ignored, as is a type without a wiki path.
    if (!name.is_string() || name.get_ref<const std::string&>().empty() || !type.is_string()) return;
    const QStringList path = wiki_path(type.get<std::string>());
    if (path.isEmpty()) return;
    const QStringList target = path + QStringList{QString::fromStdString(name.get<std::string>())};
    // Deferred because the sender is the detail view that this navigation is about to replace.
    QTimer::singleShot(0, this, [this, target] { navigate_to(target); });
}

// ---- search ------------------------------------------------------------------

void WikiPage::show_search_results(const QString& query, const Json& results) {
    // Sets the path directly instead of calling navigate_to(), which would return early for a
    // second search: the path is "Search" both times, while the results differ.
    path_ = QStringList{QStringLiteral("Search")};
    rebuild_breadcrumbs();
    search_view_->fill(query, results);
    set_content(search_view_);
    emit navigation_changed(QVariant(path_));
}

void WikiPage::select_search_result(const Json& result) {
    const Json& name = data::deep_get(result, "Name");
    if (!name.is_string()) return;
    const Json& type_value = data::deep_get(result, "Type");
    const std::string type = type_value.is_string() ? type_value.get<std::string>() : std::string();
    // Users and societies have no page in this wiki and open in the browser; other types are
    // looked up as wiki paths, and a type without one is ignored.
    if (type == "User" || type == "Society") {
        if (!args_.url_opener || !args_.config) return;
        const std::string folder = type == "User" ? "/users/" : "/societies/";
        // The name becomes a single path segment, so characters such as a slash or a space have to
        // be encoded.
        open_web_link(*args_.url_opener,
                      base_url() + folder + api::encode_path_segment(name.get<std::string>()));
        return;
    }
    const QStringList path = wiki_path(type);
    if (path.isEmpty()) return;
    // Called without the deferral used for detail links, since the search view that sends this
    // signal is parked, not deleted.
    navigate_to(path + QStringList{QString::fromStdString(name.get<std::string>())});
}

// ---- column preferences --------------------------------------------------------

void WikiPage::on_columns_changed(const std::string& page_type, const std::vector<std::string>& keys) {
    if (AppConfig* config = args_.config) {
        // Only the entry of this page type is replaced; the choices for other tables are carried
        // over. A stored value that is not an object is started afresh.
        Json prefs = config->wiki_column_prefs();
        if (!prefs.is_object()) prefs = Json::object();
        prefs[page_type] = keys;
        config->set_wiki_column_prefs(prefs);
        if (!args_.config_path.empty()) save_config(*config, args_.config_path);
    }
    auto client = args_.vardant_client;
    // The local save above happens with or without an account; the upload needs a signed-in client
    // and runs on a thread to keep the GUI free.
    if (!client || !client->is_authenticated()) return;
    const std::string key = kPrefPrefix + page_type;
    const Json value = keys;
    start_thread(
        "wiki-pref-sync", [client, key, value] { client->save_preference(key, value); }, true);
}

void WikiPage::start_preference_download() {
    auto client = args_.vardant_client;
    if (!client || !args_.config || !client->is_authenticated()) return;
    QPointer<WikiPage> self(this);
    start_thread(
        "wiki-pref-dl",
        [client, self] {
            const std::optional<Json> answer = client->get_preferences();
            // No answer, a wrong shape or an empty object leaves the local choices untouched.
            if (!answer || !answer->is_object() || answer->empty()) return;
            post_to_gui(self, [preferences = *answer](WikiPage& page) {
                page.merge_account_preferences(preferences);
            });
        },
        true);
}

// The account's choice wins over the local one for each page type it names; page types it does not
// mention keep their local columns.
void WikiPage::merge_account_preferences(const Json& preferences) {
    AppConfig* config = args_.config;
    if (!config) return;
    Json merged = config->wiki_column_prefs();
    if (!merged.is_object()) merged = Json::object();
    bool changed = false;
    const std::string prefix = kPrefPrefix;
    for (const auto& [key, value] : preferences.items()) {
        // A prefix test: the account also returns preferences of other kinds, which are skipped.
        if (key.rfind(prefix, 0) != 0) continue;
        // Only a list of texts is a column choice; anything else is skipped.
        if (!value.is_array() ||
            !std::all_of(value.begin(), value.end(), [](const Json& entry) { return entry.is_string(); })) {
            continue;
        }
        // "wiki.nav-columns-missionchains" becomes "missionchains", the key used in the local
        // config.
        const std::string page_type = key.substr(prefix.size());
        if (merged.contains(page_type) && merged[page_type] == value) continue;
        merged[page_type] = value;
        changed = true;
    }
    // An account that agrees with the local choices causes no write to the config file.
    if (!changed) return;
    config->set_wiki_column_prefs(merged);
    if (!args_.config_path.empty()) save_config(*config, args_.config_path);
}

// ---- warm-up -------------------------------------------------------------------

void WikiPage::start_warmup() {
    auto client = args_.data_client;
    // Without a client there is nothing to warm, and warmup_ stays invalid, which cleanup() tests
    // before it joins.
    if (!client) return;
    auto core = core_;
    const auto interval = args_.timing.warmup_interval;
    QPointer<WikiPage> self(this);
    warmup_ = start_thread(
        "wiki-warmup",
        [client, core, interval, self] {
            // The first pass starts at once and the wait comes between passes. A stop during the
            // wait makes wait_for() answer false and ends the loop.
            do {
                for (const auto& leaf : data::LEAF_DATA_MAP) {
                    // Asked before each leaf, so after a stop at most the fetch in progress has to
                    // finish.
                    if (core->stopping()) return;
                    const std::string title(leaf.leaf);
                    api::SharedJson items = client->get_by_name(leaf.getter);
                    // A failure with nothing cached answers an empty list, which is no new data.
                    if (!items || (items->empty() && client->last_failure())) continue;
                    // Every usable list is stored, so that tables and details opened later need no
                    // fetch of their own.
                    const api::SharedJson previous = core->replace_leaf_items(title, items);
                    // Goes on only for a leaf that has a table and whose list really changed. The
                    // pointer test comes before the full comparison, which has to walk two whole
                    // lists.
                    if (!core->has_table(title) || !previous || previous == items || *previous == *items)
                        continue;
                    FancyCache cache = build_column_cache(items, leaf.page_type);
                    core->set_precomputed(title, PrecomputedLeaf{items, cache, current_thread_name()});
                    post_to_gui(self, [title, items, cache](WikiPage& page) {
                        page.on_data_loaded(QString::fromStdString(title), items, cache);
                    });
                }
                // Stale, not gone: offline, the next pass still answers the last lists.
                client->expire_cache();
                // The pass parsed every list again; what it dropped goes back.
                platform::release_free_memory();
                core->count_warmup_pass();
            } while (core->wait_for(interval));
        },
        true);
}

int WikiPage::warmup_passes() const { return core_->warmup_passes(); }

// Empty when no cache is stored, and also when the entry was stored by on_data_loaded(), which
// records no thread name.
std::string WikiPage::cache_thread(const QString& title) const {
    const auto leaf = core_->precomputed(to_utf8(title));
    return leaf ? leaf->built_on : std::string();
}

// Callers treat an empty result as having no website to link to.
std::string WikiPage::base_url() const { return args_.config ? site_base_url(*args_.config) : std::string(); }

}  // namespace vardant::ui
