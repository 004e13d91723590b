#pragma once
// The Inventory view: the user's inventory as the web service keeps it, with
// the market's demand per item and a Sell action. The search filters 300 ms
// after the last keystroke.
#include <QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QTreeView;

namespace vardant::ui {
class EmptyState;
class ExchangeInventoryModel;
class ExchangeViews;

inline constexpr char NO_INVENTORY_TEXT[] =
    "No items in your inventory. Import your inventory on the Inventory page to sell from it here.";
inline constexpr char NO_INVENTORY_MATCH_TEXT[] = "No items match your search.";

class ExchangeInventoryView : public QWidget {
    Q_OBJECT
public:
    static constexpr int SEARCH_DELAY_MS = 300;

    explicit ExchangeInventoryView(ExchangeViews& views, QWidget* parent = nullptr);

    void populate_inventory_tree();
    void filter_inventory();
    // A shown row; -1 for none.
    void on_inv_double_clicked(int row);
    void sell_inventory_item(int64_t item_id);
    void on_inv_context_menu(const QPoint& pos);
    // The row's menu, its entries connected; null for a row without one. The caller owns it.
    QMenu* make_inv_menu(int row);

    QLineEdit* search = nullptr;
    QTimer* search_timer = nullptr;
    ExchangeInventoryModel* inventory = nullptr;
    QTreeView* tree = nullptr;
    QLabel* login_label = nullptr;
    ui::EmptyState* empty_state = nullptr;

signals:
    // After every filter run (also one that stopped while signed out).
    void filtered();

private:
    ExchangeViews& views_;
};

}  // namespace vardant::ui
