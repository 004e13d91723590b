/*
 * Shows one entity as a strip of tab buttons over a stack of scrolling pages and fills those pages
 * as data arrives. load_item clears what belonged to the previous entity, puts placeholders up,
 * opens the first tab and may start the record fetch; switch_tab starts the remaining loads when
 * their tab is opened. Requests run on worker threads and post their result back to the GUI
 * thread, where it is dropped if the card has moved on to another name. Buttons, tab ids and stack
 * pages share one index order, which must survive whenever the calculator and a placeholder page
 * trade places.
 */
#include "client/overlay/item_card/detail_tabs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "client/api/call_failure.h"
#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/thread.h"
#include "client/data/wiki_columns.h"
#include "client/data/wiki_links.h"
#include "client/data/wiki_record.h"
#include "client/overlay/card_icons.h"
#include "client/overlay/entity_reference.h"
#include "client/overlay/item_card/detail_entity_tabs.h"
#include "client/overlay/item_card/detail_item_details.h"
#include "client/ui/entity_types.h"
#include "client/ui/gui_post.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/widgets/load_failure_notice.h"

namespace vardant::overlay::item_card {

namespace {

// Tab glyphs on the 24-unit grid.
constexpr char ICON_BAG[] =
    R"(<path d="M18 6h-2a4 4 0 0 0-8 0H6a2 2 0 0 0-2 2v12a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8a2 2 0 0 0-2-2zm-6-2a2 2 0 0 1 2 2h-4a2 2 0 0 1 2-2zm6 16H6V8h2v2h2V8h4v2h2V8h2z"/>)";
constexpr char ICON_WRENCH[] =
    R"(<path d="M22.7 19l-9.1-9.1c.9-2.3.4-5-1.5-6.9-2-2-5-2.4-7.4-1.3L9 6 6 9 1.6 4.7C.4 7.1.9 10.1 2.9 12.1c1.9 1.9 4.6 2.4 6.9 1.5l9.1 9.1c.4.4 1 .4 1.4 0l2.3-2.3c.5-.4.5-1.1.1-1.4z"/>)";
constexpr char ICON_PAGE[] =
    R"(<path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8zm4 18H6V4h7v5h5zM8 12h8v2H8zm0 4h8v2H8z"/>)";
constexpr char ICON_GIFT[] =
    R"(<path d="M20 7h-2.2A3 3 0 0 0 12 3.8 3 3 0 0 0 6.2 7H4a1 1 0 0 0-1 1v4h1v8a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-8h1V8a1 1 0 0 0-1-1zm-5-2a1 1 0 0 1 0 2h-2a2 2 0 0 1 2-2zM9 5a2 2 0 0 1 2 2H9a1 1 0 0 1 0-2zM5 9h6v2H5zm1 4h5v6H6zm7 6v-6h5v6zm6-8h-6V9h6z"/>)";
constexpr char ICON_PIN[] =
    R"(<path d="M12 2a7 7 0 0 0-7 7c0 5.2 7 13 7 13s7-7.8 7-13a7 7 0 0 0-7-7zm0 9.5A2.5 2.5 0 1 1 12 6.5a2.5 2.5 0 0 1 0 5z"/>)";
constexpr char ICON_PADLOCK[] =
    R"(<path d="M12 17a2 2 0 1 0 0-4 2 2 0 0 0 0 4zm6-9h-8V6a2 2 0 0 1 3.9-.6l1.9-.6A4 4 0 0 0 8 6v2H6a2 2 0 0 0-2 2v10a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V10a2 2 0 0 0-2-2zm0 12H6V10h12z"/>)";
constexpr char ICON_SIGMA[] = R"(<path d="M18 4H6v2l6.5 6L6 18v2h12v-3h-2v1H9.5l5.5-6-5.5-6H16v1h2z"/>)";
constexpr char ICON_CONSTRUCTION[] =
    R"(<path d="M3 3h18v18H3zm2 2v14h14V5z"/><rect x="13" y="13" width="4" height="4"/><path d="M7 7h2v5h4v2H7z"/>)";
constexpr char ICON_TIERS[] =
    R"(<path d="M12 2a10 10 0 1 0 0 20 10 10 0 0 0 0-20zm0 2a8 8 0 0 1 7.7 6h-3.1A5 5 0 0 0 14 7.4V4.3zM10 4.3v3.1A5 5 0 0 0 7.4 10H4.3A8 8 0 0 1 10 4.3zM4.3 14h3.1a5 5 0 0 0 2.6 2.6v3.1A8 8 0 0 1 4.3 14zm9.7 5.7v-3.1a5 5 0 0 0 2.6-2.6h3.1a8 8 0 0 1-5.7 5.7zM12 10a2 2 0 1 1 0 4 2 2 0 0 1 0-4z"/>)";

TabDef tab(const char* icon, const char* tooltip, const char* id) { return {icon, tooltip, id}; }

TabDef details_tab() { return tab(ui::icons::INFO_CIRCLE, "Details", TAB_DETAILS); }
TabDef description_tab() { return tab(ICON_PAGE, "Description", TAB_DESCRIPTION); }

// Null when there is no list or the reply is not an array. The caller keeps the list alive while
// it uses the result, and copies the record before handing it to another thread.
const Json* find_entity(const api::SharedJson& list, const std::string& name) {
    return list && list->is_array() ? data::find_named_record(*list, name) : nullptr;
}

// The pages that stay on their placeholder until the entity's record arrives.
bool waits_for_record(std::string_view tab_id) {
    // Acquisition and Usage are left out because they load through requests of their own,
    // Calculator because it is built from the reference, and Description because its placeholder,
    // "No description", still reads correctly when no record comes.
    static constexpr std::string_view kWaiting[] = {
        TAB_DETAILS, TAB_MATURITIES, TAB_LOOTS, TAB_LOCATIONS, TAB_STEPS,       TAB_REWARDS,
        TAB_OFFERS,  TAB_UNLOCKS,    TAB_MAP,   TAB_TIERS,     TAB_CONSTRUCTION};
    return std::find(std::begin(kWaiting), std::end(kWaiting), tab_id) != std::end(kWaiting);
}

bool tierable(std::string_view type) {
    return std::find(std::begin(TIERABLE_TYPES), std::end(TIERABLE_TYPES), type) != std::end(TIERABLE_TYPES);
}

// The second rule reaches the content widget through the scroll area's viewport, so that neither
// paints a background over the card. The zero heights take away the scroll bar's arrow buttons.
constexpr char PAGE_STYLE[] =
    "QScrollArea { background: transparent; border: none; }"
    " QScrollArea > QWidget > QWidget { background: transparent; }"
    " QScrollBar:vertical { width: 6px; background: transparent; margin: 0px; }"
    " QScrollBar::handle:vertical { background: rgba(100, 100, 120, 150); border-radius: 3px; min-height: "
    "20px; }"
    " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
    " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }";

QString tab_button_style(bool active) {
    return QString(
               "QPushButton { background: %1; border: none; border-radius: 3px; padding: 2px; }"
               " QPushButton:hover { background: %2; }")
        .arg(active ? TAB_ACTIVE_BG : "transparent", TAB_HOVER_BG);
}

}  // namespace

// The order returned is the order of the buttons and of the stack. Details comes first for every
// type, which load_item relies on when it opens index 0. For example, a Weapon whose name ends in
// "(L)" gets Details, Acquisition, Usage, Description and Calculator.
std::vector<TabDef> get_tab_defs(std::string_view type, std::string_view name) {
    if (type == "Mob")
        return {details_tab(), tab(ui::icons::LIST_BULLETED, "Maturities", TAB_MATURITIES),
                tab(ICON_GIFT, "Loots", TAB_LOOTS), tab(ICON_PIN, "Locations", TAB_LOCATIONS),
                description_tab()};
    if (type == "Mission" || type == "MissionChain")
        return {details_tab(), tab(ui::icons::LIST_BULLETED, "Steps", TAB_STEPS),
                tab(ui::icons::STAR_FILLED, "Rewards", TAB_REWARDS), description_tab()};
    if (type == "Vendor")
        return {details_tab(), tab(card_icons::SHOP, "Offers", TAB_OFFERS), description_tab()};
    if (type == "Location" || type == "Area")
        return {details_tab(), tab(TAB_MAP_SVG, "Map", TAB_MAP), description_tab()};
    if (ui::is_item_type(type)) {
        std::vector<TabDef> defs{details_tab()};
        // The suffix is tested as well as the type: a tierable item whose name ends in "(L)" has
        // no tier tab.
        if (tierable(type) && !name.ends_with("(L)"))
            defs.push_back(tab(ICON_TIERS, "Tier Calculator", TAB_TIERS));
        if (type == "Blueprint")
            defs.push_back(tab(ICON_CONSTRUCTION, "Construction Cost", TAB_CONSTRUCTION));
        defs.push_back(tab(ICON_BAG, "Acquisition", TAB_ACQUISITION));
        defs.push_back(tab(ICON_WRENCH, "Usage", TAB_USAGE));
        defs.push_back(description_tab());
        if (type == "Weapon") defs.push_back(tab(ICON_SIGMA, "Calculator", TAB_CALCULATOR));
        return defs;
    }
    if (type == "Skill")
        return {details_tab(), tab(ICON_PADLOCK, "Unlocked By", TAB_UNLOCKS), description_tab()};
    // Uses the same tab id as Skill, so both go through build_unlocks_content, which is given the
    // page type id along with the record.
    if (type == "Profession")
        return {details_tab(), tab(ICON_PADLOCK, "Skill Unlocks", TAB_UNLOCKS), description_tab()};
    return {details_tab(), description_tab()};
}

QString tab_placeholder(std::string_view tab_id) {
    if (tab_id == TAB_ACQUISITION) return "Loading item data...";
    if (tab_id == TAB_USAGE) return "Loading usage data...";
    if (tab_id == TAB_DESCRIPTION) return "No description";
    if (tab_id == TAB_MAP) return "Loading map...";
    if (tab_id == TAB_TIERS) return "Loading tier data...";
    if (tab_id == TAB_CONSTRUCTION) return "Loading materials...";
    if (tab_id == TAB_UNLOCKS) return "Loading unlock data...";
    // Reached by Details, Maturities, Loots, Locations, Steps, Rewards, Offers and Calculator, and
    // by an id that is not known here.
    return "Loading...";
}

// Null for a tab the current entity does not have, and also for the Calculator once its widget has
// replaced the placeholder page.
QScrollArea* DetailOverlayWidget::page(const std::string& tab_id) const {
    const auto it = pages_.find(tab_id);
    return it == pages_.end() ? nullptr : it->second;
}

QScrollArea* DetailOverlayWidget::make_page(const std::string& tab_id) {
    auto* area = new QScrollArea();
    // The content follows the width of the area. With the horizontal scroll bar off, anything
    // wider than the page could not be scrolled to.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    area->setStyleSheet(PAGE_STYLE);
    area->setWidget(make_centered_label(tab_placeholder(tab_id)));
    return area;
}

// Takes ownership of `content` in either case: the page's scroll area adopts it, or it is deleted
// here. Callers can therefore fill a tab without first checking that the entity has it.
void DetailOverlayWidget::set_page_content(const std::string& tab_id, QWidget* content) {
    QScrollArea* area = page(tab_id);
    if (area == nullptr) {
        delete content;
        return;
    }
    // Replacing the content widget deletes the old one.
    area->setWidget(content);
}

// Leaves the new buttons without icon or style and the current tab unchanged, so a switch_tab call
// has to follow, as in load_item.
void DetailOverlayWidget::rebuild_tabs(std::vector<TabDef> defs) {
    for (QPushButton* button : tab_buttons_) delete button;
    tab_buttons_.clear();
    // removeWidget takes a page out of the stack without deleting it, hence the explicit delete. A
    // calculator standing in a page's slot goes the same way, and load_item clears calc_tab_
    // afterwards.
    while (stack_->count() > 0) {
        QWidget* old = stack_->widget(0);
        stack_->removeWidget(old);
        delete old;
    }
    // The map holds plain pointers to the areas just deleted, so it is emptied before anything can
    // look a page up.
    pages_.clear();
    tab_defs_ = std::move(defs);
    tab_ids_.clear();
    auto* strip_layout = static_cast<QVBoxLayout*>(tab_strip_->layout());
    for (size_t i = 0; i < tab_defs_.size(); ++i) {
        const TabDef& def = tab_defs_[i];
        tab_ids_.push_back(def.id);
        auto* button = new QPushButton(tab_strip_);
        button->setFixedSize(TAB_BTN_SIZE, TAB_BTN_SIZE);
        button->setIconSize(QSize(16, 16));
        button->setToolTip(def.tooltip);
        button->setCursor(Qt::PointingHandCursor);
        // Captured by value, so each button keeps its own position. The buttons are recreated
        // whenever the tab list changes, so the number stays right for as long as the button
        // lives.
        const int index = static_cast<int>(i);
        connect(button, &QPushButton::clicked, this, [this, index] { switch_tab(index); });
        // Inserting at the tab's index, not appending, keeps the buttons ahead of anything else
        // the strip's layout holds.
        strip_layout->insertWidget(static_cast<int>(i), button);
        tab_buttons_.push_back(button);
        QScrollArea* area = make_page(def.id);
        // The map is for lookup only; the stack owns the area once it is added.
        pages_[def.id] = area;
        stack_->addWidget(area);
    }
}

// Indexes tab_defs_ by button position, so both lists must have the same length, as rebuild_tabs
// leaves them. A current tab outside the range leaves no button active.
void DetailOverlayWidget::restyle_tabs() {
    for (size_t i = 0; i < tab_buttons_.size(); ++i) {
        const bool active = static_cast<int>(i) == current_tab_;
        tab_buttons_[i]->setStyleSheet(tab_button_style(active));
        tab_buttons_[i]->setIcon(ui::icons::svg_icon(tab_defs_[i].icon, active ? ACCENT : TEXT_DIM, 16));
    }
}

// An index outside the range is stored but shows no page and starts no load, since the id stays
// empty. A load counts as done only when its result has been stored, so coming back to a tab whose
// load failed starts it again.
void DetailOverlayWidget::switch_tab(int index) {
    current_tab_ = index;
    restyle_tabs();
    if (index >= 0 && index < stack_->count()) stack_->setCurrentIndex(index);
    const std::string id =
        index >= 0 && index < static_cast<int>(tab_ids_.size()) ? tab_ids_[static_cast<size_t>(index)] : "";
    if (id == TAB_ACQUISITION && !acquisition_) fetch_acquisition();
    if (id == TAB_USAGE && !usage_) fetch_usage();
    if (id == TAB_CALCULATOR && !calc_tab_) init_calculator();
    // Without the full record this call and the next do nothing and leave their flags false;
    // on_entity_loaded then repeats them for the tab that is open at that moment.
    if (id == TAB_TIERS && !tiers_built_) init_tiers_tab();
    if (id == TAB_CONSTRUCTION && !construction_built_) init_construction_tab();
    // Comes last because init_calculator above may just have created the panel whose visibility is
    // decided here.
    sync_stats_panel();
}

std::string DetailOverlayWidget::current_name() const { return ref_name(current_reference()); }

// `reference` is already the current history entry.
void DetailOverlayWidget::load_item(const Json&, bool start_fetch) {
    // These fields double as "already loaded" marks. Left set, an old record would make
    // on_entity_missing ignore the new entity's failure, and old replies would stop switch_tab
    // from fetching Acquisition and Usage.
    full_record_.reset();
    acquisition_.reset();
    usage_.reset();
    page_type_id_.clear();
    map_canvas_ = nullptr;
    map_loading_ = nullptr;
    drop_stats_panel();
    tiers_built_ = false;
    construction_built_ = false;
    renew_title();
    const Json& current = current_reference();
    auto defs = get_tab_defs(ui::vocabulary_type(ref_type(current)), data::get_item_name(current));
    std::vector<std::string> ids;
    for (const auto& def : defs) ids.push_back(def.id);
    // With the same tab ids, as when going from one Mob to another, the buttons and scroll areas
    // are kept and only their contents return to placeholders.
    if (ids != tab_ids_) {
        rebuild_tabs(std::move(defs));
    } else {
        for (const auto& id : tab_ids_) {
            if (id == TAB_CALCULATOR && calc_tab_) {
                // The calculator took the page's slot: a new placeholder page takes it back.
                const int index = stack_->indexOf(calc_tab_);
                // The index is read before the removal, which moves later pages down by one.
                // Putting the new page back at that index keeps the stack in step with tab_ids_.
                stack_->removeWidget(calc_tab_);
                delete calc_tab_.data();
                QScrollArea* area = make_page(id);
                pages_[id] = area;
                stack_->insertWidget(index, area);
                continue;
            }
            set_page_content(id, make_centered_label(tab_placeholder(id)));
        }
    }
    // The calculator was deleted on both paths above. Clearing the pointer lets the next switch to
    // its tab build one for the new entity.
    calc_tab_ = nullptr;
    // Index 0 is Details, so opening it starts neither a list request nor the calculator.
    switch_tab(0);
    // Without a fetch the waiting pages keep their placeholders until on_entity_loaded or
    // on_entity_missing is called.
    if (start_fetch) fetch_entity();
}

// Starts nothing without a client, or for a type that has no wiki path or no leaf data to name its
// getter.
void DetailOverlayWidget::fetch_entity() {
    if (!data_client_) return;
    const QStringList path = ui::wiki_path(ref_type(current_reference()));
    if (path.isEmpty()) return;
    const data::LeafData* leaf = data::find_leaf_data(path.last().toStdString());
    if (leaf == nullptr) return;
    // The worker does not use the card itself. It carries copies of the name, getter and page
    // type, and passes this guarded pointer to post_to_gui, which supplies the card to the posted
    // call.
    QPointer<DetailOverlayWidget> self(this);
    start_thread(
        "detail-overlay-fetch",
        [client = data_client_, name = current_name(), getter = std::string(leaf->getter),
         page_type = std::string(leaf->page_type), self] {
            // The failure is read straight after the request it belongs to. No record and no
            // failure together mean that the list arrived without this name.
            api::SharedJson list = client->get_by_name(getter);
            std::optional<api::CallFailure> failure = client->last_failure();
            const Json* found = find_entity(list, name);
            // A cached list written against other data may lack the record:
            // the service is asked once more before the card gives up.
            if (found == nullptr && !failure) {
                // Done only when the first request succeeded; after a failure the user asks again
                // through the notice's retry.
                list = client->refetch_by_name(getter);
                failure = client->last_failure();
                found = find_entity(list, name);
            }
            // The posted call captures a copy of the record, because `found` must not be used
            // after this thread lets go of the list.
            if (found != nullptr) {
                ui::post_to_gui(self, [record = *found, page_type](DetailOverlayWidget& card) {
                    card.on_entity_loaded(record, page_type);
                });
                return;
            }
            // A failed request gives its reason and a retry. A name that is absent even after the
            // second request gives the not-found text without one.
            const QString message =
                failure ? QString::fromStdString(api::failure_message("Failed to load " + name, *failure))
                        : QString::fromLatin1(ENTITY_NOT_FOUND);
            ui::post_to_gui(self, [name, message, retry = failure.has_value()](DetailOverlayWidget& card) {
                card.on_entity_missing(name, message, retry);
            });
        },
        true);
}

void DetailOverlayWidget::on_entity_missing(const std::string& name, const QString& message, bool retry) {
    // The first test drops an answer for an entity the card has left; the second keeps a late
    // failure from replacing pages already filled from a record.
    if (name != current_name() || full_record_) return;
    for (const auto& id : tab_ids_) {
        if (!waits_for_record(id)) continue;
        // One request serves all the waiting pages, so a single retry on Details is enough and the
        // others show just the message. When a retry is not offered, Details shows the plain
        // message too.
        if (id != TAB_DETAILS || !retry) {
            set_page_content(id, make_centered_label(message));
            continue;
        }
        // Puts every waiting page back on its placeholder before asking again, so the old message
        // does not stay on the other tabs during the new request.
        show_page_failure(id, message, [this] {
            for (const auto& waiting : tab_ids_)
                if (waits_for_record(waiting))
                    set_page_content(waiting, make_centered_label(tab_placeholder(waiting)));
            fetch_entity();
        });
    }
}

void DetailOverlayWidget::on_entity_loaded(const Json& record, const std::string& page_type_id) {
    const std::string name = current_name();
    // The reference's name may match either form of the record's name; the record is dropped only
    // if both differ.
    if (data::get_item_name(record) != name && ref_name(record) != name) return;
    // The record and the page type id are stored before any page is built, since build_entity_tabs
    // and the tier and construction builders read the members.
    full_record_ = record;
    page_type_id_ = page_type_id;
    set_page_content(TAB_DETAILS, details_builder_for(page_type_id)(record, page_type_id, entity_click()));
    // The description under Properties wins. The top-level one is used when the first gives an
    // empty text.
    std::string text = string_or_number_text(data::deep_get(record, "Properties", "Description"));
    if (text.empty()) text = string_or_number_text(data::deep_get(record, "Description"));
    set_page_content(TAB_DESCRIPTION,
                     text.empty() ? make_centered_label("No description available")
                                  : build_description_content(QString::fromStdString(text), url_opener_));
    build_entity_tabs();
    const std::string current = current_tab_ < static_cast<int>(tab_ids_.size())
                                    ? tab_ids_[static_cast<size_t>(current_tab_)]
                                    : std::string();
    // Covers a tab opened while the record was still on its way, when switch_tab could build
    // nothing. If another tab is open, the building waits until switch_tab reaches this one.
    if (current == TAB_TIERS && !tiers_built_) init_tiers_tab();
    if (current == TAB_CONSTRUCTION && !construction_built_) init_construction_tab();
}

// Needs full_record_ to be set, as it is dereferenced unchecked. Details and Description are
// filled by the caller, while the tier, construction, list and calculator tabs are filled when
// opened.
void DetailOverlayWidget::build_entity_tabs() {
    const Json& record = *full_record_;
    const EntityClick click = entity_click();
    for (const auto& id : tab_ids_) {
        if (id == TAB_MATURITIES)
            set_page_content(id, build_maturities_content(record));
        else if (id == TAB_LOOTS)
            set_page_content(id, build_loots_content(record, click));
        else if (id == TAB_LOCATIONS)
            set_page_content(id, build_locations_content(record));
        else if (id == TAB_STEPS)
            set_page_content(id, build_steps_content(record));
        else if (id == TAB_REWARDS)
            set_page_content(id, build_rewards_content(record, click));
        else if (id == TAB_OFFERS)
            set_page_content(id, build_offers_content(record, click));
        else if (id == TAB_UNLOCKS)
            set_page_content(id, build_unlocks_content(record, page_type_id_, click));
        else if (id == TAB_MAP)
            set_page_content(id, build_map_content(record));
    }
}

// `get` runs on the worker thread and `arrive` on the GUI thread. `thread_name` and `tab_id` are
// kept as bare pointers by the thread and by the retry, so they must be literals or constants that
// outlive both.
void DetailOverlayWidget::fetch_list(const char* thread_name, const char* tab_id, ListGetter get,
                                     ListArrival arrive) {
    if (!data_client_) return;
    QPointer<DetailOverlayWidget> self(this);
    start_thread(
        thread_name,
        [client = data_client_, name = current_name(), thread_name, tab_id, get, arrive, self] {
            const api::SharedJson reply = ((*client).*get)(name);
            if (!reply || !reply->is_object() || reply->empty()) {
                const auto failure = client->last_failure();
                if (!failure) return;
                const QString message =
                    QString::fromStdString(api::failure_message("Failed to load", *failure));
                ui::post_to_gui(self, [name, thread_name, tab_id, get, arrive,
                                       message](DetailOverlayWidget& card) {
                    // The user may have moved to another entity during the request; its page must
                    // not show this one's failure.
                    if (card.current_name() != name) return;
                    // Holding the plain card pointer works because show_page_failure connects with
                    // the card as receiver, and Qt drops that connection when the card is
                    // destroyed.
                    card.show_page_failure(tab_id, message, [card = &card, thread_name, tab_id, get, arrive] {
                        card->set_page_content(tab_id, make_centered_label(tab_placeholder(tab_id)));
                        card->fetch_list(thread_name, tab_id, get, arrive);
                    });
                });
                return;
            }
            // The tag goes on a copy, leaving the client's shared reply unchanged. It carries the
            // requested name to the arrival handler, which compares it with the current one.
            Json tagged = *reply;
            tagged["_item_name"] = name;
            ui::post_to_gui(self, [tagged, arrive](DetailOverlayWidget& card) { (card.*arrive)(tagged); });
        },
        true);
}

// The page takes ownership of the notice. If the tab no longer exists, set_page_content deletes
// the notice and its connection goes with it.
void DetailOverlayWidget::show_page_failure(const std::string& tab_id, const QString& message,
                                            std::function<void()> retry) {
    auto* notice = new ui::LoadFailureNotice();
    notice->set_message(message);
    // Queued: the retry refills the page, which deletes the notice that emitted.
    connect(notice, &ui::LoadFailureNotice::retry_clicked, this, std::move(retry), Qt::QueuedConnection);
    set_page_content(tab_id, notice);
}

void DetailOverlayWidget::fetch_acquisition() {
    fetch_list("detail-overlay-acq", TAB_ACQUISITION, &api::DataClient::get_acquisition,
               &DetailOverlayWidget::on_acquisition_loaded);
}

void DetailOverlayWidget::fetch_usage() {
    fetch_list("detail-overlay-usage", TAB_USAGE, &api::DataClient::get_usage,
               &DetailOverlayWidget::on_usage_loaded);
}

namespace {
ListTabContext list_context(QScrollArea* page, EntityClick click, std::optional<std::string> url,
                            platform::UrlOpener* opener) {
    return {std::move(click), page, std::move(url), opener};
}
}  // namespace

void DetailOverlayWidget::on_acquisition_loaded(const Json& reply) {
    // Compares the tag that fetch_list added, so a reply for an earlier entity is not shown under
    // the current one.
    if (string_or_number_text(data::deep_get(reply, "_item_name")) != current_name()) return;
    acquisition_ = reply;
    set_page_content(TAB_ACQUISITION,
                     build_acquisition_tab(reply, list_context(page(TAB_ACQUISITION), entity_click(),
                                                               get_exchange_url(), url_opener_)));
}

void DetailOverlayWidget::on_usage_loaded(const Json& reply) {
    if (string_or_number_text(data::deep_get(reply, "_item_name")) != current_name()) return;
    // Storing the reply is also what keeps switch_tab from requesting it again each time the tab
    // is opened.
    usage_ = reply;
    set_page_content(TAB_USAGE, build_usage_tab(reply, list_context(page(TAB_USAGE), entity_click(),
                                                                    get_exchange_url(), url_opener_)));
}

// The listing number is the record's Id plus an offset for its type: with an offset of, say, 1000,
// Id 25 gives a path ending in "/listings/1025". There is no link before the record has arrived.
std::optional<std::string> DetailOverlayWidget::get_exchange_url() const {
    if (!full_record_) return std::nullopt;
    const Json& id = data::deep_get(*full_record_, "Id");
    const auto offset = data::type_id_offset(ui::vocabulary_type(ref_type(current_reference())));
    // Types without an offset have no listing. An Id that is null, a string or a fraction is
    // refused here, before the integer conversion below.
    if (!offset || !id.is_number_integer()) return std::nullopt;
    const std::string url =
        site_base_url(config_) + "/market/exchange/listings/" + std::to_string(id.get<int64_t>() + *offset);
    // An empty or odd site address gives nothing to open.
    if (!ui::is_web_link(url)) return std::nullopt;
    return url;
}

// Replaces the Calculator's placeholder page with the calculator widget itself, so this tab is not
// wrapped in a scroll area as the others are. switch_tab calls it only while calc_tab_ is null.
void DetailOverlayWidget::init_calculator() {
    if (!calculators_.calculator) return;
    const int index =
        static_cast<int>(std::find(tab_ids_.begin(), tab_ids_.end(), TAB_CALCULATOR) - tab_ids_.begin());
    if (index >= static_cast<int>(tab_ids_.size())) return;
    const CalculatorWidgets widgets = calculators_.calculator(data_client_, current_reference(), config_);
    // The factory may decline by returning no tab. The panel is then of no use and is deleted, and
    // the placeholder stays.
    if (widgets.tab == nullptr) {
        delete widgets.panel;
        return;
    }
    // The entry exists here: while calc_tab_ is null, rebuild_tabs or load_item has put a
    // placeholder page in this slot.
    QScrollArea* placeholder = pages_[TAB_CALCULATOR];
    stack_->removeWidget(placeholder);
    delete placeholder;
    // Erased so that page() returns null for this id, and not a pointer to the deleted area.
    pages_.erase(TAB_CALCULATOR);
    calc_tab_ = widgets.tab;
    stack_->insertWidget(index, widgets.tab);
    // Removing the page that was showing made the stack pick another one, so the tab is selected
    // again.
    if (current_tab_ == index) stack_->setCurrentIndex(index);
    connect(widgets.tab, &CalcTabBase::create_loadout, this, &DetailOverlayWidget::create_loadout);
    // The panel sits beside the card and outside the stack, so deleting the pages does not remove
    // it; drop_stats_panel does.
    stats_panel_ = widgets.panel;
    if (stats_panel_) {
        position_calc_stats_panel();
        stats_panel_->set_wants_visible(true);
    }
}

// The flag is set only when the factory returned a widget. With a null result the placeholder
// stays and the next opening of the tab tries again.
void DetailOverlayWidget::init_tiers_tab() {
    if (!full_record_ || !calculators_.tiers) return;
    if (QWidget* widget = calculators_.tiers(*full_record_, vardant_client_)) {
        set_page_content(TAB_TIERS, widget);
        tiers_built_ = true;
    }
}

void DetailOverlayWidget::init_construction_tab() {
    if (!full_record_ || !calculators_.construction) return;
    // Follows the same rule as the tier tab: a null result leaves the flag false, so it is tried
    // again.
    if (QWidget* widget = calculators_.construction(*full_record_, vardant_client_)) {
        set_page_content(TAB_CONSTRUCTION, widget);
        construction_built_ = true;
    }
}

void DetailOverlayWidget::position_calc_stats_panel() {
    if (!stats_panel_) return;
    stats_panel_->set_max_height(height());
    // Places the panel 4 pixels from the card's right edge, level with its top: a card at x 100
    // that is 400 wide puts the panel at x 504.
    stats_panel_->move(x() + width() + 4, y());
}

void DetailOverlayWidget::drop_stats_panel() {
    if (!stats_panel_) return;
    CalcStatsPanelBase* panel = stats_panel_.data();
    // The member is cleared before close(), so a call to position_calc_stats_panel or
    // sync_stats_panel during the closing returns at its null check.
    stats_panel_ = nullptr;
    panel->close();
    delete panel;
}

// The panel is wanted only while the Calculator tab is open and the card is both visible and not
// minified, so this has to run again after any of the three changes.
void DetailOverlayWidget::sync_stats_panel() {
    if (!stats_panel_) return;
    const bool on_calculator = current_tab_ >= 0 && current_tab_ < static_cast<int>(tab_ids_.size()) &&
                               tab_ids_[static_cast<size_t>(current_tab_)] == TAB_CALCULATOR;
    const bool visible = on_calculator && !minified() && isVisible();
    // Placed again each time it is shown, as the card may have moved or been resized while the
    // panel was hidden.
    if (visible) position_calc_stats_panel();
    stats_panel_->set_wants_visible(visible);
}

}  // namespace vardant::overlay::item_card
