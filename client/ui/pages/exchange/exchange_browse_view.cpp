/*
 * Stacks the item list on page 0 and the order book on page 1. Typing or choosing a category hands
 * both filters to the item model, which the tree shows directly, and a double click asks the
 * shared views object for the item's order book. Store errors for the items swap the tree for a
 * failure notice; retrying or rebuilding swaps it back.
 */
#include "client/ui/pages/exchange/exchange_browse_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

#include "client/core/clock.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/order_utils.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_item_model.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_order_book.h"
#include "client/ui/pages/exchange/exchange_views.h"
#include "client/ui/utf8_text.h"
#include "client/ui/widgets/load_failure_notice.h"

namespace vardant::ui {

ExchangeBrowseView::ExchangeBrowseView(ExchangeViews& views, QWidget* parent)
    : QStackedWidget(parent), views_(views) {
    const ExchangeLook& look = views.look();
    // The list must be added first: show_order_book switches to the book by its index, 1.
    addWidget(build_list());
    // The parent for dialogs is asked for when one is needed, not fixed here. The callback holds
    // `views` by reference, so that object must outlive the book.
    order_book = new ExchangeOrderBook(
        look, views.shared_store(), views.shared_favourites(), views.clock(),
        [&views] { return views.host().dialog_parent(); }, this);
    order_book->layout()->setContentsMargins(look.view_margins);
    addWidget(order_book);
}

QWidget* ExchangeBrowseView::build_list() {
    const ExchangeLook& look = views_.look();
    auto* view = new QWidget(this);
    QVBoxLayout* column = look.view_layout(view);
    auto* filters = new QHBoxLayout;
    filters->setSpacing(look.view_spacing);
    search = new QLineEdit(view);
    search->setPlaceholderText("Search items...");
    search->setStyleSheet(look.input_style);
    category = new QComboBox(view);
    category->setStyleSheet(look.input_style);
    category->setMinimumContentsLength(15);
    // Stays the first entry, since filter_items takes index 0 as no category filter.
    category->addItem("All Categories");
    for (std::string_view name : exchange::order_utils::CATEGORY_ORDER) category->addItem(qs(name));
    filters->addWidget(search, 1);
    filters->addWidget(category);
    column->addLayout(filters);

    item_model = new ExchangeItemModel(this, look.split_counts);
    item_tree = new QTreeView(view);
    item_tree->setModel(item_model);
    item_tree->setUniformRowHeights(true);
    item_tree->setRootIsDecorated(false);
    item_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    item_tree->setStyleSheet(look.tree_style);
    item_tree->setAlternatingRowColors(look.alternating_rows);
    // Without split counts, one column shows sell and buy together and needs its own delegate.
    if (!look.split_counts) item_tree->setItemDelegateForColumn(COL_SB, new SellBuyDelegate(item_tree));
    fitted_header(item_tree);
    item_tree->setSortingEnabled(true);
    // The last column is asked of the model, which was built with split_counts.
    item_tree->sortByColumn(item_model->columnCount() - 1, Qt::DescendingOrder);
    QHeaderView* header = item_tree->header();
    // The name column takes the spare width; a stretched last section would claim part of it.
    header->setStretchLastSection(false);
    header->setMinimumHeight(24);
    header->setSectionResizeMode(COL_NAME, QHeaderView::Stretch);
    for (const auto& [section, width] : look.item_widths) fit_column(header, section, width);
    column->addWidget(item_tree, 1);
    items_failure = new ui::LoadFailureNotice(view);
    column->addWidget(items_failure, 1);
    // Without a store at this point, neither errors nor the retry button are connected.
    if (const auto& store = views_.shared_store()) {
        connect(store.get(), &exchange::ExchangeStore::error_occurred, this,
                [this](const QString& context, const QString& message) {
                    // The store reports other errors through the same signal; those must not hide
                    // the list.
                    if (context != QStringLiteral("items")) return;
                    item_tree->hide();
                    items_failure->show_failure(message);
                });
        connect(items_failure, &ui::LoadFailureNotice::retry_clicked, this, [this] {
            items_failure->hide();
            item_tree->show();
            views_.store()->load_items();
        });
    }

    // Connected after everything is built: the first addItem already changes the combo box's
    // index, and filter_items would then run without a model.
    connect(search, &QLineEdit::textChanged, this, [this] { filter_items(); });
    connect(category, &QComboBox::currentIndexChanged, this, [this] { filter_items(); });
    connect(item_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // The tree sits right on the item model, so the clicked row needs no mapping; a row
        // without an id does nothing.
        if (auto id = item_model->item_id(index.row())) views_.show_order_book(*id);
    });
    return view;
}

// Does nothing without a store. New items go into the model first and are then filtered, so the
// search text and category the user has set stay in force.
void ExchangeBrowseView::rebuild_items() {
    if (!views_.store()) return;
    items_failure->hide();
    item_tree->show();
    item_model->set_items(views_.store()->shared_items(), views_.clock().utc_now());
    filter_items();
}

// Needs no store, as it just moves the model's clock on. It leaves a failure notice standing,
// unlike rebuild_items.
void ExchangeBrowseView::refresh_items() {
    item_model->set_now(views_.clock().utc_now());
    filter_items();
}

void ExchangeBrowseView::filter_items() {
    // An empty category means all of them; passing the entry's own text would look for a category
    // called "All Categories".
    item_model->filter(search->text(), category->currentIndex() == 0 ? QString() : category->currentText());
}

void ExchangeBrowseView::show_order_book(int64_t item_id) {
    setCurrentIndex(1);
    order_book->show_order_book(item_id);
}

}  // namespace vardant::ui
