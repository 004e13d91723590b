/*
 * Lists the user's trade requests from the shared store, one row per request, or shows a login
 * note in place of the list. The rows are rebuilt from scratch whenever ExchangeViews reports that
 * the store's requests changed.
 */
#include "client/ui/pages/exchange/exchange_trades_view.h"

#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/clock.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/order_utils.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_views.h"
#include "client/ui/payloads.h"
#include "client/ui/utf8_text.h"
#include "client/ui/widgets/empty_state.h"

namespace vardant::ui {

// Runs while ExchangeViews is still being constructed, so it uses nothing but the look. Tree and
// login note share the column; update_auth_visibility() later hides one of them.
ExchangeTradesView::ExchangeTradesView(ExchangeViews& views, QWidget* parent)
    : QWidget(parent), views_(views) {
    const ExchangeLook& look = views.look();
    QVBoxLayout* column = look.view_layout(this);
    tree = look.list_tree({"Partner", "Items", "Status", "Created"}, look.trade_widths, this);
    column->addWidget(tree, 1);
    empty_state = ui::EmptyState::attach(tree, QString::fromUtf8(NO_TRADE_REQUESTS_TEXT));
    login_label = ExchangeLook::note("Log in to view trade requests", look.login_label_style, this);
    column->addWidget(login_label, 1);
}

void ExchangeTradesView::populate_trades_tree() {
    // Comes before the early return so that the login note also appears when signed out.
    views_.update_auth_visibility();
    exchange::ExchangeStore* store = views_.store();
    if (!views_.signed_in() || !store) return;
    // Cleared before the array check, so data of another shape leaves an empty list instead of old
    // rows.
    tree->clear();
    const Json& requests = store->trade_requests();
    if (!requests.is_array()) return;
    const auto now = views_.clock().utc_now();
    for (const Json& request : requests) {
        auto* row = new QTreeWidgetItem(tree);
        QString partner = qs(string_member(request, "partner_name"));
        if (partner.isEmpty()) partner = value_text(member(request, "partner_id"));
        row->setText(0, partner);
        const Json& count = member(request, "item_count");
        row->setText(1, count.is_null() ? "0" : value_text(count));
        row->setText(2, capitalised(string_member(request, "status")));
        row->setText(3, qs(exchange::order_utils::format_age(member(request, "created_at"), now)));
        row->setData(0, Qt::UserRole, QVariant::fromValue(member(request, "id")));
    }
}

}  // namespace vardant::ui
