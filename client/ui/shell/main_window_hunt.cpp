// The hunt page factory of the main window.
#include <memory>

#include "client/core/app_services.h"
#include "client/core/thread.h"
#include "client/hunt/markup_resolver.h"
#include "client/ui/shell/main_window.h"

namespace vardant::ui {

QWidget* MainWindow::_create_hunt_page() {
    _markup_resolver = std::make_shared<hunt::MarkupResolver>(
        _services.database(), _services.has_vardant_client() ? _services.vardant_client() : nullptr,
        _services.has_data_client() ? _services.data_client() : nullptr);
    QWidget* page = nullptr;
    if (_hunt_page_factory) {
        page = _hunt_page_factory(page_context(), _markup_resolver, this);
        // A child that was never hidden would appear over the window's content.
        if (page) page->hide();
    }
    // The thread holds the resolver, so a later call cannot pull it away; the
    // window waits for the last one before it goes, the process's exit does not.
    std::erase_if(markup_refreshes_, [](const ThreadHandle& refresh) { return !refresh.alive(); });
    markup_refreshes_.push_back(start_thread(
        "hunt-markup-refresh", [resolver = _markup_resolver] { _refresh_markup_caches(resolver); }, true));
    return page;
}

void MainWindow::_refresh_markup_caches(const std::shared_ptr<hunt::MarkupResolver>& resolver) {
    if (!resolver) return;
    resolver->refresh_exchange_cache();
    resolver->refresh_inventory_markups();
}

}  // namespace vardant::ui
