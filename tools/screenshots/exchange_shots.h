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

enum class ExchangeOverlayView { browse, order_book, collapsed };

// The exchange overlay over the game's stand-in, on a store of its own.
QImage exchange_overlay_shot(ShotContext& context, ExchangeOverlayView view);

// The Exchange page in the tool's window: its list, or the rifle's order book.
QImage exchange_page_shot(ShotContext& context, bool order_book);

}  // namespace vardant::tools
