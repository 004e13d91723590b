// The window's content and pages: the constructor's bars and page stack, the
// pages built on their first visit, and the back/forward history.
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/main_window_log.h"

#include "client/core/app_services.h"
#include "client/core/logger.h"
#include "client/ui/app_signals.h"
#include "client/ui/page_base.h"
#include "client/ui/pages/placeholder_page.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/shell/status_bar.h"
#include "client/ui/shell/title_bar.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace vardant::ui {

namespace {

// The position in this array is the page index, so the order has to follow the PAGE_ constants.
// make_placeholder_page reads it without a range check of its own.
const std::array<const char*, PAGE_COUNT> PAGE_NAMES{"Dashboard", "Wiki",      "Maps",     "Skills",
                                                     "Loadout",   "Inventory", "Exchange", "Settings"};

}  // namespace

// Fills the stack so that a page's position equals its PAGE_ index from the start. The dashboard
// is built at once; the other positions get empty widgets that ensure_page swaps for real pages.
// built_page and capture_scroll_pos look pages up by that position, so a widget added out of order
// would shift them.
void MainWindow::build_content(const UiWiring& wiring, const std::string& chat_image_host) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Stays null when the services hold no data client; the title bar is built all the same and
    // receives the null pointer.
    std::shared_ptr<api::DataClient> data_client;
    if (services_.has_data_client()) data_client = services_.data_client();
    title_bar_ = new CustomTitleBar(this, TitleBarArgs{data_client, {}});
    connect(title_bar_, &CustomTitleBar::back_clicked, this, &MainWindow::navigate_back);
    connect(title_bar_, &CustomTitleBar::forward_clicked, this, &MainWindow::navigate_forward);
    connect(title_bar_, &CustomTitleBar::search_submitted, this, &MainWindow::on_search_submitted);
    connect(title_bar_, &CustomTitleBar::result_selected, this, &MainWindow::open_search_result);
    connect(title_bar_, &CustomTitleBar::create_requested, this, &MainWindow::on_create_requested);
    connect(title_bar_, &CustomTitleBar::update_clicked, this, &MainWindow::on_update_icon_clicked);
    outer->addWidget(title_bar_);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    IconSidebarOptions sidebar_options{services_.settings(), &signals_};
    // An empty host leaves the option at the default that IconSidebarOptions gives it.
    if (!chat_image_host.empty()) sidebar_options.chat_image_host = chat_image_host;
    sidebar_ = new IconSidebar(sidebar_options, this);
    connect(sidebar_, &IconSidebar::page_changed, this, &MainWindow::on_page_changed);
    middle->addWidget(sidebar_);
    pages_ = new QStackedWidget(this);
    pages_->setMouseTracking(true);
    middle->addWidget(pages_, 1);
    outer->addLayout(middle, 1);

    status_bar_ = new StatusBar(&signals_, this);
    connect(status_bar_, &StatusBar::update_restart_clicked, this, &MainWindow::on_update_restart);
    outer->addWidget(status_bar_);

    QWidget* dashboard = nullptr;
    if (wiring.pages[PAGE_DASHBOARD]) {
        // An exception, a null page and an empty factory lead to the same placeholder, because the
        // stack needs a widget at this position before the others are added. Only the exception
        // leaves a log line.
        try {
            dashboard = wiring.pages[PAGE_DASHBOARD](page_context(), pages_);
        } catch (const std::exception& error) {
            main_window_log().error("Failed to create page {}: {}", PAGE_DASHBOARD, error.what());
        }
    }
    if (!dashboard) dashboard = make_placeholder_page(PAGE_DASHBOARD);
    pages_->addWidget(dashboard);
    connect_page_history(PAGE_DASHBOARD, dashboard);
    page_created_ = {PAGE_DASHBOARD};
    for (int index = PAGE_WIKI; index < PAGE_COUNT; ++index) pages_->addWidget(new QWidget(pages_));

    // Kept for ensure_page, which calls the factories on later visits, after this function has
    // returned.
    for (int index = PAGE_WIKI; index < PAGE_COUNT; ++index)
        page_factories_[index] = wiring.pages[static_cast<size_t>(index)];
}

QWidget* MainWindow::make_placeholder_page(int index) {
    return new PlaceholderPage(QString::fromLatin1(PAGE_NAMES[static_cast<size_t>(index)]), pages_);
}

// Put together anew for each page that is built. The changelog callback holds a bare this pointer,
// so it must not be called once the window is gone.
PageContext MainWindow::page_context() {
    return PageContext{services_,
                       signals_,
                       config_path_,
                       url_opener_,
                       exchange_store_,
                       favourites_store_,
                       [this] { open_changelog_dialog(); },
                       dialogs_};
}

// The dashboard, wiki and skills pages report moves inside themselves, and those become history
// steps of their own. Other pages enter the history through on_page_changed alone, with an empty
// sub-state. A widget that is no PageBase is left unconnected.
void MainWindow::connect_page_history(int index, QWidget* page) {
    auto* base = qobject_cast<PageBase*>(page);
    if (!base) return;
    if (index == PAGE_DASHBOARD)
        connect(base, &PageBase::navigation_changed, this, &MainWindow::on_dashboard_nav_changed);
    else if (index == PAGE_WIKI)
        connect(base, &PageBase::navigation_changed, this, &MainWindow::on_wiki_nav_changed);
    else if (index == PAGE_SKILLS)
        connect(base, &PageBase::navigation_changed, this, &MainWindow::on_skills_nav_changed);
}

QWidget* MainWindow::ensure_page(int index) {
    if (index < 0 || index >= PAGE_COUNT) return nullptr;
    if (page_created_.count(index)) return pages_->widget(index);
    QWidget* page = nullptr;
    std::string failure;
    try {
        const PageFactory& factory = page_factories_[index];
        // A page without a factory gets a placeholder, which counts as built and is not tried
        // again.
        page = factory ? factory(page_context(), pages_) : make_placeholder_page(index);
        // A factory may also return null without throwing; giving that a message lets both cases
        // share the error path below.
        if (!page) failure = "the factory built no page";
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (!page) {
        main_window_log().error("Failed to create page {}: {}", index, failure);
        // A click may already have moved the sidebar's highlight to the failed page. It goes back
        // to the page still on show, without the signal that would run on_page_changed again.
        sidebar_->set_active_no_emit(pages_->currentIndex());
        return nullptr;
    }
    QWidget* stand_in = pages_->widget(index);
    pages_->removeWidget(stand_in);
    stand_in->deleteLater();
    pages_->insertWidget(index, page);
    page_created_.insert(index);
    connect_page_history(index, page);
    if (index == PAGE_WIKI) wiki_page_ = page;
    return page;
}

void MainWindow::set_exchange_stores(std::shared_ptr<exchange::ExchangeStore> store,
                                     std::shared_ptr<exchange::FavouritesStore> favourites) {
    exchange_store_ = std::move(store);
    favourites_store_ = std::move(favourites);
}

QWidget* MainWindow::built_page(int index) const {
    return page_created_.count(index) ? pages_->widget(index) : nullptr;
}

void MainWindow::open_maps_page_at(const QString& planet_name, const Json& location_id) {
    if (isHidden()) show();
    activateWindow();
    raise();
    sidebar_->set_active(PAGE_MAPS);
    // The cast also gives null when the page could not be built, and then the location is dropped
    // while the window stays in front.
    if (auto* maps = dynamic_cast<MapsNavigation*>(ensure_page(PAGE_MAPS)))
        maps->navigate_to_location(planet_name, location_id);
}

void MainWindow::show_location(const std::string& planet_name, int64_t location_id) {
    open_maps_page_at(QString::fromStdString(planet_name), Json(location_id));
}

void MainWindow::open_entity_overlay(const Json& reference) { emit signals_.open_entity_overlay(reference); }

void MainWindow::on_page_changed(int index) {
    QWidget* page = ensure_page(index);
    if (!page) return;
    pages_->setCurrentWidget(page);
    // While a stored state is being restored, recording the page change would add a step and clear
    // the forward list.
    if (!applying_nav_) push_navigation(NavState{index, {}, 0});
}

void MainWindow::on_dashboard_nav_changed(const QVariant& sub_state) {
    if (!applying_nav_) push_navigation(NavState{PAGE_DASHBOARD, sub_state, 0});
}

void MainWindow::on_wiki_nav_changed(const QVariant& path) {
    if (!applying_nav_) push_navigation(NavState{PAGE_WIKI, path, 0});
}

void MainWindow::on_skills_nav_changed(const QVariant& sub_state) {
    if (!applying_nav_) push_navigation(NavState{PAGE_SKILLS, sub_state, 0});
}

// Reads the page named by nav_current_, not the visible one. on_page_changed has already switched
// the stack when this runs, and the offset wanted is that of the page being left. A widget that is
// no PageBase gives 0.
void MainWindow::capture_scroll_pos() {
    auto* page = qobject_cast<PageBase*>(pages_->widget(nav_current_.page));
    nav_current_.scroll_pos = page ? page->get_scroll_position() : 0;
}

// With Dashboard current, visiting Wiki and Maps leaves Dashboard and Wiki in nav_back_. Going
// back makes Wiki current and puts Maps in nav_forward_; opening Skills then adds Wiki to
// nav_back_ again and drops Maps.
void MainWindow::push_navigation(NavState state) {
    if (state == nav_current_) return;
    // Has to come before the copy into nav_back_, or the stored step would carry an outdated
    // offset.
    capture_scroll_pos();
    nav_back_.push_back(nav_current_);
    nav_current_ = std::move(state);
    nav_forward_.clear();
    update_nav_buttons();
}

void MainWindow::navigate_back() {
    if (nav_back_.empty()) return;
    capture_scroll_pos();
    nav_forward_.push_back(nav_current_);
    nav_current_ = nav_back_.back();
    nav_back_.pop_back();
    // The argument is a reference to the member itself. applying_nav_ keeps push_navigation from
    // replacing it while the page is being restored.
    apply_nav_state(nav_current_);
    update_nav_buttons();
}

void MainWindow::navigate_forward() {
    if (nav_forward_.empty()) return;
    capture_scroll_pos();
    nav_back_.push_back(nav_current_);
    nav_current_ = nav_forward_.back();
    nav_forward_.pop_back();
    apply_nav_state(nav_current_);
    update_nav_buttons();
}

void MainWindow::apply_nav_state(const NavState& state) {
    applying_nav_ = true;
    if (auto* page = qobject_cast<PageBase*>(show_page_without_signal(state.page))) {
        page->set_sub_state(state.sub_state);
        if (state.scroll_pos != 0) {
            // After the current event, once the page has laid out the restored view.
            QPointer<PageBase> target(page);
            // Copied because state refers to nav_current_, which can be a different step by the
            // time the timer fires.
            const int offset = state.scroll_pos;
            QTimer::singleShot(0, this, [target, offset] {
                if (target) target->set_scroll_position(offset);
            });
        }
    }
    applying_nav_ = false;
}

// Switches without a history step. The flag is down again on return, so a following navigate_to
// can record its own sub-state as one step, with no bare page entry before it.
QWidget* MainWindow::switch_page_quietly(int index) {
    applying_nav_ = true;
    QWidget* page = show_page_without_signal(index);
    applying_nav_ = false;
    return page;
}

QWidget* MainWindow::show_page_without_signal(int index) {
    // Comes first so that a page that cannot be built leaves the sidebar and the stack on the old
    // one.
    QWidget* page = ensure_page(index);
    if (page) {
        sidebar_->set_active_no_emit(index);
        pages_->setCurrentWidget(page);
    }
    return page;
}

void MainWindow::update_nav_buttons() {
    title_bar_->set_nav_enabled(!nav_back_.empty(), !nav_forward_.empty());
}

}  // namespace vardant::ui
