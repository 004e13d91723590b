// The hunt page factory of the main window.
#include <memory>

#include "client/core/app_services.h"
#include "client/core/thread.h"
#include "client/hunt/markup_resolver.h"
#include "client/ui/shell/main_window.h"

namespace vardant::ui {

QWidget* MainWindow::create_hunt_page(QWidget* parent) {
    markup_resolver_ = std::make_shared<hunt::MarkupResolver>(
        services_.database(), services_.has_vardant_client() ? services_.vardant_client() : nullptr,
        services_.has_data_client() ? services_.data_client() : nullptr);
    QWidget* page = nullptr;
    if (hunt_page_factory_) {
        page = hunt_page_factory_(page_context(), markup_resolver_, parent);
        // A child that was never hidden would appear over its parent's content.
        if (page && parent) page->hide();
    }
    // The thread holds the resolver, so a later call cannot pull it away; the
    // window waits for the last one before it goes, the process's exit does not.
    std::erase_if(markup_refreshes_, [](const ThreadHandle& refresh) { return !refresh.alive(); });
    markup_refreshes_.push_back(start_thread(
        "hunt-markup-refresh", [resolver = markup_resolver_] { refresh_markup_caches(resolver); }, true));
    return page;
}

void MainWindow::refresh_markup_caches(const std::shared_ptr<hunt::MarkupResolver>& resolver) {
    if (!resolver) return;
    resolver->refresh_exchange_cache();
    resolver->refresh_inventory_markups();
}

}  // namespace vardant::ui
