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

const std::array<const char*, PAGE_COUNT> PAGE_NAMES{"Dashboard", "Wiki",      "Maps",     "Skills",
                                                     "Loadout",   "Inventory", "Exchange", "Settings"};

}  // namespace

void MainWindow::build_content(const UiWiring& wiring, const std::string& chat_image_host) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    std::shared_ptr<api::DataClient> data_client;
    if (_services.has_data_client()) data_client = _services.data_client();
    _title_bar = new CustomTitleBar(this, TitleBarArgs{data_client, {}});
    connect(_title_bar, &CustomTitleBar::back_clicked, this, &MainWindow::_navigate_back);
    connect(_title_bar, &CustomTitleBar::forward_clicked, this, &MainWindow::_navigate_forward);
    connect(_title_bar, &CustomTitleBar::search_submitted, this, &MainWindow::_on_search_submitted);
    connect(_title_bar, &CustomTitleBar::result_selected, this, &MainWindow::open_search_result);
    connect(_title_bar, &CustomTitleBar::create_requested, this, &MainWindow::_on_create_requested);
    connect(_title_bar, &CustomTitleBar::update_clicked, this, &MainWindow::_on_update_icon_clicked);
    outer->addWidget(_title_bar);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    IconSidebarOptions sidebar_options{_services.settings(), &_signals};
    if (!chat_image_host.empty()) sidebar_options.chat_image_host = chat_image_host;
    _sidebar = new IconSidebar(sidebar_options, this);
    connect(_sidebar, &IconSidebar::page_changed, this, &MainWindow::_on_page_changed);
    middle->addWidget(_sidebar);
    _pages = new QStackedWidget(this);
    _pages->setMouseTracking(true);
    middle->addWidget(_pages, 1);
    outer->addLayout(middle, 1);

    _status_bar = new StatusBar(&_signals, this);
    connect(_status_bar, &StatusBar::update_restart_clicked, this, &MainWindow::_on_update_restart);
    outer->addWidget(_status_bar);

    QWidget* dashboard = nullptr;
    if (wiring.pages[PAGE_DASHBOARD]) {
        try {
            dashboard = wiring.pages[PAGE_DASHBOARD](page_context(), _pages);
        } catch (const std::exception& error) {
            main_window_log().error("Failed to create page {}: {}", PAGE_DASHBOARD, error.what());
        }
    }
    if (!dashboard) dashboard = make_placeholder_page(PAGE_DASHBOARD);
    _pages->addWidget(dashboard);
    connect_page_history(PAGE_DASHBOARD, dashboard);
    _page_created = {PAGE_DASHBOARD};
    for (int index = PAGE_WIKI; index < PAGE_COUNT; ++index) _pages->addWidget(new QWidget(_pages));

    for (int index = PAGE_WIKI; index < PAGE_COUNT; ++index)
        _page_factories[index] = wiring.pages[static_cast<size_t>(index)];
}

QWidget* MainWindow::make_placeholder_page(int index) {
    return new PlaceholderPage(QString::fromLatin1(PAGE_NAMES[static_cast<size_t>(index)]), _pages);
}

PageContext MainWindow::page_context() {
    return PageContext{_services,
                       _signals,
                       _config_path,
                       _url_opener,
                       _exchange_store,
                       _favourites_store,
                       [this] { open_changelog_dialog(); },
                       _dialogs};
}

void MainWindow::connect_page_history(int index, QWidget* page) {
    auto* base = qobject_cast<PageBase*>(page);
    if (!base) return;
    if (index == PAGE_DASHBOARD)
        connect(base, &PageBase::navigation_changed, this, &MainWindow::_on_dashboard_nav_changed);
    else if (index == PAGE_WIKI)
        connect(base, &PageBase::navigation_changed, this, &MainWindow::_on_wiki_nav_changed);
    else if (index == PAGE_SKILLS)
        connect(base, &PageBase::navigation_changed, this, &MainWindow::_on_skills_nav_changed);
}

QWidget* MainWindow::_ensure_page(int index) {
    if (index < 0 || index >= PAGE_COUNT) return nullptr;
    if (_page_created.count(index)) return _pages->widget(index);
    QWidget* page = nullptr;
    std::string failure;
    try {
        const PageFactory& factory = _page_factories[index];
        page = factory ? factory(page_context(), _pages) : make_placeholder_page(index);
        if (!page) failure = "the factory built no page";
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (!page) {
        main_window_log().error("Failed to create page {}: {}", index, failure);
        _sidebar->set_active_no_emit(_pages->currentIndex());
        return nullptr;
    }
    QWidget* stand_in = _pages->widget(index);
    _pages->removeWidget(stand_in);
    stand_in->deleteLater();
    _pages->insertWidget(index, page);
    _page_created.insert(index);
    connect_page_history(index, page);
    if (index == PAGE_WIKI) _wiki_page = page;
    return page;
}

void MainWindow::set_exchange_stores(std::shared_ptr<exchange::ExchangeStore> store,
                                     std::shared_ptr<exchange::FavouritesStore> favourites) {
    _exchange_store = std::move(store);
    _favourites_store = std::move(favourites);
}

QWidget* MainWindow::built_page(int index) const {
    return _page_created.count(index) ? _pages->widget(index) : nullptr;
}

void MainWindow::open_maps_page_at(const QString& planet_name, const Json& location_id) {
    if (isHidden()) show();
    activateWindow();
    raise();
    _sidebar->set_active(PAGE_MAPS);
    if (auto* maps = dynamic_cast<MapsNavigation*>(_ensure_page(PAGE_MAPS)))
        maps->navigate_to_location(planet_name, location_id);
}

void MainWindow::show_location(const std::string& planet_name, int64_t location_id) {
    open_maps_page_at(QString::fromStdString(planet_name), Json(location_id));
}

void MainWindow::open_entity_overlay(const Json& reference) { emit _signals.open_entity_overlay(reference); }

void MainWindow::_on_page_changed(int index) {
    QWidget* page = _ensure_page(index);
    if (!page) return;
    _pages->setCurrentWidget(page);
    if (!_applying_nav) _push_navigation(NavState{index, {}, 0});
}

void MainWindow::_on_dashboard_nav_changed(const QVariant& sub_state) {
    if (!_applying_nav) _push_navigation(NavState{PAGE_DASHBOARD, sub_state, 0});
}

void MainWindow::_on_wiki_nav_changed(const QVariant& path) {
    if (!_applying_nav) _push_navigation(NavState{PAGE_WIKI, path, 0});
}

void MainWindow::_on_skills_nav_changed(const QVariant& sub_state) {
    if (!_applying_nav) _push_navigation(NavState{PAGE_SKILLS, sub_state, 0});
}

void MainWindow::capture_scroll_pos() {
    auto* page = qobject_cast<PageBase*>(_pages->widget(_nav_current.page));
    _nav_current.scroll_pos = page ? page->get_scroll_position() : 0;
}

void MainWindow::_push_navigation(NavState state) {
    if (state == _nav_current) return;
    capture_scroll_pos();
    _nav_back.push_back(_nav_current);
    _nav_current = std::move(state);
    _nav_forward.clear();
    _update_nav_buttons();
}

void MainWindow::_navigate_back() {
    if (_nav_back.empty()) return;
    capture_scroll_pos();
    _nav_forward.push_back(_nav_current);
    _nav_current = _nav_back.back();
    _nav_back.pop_back();
    _apply_nav_state(_nav_current);
    _update_nav_buttons();
}

void MainWindow::_navigate_forward() {
    if (_nav_forward.empty()) return;
    capture_scroll_pos();
    _nav_back.push_back(_nav_current);
    _nav_current = _nav_forward.back();
    _nav_forward.pop_back();
    _apply_nav_state(_nav_current);
    _update_nav_buttons();
}

void MainWindow::_apply_nav_state(const NavState& state) {
    _applying_nav = true;
    if (auto* page = qobject_cast<PageBase*>(show_page_without_signal(state.page))) {
        page->set_sub_state(state.sub_state);
        if (state.scroll_pos != 0) {
            // After the current event, once the page has laid out the restored view.
            QPointer<PageBase> target(page);
            const int offset = state.scroll_pos;
            QTimer::singleShot(0, this, [target, offset] {
                if (target) target->set_scroll_position(offset);
            });
        }
    }
    _applying_nav = false;
}

QWidget* MainWindow::_switch_page_quietly(int index) {
    _applying_nav = true;
    QWidget* page = show_page_without_signal(index);
    _applying_nav = false;
    return page;
}

QWidget* MainWindow::show_page_without_signal(int index) {
    QWidget* page = _ensure_page(index);
    if (page) {
        _sidebar->set_active_no_emit(index);
        _pages->setCurrentWidget(page);
    }
    return page;
}

void MainWindow::_update_nav_buttons() {
    _title_bar->set_nav_enabled(!_nav_back.empty(), !_nav_forward.empty());
}

}  // namespace vardant::ui
