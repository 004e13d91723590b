#pragma once
// The Browse view: the catalogue list with its search field and category
// box (page 0), and the order book of one item (page 1). The list filters
// on every keystroke, without delay. A catalogue load that failed shows its
// line and "Retry" in the list's place until a load succeeds.
#include <QStackedWidget>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QTreeView;

namespace vardant::ui {
class LoadFailureNotice;

class ExchangeItemModel;
class ExchangeOrderBook;
class ExchangeViews;

class ExchangeBrowseView : public QStackedWidget {
    Q_OBJECT
public:
    explicit ExchangeBrowseView(ExchangeViews& views, QWidget* parent = nullptr);

    void filter_items();
    // Recomputes the list from the store's catalogue.
    void rebuild_items();
    // Lists the catalogue again, as last computed, with ages read now.
    void refresh_items();
    void show_order_book(int64_t item_id);

    QLineEdit* search = nullptr;
    QComboBox* category = nullptr;
    QTreeView* item_tree = nullptr;
    ExchangeItemModel* item_model = nullptr;
    ExchangeOrderBook* order_book = nullptr;
    ui::LoadFailureNotice* items_failure = nullptr;

private:
    QWidget* build_list();

    ExchangeViews& views_;
};

}  // namespace vardant::ui
