#pragma once
// The exchange's order and quick-trade dialogs on the exchange fixtures
// (--fixtures tests/fixtures/exchange/service --clock 2024-01-01T00:00:00Z).
#include <QImage>

namespace vardant::tools {

struct ShotContext;

enum class ExchangeDialogView {
    sell_rifle,
    sell_lysterium,
    buy_blueprint,
    edit_7002,
    error,
    quick_buy,
    quick_sell
};

QImage exchange_dialog_shot(ShotContext& context, ExchangeDialogView view);

enum class ExchangeOverlayView {
    browse,
    order_book,
    collapsed,
    favourites,
    orders,
    inventory,
    trades,
    signed_out,
    // 50 000 generated items filtered by "opalo".
    large
};

// The exchange overlay over the game's stand-in, on stores of its own.
QImage exchange_overlay_shot(ShotContext& context, ExchangeOverlayView view);

enum class ExchangePageView { browse, order_book, favourites, orders, inventory, trades };

// The Exchange page in the tool's window, on one of its tabs.
QImage exchange_page_shot(ShotContext& context, ExchangePageView view);

}  // namespace vardant::tools
