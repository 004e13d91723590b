// The exchange views beside Browse: the favourites tree with its folder and
// item menus, My Orders with its filter, summary, sort, menus and Bump All,
// the inventory with its demand and its delayed search, and the trade
// requests; the same views signed out.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <chrono>
#include <memory>
#include <vector>

#include "client/exchange/constants.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/exchange/order_utils.h"
#include "client/ui/pages/exchange/exchange_browse_view.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_favourites_view.h"
#include "client/ui/pages/exchange/exchange_inventory_view.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_order_book.h"
#include "client/ui/pages/exchange/exchange_order_dialog.h"
#include "client/ui/pages/exchange/exchange_orders_view.h"
#include "client/ui/pages/exchange/exchange_trades_view.h"
#include "client/ui/pages/exchange/exchange_views.h"
#include "client/ui/widgets/empty_state.h"
#include "tests/exchange/exchange_service_test.h"
#include "tests/support/ui/column_text.h"
#include "tests/support/ui/scripted_dialog_port.h"

namespace vardant::ui {
namespace {

using test::kLysterium;
using test::kRifle;

// Runs the views over two stores that share the base fixture's client, with a scripted port in
// place of real dialogs. Most tests pick a tab, wait for the store signal that follows, and then
// read the widgets and models directly.
class ExchangeViewsTest : public test::ExchangeServiceTest {
protected:
    ExchangeViewsTest() {
        store_ = std::make_shared<exchange::ExchangeStore>(client_, nullptr,
                                                           exchange::ExchangeStoreOptions{&clock_, {}});
        favourites_ = std::make_shared<exchange::FavouritesStore>(client_);
        views_ = std::make_unique<ExchangeViews>(
            ExchangeViewsArgs{ExchangeLook::overlay(), host_, store_, favourites_, dialogs_, clock_},
            &owner_);
        // The items are loaded after the views are built, so a test starts with names to look up.
        // An id without an item still gets a row, such as "Item #999999".
        load(&exchange::ExchangeStore::items_changed, [this] { store_->load_items(); });
    }

    // Runs `start` and waits for `signal`. wait() counts only emissions that arrive while it
    // waits, so `start` must answer through the event loop and not emit before it returns. A
    // timeout marks the test as failed but leaves just this helper; the caller goes on to its next
    // line.
    template <class Signal, class Load>
    void load(Signal signal, Load start) {
        QSignalSpy done(store_.get(), signal);
        start();
        ASSERT_TRUE(done.wait(test::kWaitMs));
    }

    // Takes the account's favourites into the store. It suits a copy that changes the store's
    // data: a load that changes nothing emits no changed() and would time out here.
    void load_favourites() {
        QSignalSpy changed(favourites_.get(), &exchange::FavouritesStore::changed);
        favourites_->load_from_server();
        ASSERT_TRUE(changed.wait(test::kWaitMs));
    }

    // Flattens the tree into one list, with children indented by two spaces below their parent, so
    // one comparison covers order and nesting. It goes one level down, which is as deep as folders
    // and their items reach.
    static QStringList texts(const QTreeView* tree, int column = 0) {
        QStringList shown;
        const QAbstractItemModel* model = tree->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            shown << index.data().toString();
            for (int child = 0; child < model->rowCount(index); ++child)
                shown << "  " + model->index(child, column, index).data().toString();
        }
        return shown;
    }

    // Gives the raw action texts, with mnemonic marks left in: a folder "Ores & Deeds" reads "Ores
    // && Deeds" here.
    static QStringList entries(const QMenu* menu) {
        QStringList shown;
        for (const QAction* action : menu->actions()) shown << action->text();
        return shown;
    }

    // Finds an action by its exact text. Callers use the result unchecked, so the text should
    // already have been compared through entries() or be known to exist.
    static QAction* entry(const QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    // Searches below the top level too, since filed items are children of their folder. With equal
    // texts the first match wins, so tests use texts that occur once.
    static QTreeWidgetItem* row_with(QTreeWidget* tree, const QString& text, int column = 0) {
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, column);
        return found.isEmpty() ? nullptr : found.first();
    }

    // The shown row of order `id`; -1 for none.
    int order_row(int64_t id) {
        // Rows move with the sort and the filter, so tests name an order by its id and look up its
        // row just before using it.
        const ExchangeOrdersModel& orders = *views_->orders_view->orders;
        for (int i = 0; i < orders.rowCount(); ++i)
            if (member(*orders.order(i), "id") == id) return i;
        return -1;
    }
    // Reads what the model displays, after its formatting: an order without a planet gives "Any",
    // not an empty string.
    QString order_text(int row, int column) {
        return views_->orders_view->orders->index(row, column).data().toString();
    }

    std::vector<Json> entities_;
    // The views reach their surroundings through these two callbacks: one takes an entity to open,
    // the other names the parent widget for dialogs.
    ExchangeViewsCallbacks host_{[this](const Json& entity) { entities_.push_back(entity); },
                                 [this]() -> QWidget* { return &owner_; }};
    QWidget owner_;
    test::ScriptedDialogPort dialogs_;
    std::shared_ptr<exchange::ExchangeStore> store_;
    std::shared_ptr<exchange::FavouritesStore> favourites_;
    // Declared last so that it is destroyed first, while the stores, the dialog port and the
    // callbacks it was given still exist. owner_ is also its Qt parent and would delete it a
    // second time if it went first.
    std::unique_ptr<ExchangeViews> views_;
};

TEST_F(ExchangeViewsTest, FavouritesTreeFromTheAccount) {
    load_favourites();
    views_->set_tab(ExchangeViews::TAB_FAVOURITES);
    ExchangeFavouritesView& view = *views_->favourites_view;
    // The folder's items come indented below it, then the separator, then the unfiled ones. 999999
    // is in no item list, so its row falls back to the number.
    EXPECT_EQ(texts(view.tree), (QStringList{"📁 Ores & Deeds", "  Lysterium Ingot", "  Land Deed",
                                             "── Unfiled ──", "Opalo Rifle (L)", "Item #999999"}));
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for both
    // widgets here, as the window around them is not shown.
    EXPECT_FALSE(view.tree->isHidden());
    EXPECT_TRUE(view.empty_label->isHidden());
    QTreeWidgetItem* separator = row_with(view.tree, ExchangeFavouritesView::SEPARATOR_TEXT);
    ASSERT_NE(separator, nullptr);
    // Without flags the separator can be neither selected nor dragged, and the menu builder must
    // also cope with it, as a right-click can still land there.
    EXPECT_EQ(separator->flags(), Qt::NoItemFlags);
    EXPECT_EQ(view.make_fav_menu(separator), nullptr);

    // A double-click on an item opens its book in Browse; on a folder it does nothing.
    views_->set_tab(ExchangeViews::TAB_FAVOURITES);
    view.on_fav_double_clicked(row_with(view.tree, "📁 Ores & Deeds"));
    EXPECT_EQ(views_->active_tab(), ExchangeViews::TAB_FAVOURITES);
    view.on_fav_double_clicked(row_with(view.tree, "Opalo Rifle (L)"));
    EXPECT_EQ(views_->active_tab(), ExchangeViews::TAB_BROWSE);
    // Both are checked: the stack has to turn to the book's page, and the book has to hold the
    // clicked item.
    EXPECT_EQ(views_->browse->currentIndex(), 1);
    EXPECT_EQ(views_->browse->order_book->current_item(), kRifle);
}

TEST_F(ExchangeViewsTest, FavouritesTreeShapes) {
    // One set of favourites and the tree it should give; `empty_label` is true where the label
    // takes the place of the tree.
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        std::vector<int64_t> unfiled;
        QStringList rows;
        bool empty_label;
    };
    // The separator needs both a folder and an unfiled item, so none of these cases shows it. The
    // name with tags has to come through as plain text.
    const std::vector<Case> cases = {
        {"nothing", {}, {}, {}, true},
        {"empty folders", {"A", "<b>x</b>"}, {}, {"📁 A", "📁 <b>x</b>"}, false},
        {"unfiled only", {}, {kLysterium, 424242}, {"Lysterium Ingot", "Item #424242"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a client the store stays local, and a file named after the case keeps one case's
        // favourites out of the next.
        auto own = std::make_shared<exchange::FavouritesStore>(
            nullptr, home_.path() / (std::string(c.name) + ".json"));
        for (const auto& folder : c.folders) own->create_folder(folder);
        for (int64_t id : c.unfiled) own->add_favourite(id);
        // This second set of views has owner_ as its parent as well, and takes itself off that
        // parent when the loop body ends.
        ExchangeViews views({ExchangeLook::overlay(), host_, store_, own, dialogs_, clock_}, &owner_);
        views.set_tab(ExchangeViews::TAB_FAVOURITES);
        EXPECT_EQ(texts(views.favourites_view->tree), c.rows);
        // Label and tree swap places: exactly one of the two is hidden in each case.
        EXPECT_EQ(views.favourites_view->empty_label->isHidden(), !c.empty_label);
        EXPECT_EQ(views.favourites_view->tree->isHidden(), c.empty_label);
    }
}

TEST_F(ExchangeViewsTest, AddFolderAsksForATrimmedName) {
    load_favourites();
    views_->set_tab(ExchangeViews::TAB_FAVOURITES);
    ExchangeFavouritesView& view = *views_->favourites_view;
    // The replies are used up in this order, one for each click: blanks alone, a cancelled prompt,
    // and a name with spaces around it. The first two must create nothing.
    dialogs_.queue_text(QString("   "));
    dialogs_.queue_text(std::nullopt);
    dialogs_.queue_text(QString("  Guns  "));
    for (int i = 0; i < 3; ++i) view.add_folder_button->click();
    const auto calls = dialogs_.calls_of("get_text");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].title, "New Folder");
    EXPECT_EQ(calls[0].text, "Folder name:");
    // The account brought one folder, so two means that just the third click added one, and "
    // Guns  " was stored as "Guns".
    ASSERT_EQ(favourites_->get_folders().size(), 2u);
    EXPECT_EQ(favourites_->get_folders()[1].name, "Guns");
    // The tree follows the store while the view is active.
    EXPECT_TRUE(texts(view.tree).contains("📁 Guns"));
}

TEST_F(ExchangeViewsTest, FavouriteMenusMoveRenameAndDeleteKeepingItems) {
    load_favourites();
    views_->set_tab(ExchangeViews::TAB_FAVOURITES);
    ExchangeFavouritesView& view = *views_->favourites_view;
    // The id stays the same through a rename, so it is the handle to use once the folder's text
    // has changed.
    const std::string folder_id = favourites_->get_folders()[0].id;

    // make_fav_menu hands over ownership of the menu, so each one is held in a unique_ptr. It is
    // built but not shown; the test triggers its actions directly.
    std::unique_ptr<QMenu> item_menu(view.make_fav_menu(row_with(view.tree, "Item #999999")));
    ASSERT_NE(item_menu, nullptr);
    EXPECT_EQ(entries(item_menu.get()),
              (QStringList{"View Order Book", "Remove from Favourites", "Move to Folder"}));
    QMenu* move = entry(item_menu.get(), "Move to Folder")->menu();
    ASSERT_NE(move, nullptr);
    // "&&" shows as one "&" rather than marking a mnemonic.
    EXPECT_EQ(entries(move), QStringList{"Ores && Deeds"});
    move->actions().first()->trigger();
    // A moved item goes to the end of the folder, behind the two already there, and leaves the
    // root in the same step.
    EXPECT_EQ(favourites_->get_folder_item_ids(folder_id),
              (std::vector<int64_t>{kLysterium, 1000302, 999999}));
    EXPECT_EQ(favourites_->get_root_item_ids(), std::vector<int64_t>{kRifle});

    std::unique_ptr<QMenu> folder_menu(view.make_fav_menu(row_with(view.tree, "📁 Ores & Deeds")));
    ASSERT_NE(folder_menu, nullptr);
    EXPECT_EQ(entries(folder_menu.get()), (QStringList{"Rename", "Delete"}));
    // The spaces test the trimming again, and the tags test that a name is not treated as markup.
    dialogs_.queue_text(QString(" <b>x</b> "));
    entry(folder_menu.get(), "Rename")->trigger();
    ASSERT_EQ(dialogs_.calls_of("get_text").size(), 1u);
    EXPECT_EQ(dialogs_.calls_of("get_text")[0].title, "Rename Folder");
    // For a text prompt the port records the prefilled text in `buttons`. It is the stored name
    // with a single "&"; the doubling belongs to menus alone.
    EXPECT_EQ(dialogs_.calls_of("get_text")[0].buttons, QStringList{"Ores & Deeds"});
    EXPECT_EQ(favourites_->get_folders()[0].name, "<b>x</b>");
    EXPECT_TRUE(texts(view.tree).contains("📁 <b>x</b>"));

    // The row is looked up again under its new text, and the menu is built from that row.
    std::unique_ptr<QMenu> renamed(view.make_fav_menu(row_with(view.tree, "📁 <b>x</b>")));
    entry(renamed.get(), "Delete")->trigger();
    EXPECT_TRUE(favourites_->get_folders().empty());
    // Deleting the folder unfiles its three items behind the root's own: the rifle first, then the
    // folder's order unchanged.
    EXPECT_EQ(favourites_->get_root_item_ids(), (std::vector<int64_t>{kRifle, kLysterium, 1000302, 999999}));
    EXPECT_FALSE(texts(view.tree).contains(ExchangeFavouritesView::SEPARATOR_TEXT));

    std::unique_ptr<QMenu> last(view.make_fav_menu(row_with(view.tree, "Opalo Rifle (L)")));
    // "Move to Folder" is gone, because no folder is left to move to.
    EXPECT_EQ(entries(last.get()), (QStringList{"View Order Book", "Remove from Favourites"}));
    entry(last.get(), "Remove from Favourites")->trigger();
    EXPECT_FALSE(favourites_->is_favourite(kRifle));
}

TEST_F(ExchangeViewsTest, MyOrdersSummaryFilterAndStatusSort) {
    // Opening the tab is what starts the load; the test does not ask the store itself.
    load(&exchange::ExchangeStore::my_orders_changed, [this] { views_->set_tab(ExchangeViews::TAB_ORDERS); });
    ExchangeOrdersView& view = *views_->orders_view;
    // Six rows but five orders counted: the closed one is listed and left out of the summary.
    EXPECT_EQ(view.summary->text(), "3 sell · 2 buy orders");
    EXPECT_EQ(view.tree->model()->rowCount(), 6);
    // Asserted because the row is used as an index below, where -1 would read empty cells.
    const int rifle = order_row(7001);
    ASSERT_GE(rifle, 0);
    QStringList cells;
    for (int column = 0; column < ExchangeOrdersModel::COLUMNS; ++column) cells << order_text(rifle, column);
    EXPECT_EQ(cells, (QStringList{"Opalo Rifle (L)", "SELL", "1", "125.00%", "Calypso", "Active", "1d"}));
    EXPECT_EQ(order_text(order_row(7004), ExchangeOrdersView::COL_PLANET), "Any");
    // The expected colour comes from the same table the views use, so a change of palette does not
    // break this test.
    EXPECT_EQ(
        view.orders->index(rifle, ExchangeOrdersView::COL_STATUS).data(Qt::ForegroundRole).value<QColor>(),
        QColor(QString::fromUtf8(exchange::constants::status_color("active"))));

    view.buy_button->click();
    EXPECT_EQ(view.tree->model()->rowCount(), 2);
    // The summary keeps counting the whole list while the filter shows just the two buy orders.
    EXPECT_EQ(view.summary->text(), "3 sell · 2 buy orders");
    view.all_button->click();

    // The status column sorts by the rank of a state and not by its word: by the alphabet "Closed"
    // would come second, right after "Active", and here it is last.
    view.tree->sortByColumn(ExchangeOrdersView::COL_STATUS, Qt::AscendingOrder);
    QStringList states;
    for (int i = 0; i < view.tree->model()->rowCount(); ++i)
        states << order_text(i, ExchangeOrdersView::COL_STATUS);
    EXPECT_EQ(states, (QStringList{"Active", "Stale", "Expired", "Terminated", "Terminated", "Closed"}));
}

// In the window and on the page a list's cell text starts where its header's does.
TEST(ExchangeLists, HeaderAndCellTextStartTogether) {
    for (const ExchangeLook* look : {&ExchangeLook::overlay(), &ExchangeLook::page()}) {
        QWidget host;
        QTreeWidget* tree = look->list_tree(QStringList{"Name", "Qty"}, std::array<int, 1>{60}, &host);
        // The item belongs to the tree and goes with it when `host` leaves the scope, before the
        // next look is tried.
        tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("Nanotech Rifle"), QStringLiteral("3")}));
        tree->resize(400, 160);
        host.resize(400, 160);
        // Shown at a fixed size before measuring, because Qt puts off layout and header geometry
        // until a widget is shown.
        host.show();
        const auto starts = test::column_text_starts(*tree);
        // The two positions cannot be read without a result, so this stops the test, and the
        // second look is then not measured.
        ASSERT_TRUE(starts.has_value()) << (look == &ExchangeLook::page() ? "page" : "overlay");
        // Two pixels of tolerance leave room for the different ways a style draws a header and a
        // cell.
        EXPECT_NEAR(starts->header, starts->cell, 2) << (look == &ExchangeLook::page() ? "page" : "overlay");
    }
}

// Each column sorts by its own key, as the window's header asks; the page's
// list keeps state-then-category order whatever is asked.
TEST(ExchangeOrdersModelTest, EachColumnSortsByItsKey) {
    // Three orders with gaps on purpose: order 2 has no quantity, an empty planet and no bump
    // time, order 3 has no `updated`. The list is shared and const, so both models below can show
    // it without one disturbing the other.
    auto orders = std::make_shared<const exchange::order_utils::KeyedOrders>(
        exchange::order_utils::keyed_orders(Json::parse(R"([
        {"id": 1, "type": "SELL", "_item_name": "Beta", "quantity": 5, "markup": 110, "planet": "Calypso",
         "_state": "active", "bumped_at": "2024-01-02T00:00:00Z", "updated": "2023-01-01T00:00:00Z"},
        {"id": 2, "type": "BUY", "_item_name": "Alpha", "quantity": null, "markup": 120, "planet": "",
         "_state": "closed", "updated": "2024-01-03T00:00:00Z"},
        {"id": 3, "type": "SELL", "_item_name": "Gamma", "quantity": 2, "markup": 105.5, "planet": "Arkadia",
         "_state": "stale", "bumped_at": "2024-01-01T00:00:00Z"}])")));
    const auto ids = [](const ExchangeOrdersModel& model) {
        std::vector<int> shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.push_back(model.order(row)->at("id").get<int>());
        return shown;
    };
    ExchangeOrdersModel model(/*sortable*/ true);
    // A view sorts its model before it has a list to show.
    model.sort(ExchangeOrdersModel::COL_ITEM, Qt::AscendingOrder);
    EXPECT_EQ(model.rowCount(), 0);
    // This sort is asked for while the model is empty and has to hold for the list set next.
    model.sort(ExchangeOrdersModel::COL_UPDATED, Qt::DescendingOrder);
    model.set_orders(orders, "all", std::chrono::system_clock::now());
    // Order 2 has no bump time and counts by `updated`, a day after order 1's bump, which is a day
    // after order 3's. Newest first that gives 2, 1, 3.
    EXPECT_EQ(ids(model), (std::vector<int>{2, 1, 3})) << "newest first at the start";
    // Active and stale orders count as open, which makes two sells. The one buy order is closed,
    // so there are no open buys.
    EXPECT_EQ(model.open_sells(), 2);
    EXPECT_EQ(model.open_buys(), 0);
    struct Case {
        int column;
        Qt::SortOrder order;
        std::vector<int> ids;
    };
    // The gaps sort low: order 2 leads by quantity, its null coming before 2 and 5, and by planet,
    // before "Arkadia" and "Calypso". By side, BUY precedes SELL and the two sells stay 1, 3. By
    // status the rank is active, stale, closed.
    const std::vector<Case> cases = {
        {ExchangeOrdersModel::COL_ITEM, Qt::AscendingOrder, {2, 1, 3}},
        {ExchangeOrdersModel::COL_SIDE, Qt::AscendingOrder, {2, 1, 3}},
        {ExchangeOrdersModel::COL_QTY, Qt::AscendingOrder, {2, 3, 1}},
        {ExchangeOrdersModel::COL_MARKUP, Qt::DescendingOrder, {2, 1, 3}},
        {ExchangeOrdersModel::COL_PLANET, Qt::AscendingOrder, {2, 3, 1}},
        {ExchangeOrdersModel::COL_STATUS, Qt::AscendingOrder, {1, 3, 2}},
        {ExchangeOrdersModel::COL_UPDATED, Qt::AscendingOrder, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        model.sort(c.column, c.order);
        EXPECT_EQ(ids(model), c.ids);
    }
    // A new list keeps the sort asked for last; a side lists only its orders.
    model.set_orders(orders, "SELL", std::chrono::system_clock::now());
    // The last case left the update column ascending, so the older order 3 comes before order 1,
    // and the buy order is filtered out.
    EXPECT_EQ(ids(model), (std::vector<int>{3, 1}));
    EXPECT_EQ(model.open_sells(), 2);

    ExchangeOrdersModel page(/*sortable*/ false);
    page.set_orders(orders, "all", std::chrono::system_clock::now());
    page.sort(ExchangeOrdersModel::COL_ITEM, Qt::AscendingOrder);
    // Sorting by item would give 2, 1, 3. The unsortable model ignores the request and stays with
    // active, stale, closed, which is 1, 3, 2.
    EXPECT_EQ(ids(page), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(page.index(0, ExchangeOrdersModel::COL_QTY).data().toString(), "5");
    // Row 2 holds order 2, whose null quantity is shown as 1 and whose empty planet as "Any".
    EXPECT_EQ(page.index(2, ExchangeOrdersModel::COL_QTY).data().toString(), "1");
    EXPECT_EQ(page.index(2, ExchangeOrdersModel::COL_PLANET).data().toString(), "Any");
    // Three orders fill rows 0 to 2, so row 3 is just past the end and gives no order instead of
    // reading beyond the list.
    EXPECT_FALSE(page.order(3).has_value());
}

TEST(ExchangeOrdersOrder, ByStateThenTheEnrichedCategoryOrder) {
    // "Gizmo" is no category the sort knows, while "Weapon" is one, so the two items fall on
    // different sides of the order.
    const Json items =
        Json::parse(R"([{"i": 1, "n": "Gizmo", "t": "Gizmo"}, {"i": 2, "n": "Gun", "t": "Weapon"}])");
    const auto lookup = exchange::order_utils::make_item_lookup(items);
    // An unknown item, an item of no known category ("Other"), a weapon, and an
    // order without the enrichment's key; then one stale order.
    Json orders = exchange::order_utils::enrich_orders(
        Json::parse(R"([{"id": 1, "item_id": 999}, {"id": 2, "item_id": 1}, {"id": 3, "item_id": 2},
                        {"id": 4, "item_id": 999}, {"id": 5, "item_id": 2}])"),
        lookup, std::chrono::system_clock::now());
    // The states are set by hand after the enrichment, so the result does not depend on what it
    // made of the current time.
    for (Json& order : orders) order["_state"] = "active";
    // Order 4 has the same unknown item as order 1, so the missing key is what sets them apart.
    // Order 5 is a weapon like order 3, but stale.
    orders[3].erase("_category_order");
    orders[4]["_state"] = "stale";
    ExchangeOrdersModel page(/*sortable*/ false);
    page.set_orders(std::make_shared<const exchange::order_utils::KeyedOrders>(
                        exchange::order_utils::keyed_orders(std::move(orders))),
                    "all", std::chrono::system_clock::now());
    std::vector<int> ids;
    for (int row = 0; row < page.rowCount(); ++row) ids.push_back(page.order(row)->at("id").get<int>());
    // The weapon leads, then 1 and 2, then 4 without its key. Order 5 ends the list although it is
    // a weapon, because state is compared before category.
    EXPECT_EQ(ids, (std::vector<int>{3, 1, 2, 4, 5}));
}

TEST_F(ExchangeViewsTest, MyOrdersMenusAndDoubleClicks) {
    QSignalSpy opened(views_.get(), &ExchangeViews::dialog_opened);
    load(&exchange::ExchangeStore::my_orders_changed, [this] { views_->set_tab(ExchangeViews::TAB_ORDERS); });
    ExchangeOrdersView& view = *views_->orders_view;

    // An expired order can no longer be edited or closed, so its menu has the book alone, and a
    // double-click takes that way too.
    std::unique_ptr<QMenu> expired(view.make_orders_menu(order_row(7003)));
    EXPECT_EQ(entries(expired.get()), QStringList{"View Order Book"});
    view.on_order_double_clicked(order_row(7003));
    EXPECT_EQ(views_->active_tab(), ExchangeViews::TAB_BROWSE);
    EXPECT_EQ(views_->browse->order_book->current_item(), 6000401);
    EXPECT_TRUE(opened.isEmpty());

    // Editing opens the order's own item, whatever book is open.
    std::unique_ptr<QMenu> active(view.make_orders_menu(order_row(7002)));
    // This menu is built while Browse still holds the book of 6000401. Its actions must follow
    // order 7002 and not that book.
    EXPECT_EQ(entries(active.get()), (QStringList{"Edit", "View Order Book", "Close"}));
    entry(active.get(), "Edit")->trigger();
    ASSERT_EQ(opened.size(), 1);
    // The signal carries the dialog as its base frame, so it is cast down; a null result means
    // that some other dialog was opened.
    auto* dialog = qobject_cast<OrderDialog*>(opened.at(0).at(0).value<ExchangeDialogFrame*>());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->side, "BUY");
    // The dialog gets both the item and the order: the item proves that the open book was not
    // used, the order that this is an edit.
    EXPECT_EQ(member(dialog->slim, "i"), kLysterium);
    EXPECT_EQ(member(dialog->order, "id"), 7002);
    // On an active order a double-click edits, where on the expired one above it opened the book.
    view.on_order_double_clicked(order_row(7001));
    ASSERT_EQ(opened.size(), 2);
    dialog = qobject_cast<OrderDialog*>(opened.at(1).at(0).value<ExchangeDialogFrame*>());
    EXPECT_EQ(dialog->side, "SELL");

    // The menu was made before both dialogs and still acts on 7002. The reload of the orders after
    // the DELETE is what ends the wait.
    load(&exchange::ExchangeStore::my_orders_changed, [&] { entry(active.get(), "Close")->trigger(); });
    EXPECT_EQ(requests("DELETE", "/api/market/exchange/orders/7002"), 1u);
}

TEST_F(ExchangeViewsTest, BumpAllComesBackAfterAFailure) {
    load(&exchange::ExchangeStore::my_orders_changed, [this] { views_->set_tab(ExchangeViews::TAB_ORDERS); });
    // The fault is in place before the click, so this bump is the one that fails.
    fake_.add_fault(fake::Fault::reply("POST", "/api/market/exchange/orders/bump-all", 500, Json::object()));
    QPushButton* bump = views_->orders_view->bump_all_button;
    bump->click();
    // The click changes text and state at once, before any reply, which keeps a second click from
    // sending a second bump.
    EXPECT_EQ(bump->text(), "Bumping...");
    EXPECT_FALSE(bump->isEnabled());
    // The button has to come back on the failure path as well; otherwise one failed bump would
    // leave it disabled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bump->isEnabled(); }, test::kWaitMs));
    EXPECT_EQ(bump->text(), "Bump All");
}

TEST_F(ExchangeViewsTest, InventoryDemandMissingItemsAndMenus) {
    load(&exchange::ExchangeStore::inventory_changed,
         [this] { views_->set_tab(ExchangeViews::TAB_INVENTORY); });
    const QAbstractItemModel* model = views_->inventory_view->tree->model();
    // Asserted because rows 0 to 5 are read by number below.
    ASSERT_EQ(model->rowCount(), 6);
    const auto row = [&](int i) {
        QStringList cells;
        for (int column = 0; column < 5; ++column) cells << model->index(i, column).data().toString();
        return cells;
    };
    // The last cell is the demand with a count in brackets. It is a percentage for this item and
    // an added amount, "+40.00", for the one in row 2.
    EXPECT_EQ(row(0), (QStringList{"Lysterium Ingot", "Material", "1200", "12.00", "101.50% (7)"}));
    EXPECT_EQ(row(1), (QStringList{"Sollomate Opalo", "Weapon", "1", "12.50", ""}));
    EXPECT_EQ(row(2)[4], "+40.00 (2)");
    EXPECT_EQ(model->index(0, 4).data(Qt::ForegroundRole).value<QColor>(), QColor("#4ade80"));
    // Without demand the cell is empty and also has no colour of its own, so the view falls back
    // to its palette.
    EXPECT_FALSE(model->index(1, 4).data(Qt::ForegroundRole).isValid());
    // An id without a known item is listed by number, with its quantity but no type or value.
    EXPECT_EQ(row(4), (QStringList{"#424242", "", "1", "", ""}));
    EXPECT_EQ(row(5)[0], "#0");

    std::unique_ptr<QMenu> menu(views_->inventory_view->make_inv_menu(0));
    EXPECT_EQ(entries(menu.get()), (QStringList{"Sell", "View Order Book"}));
    // Row 5 is the "#0" entry, which names no item to sell or look up. Row -1 is what an invalid
    // index gives, as for a click below the last row.
    EXPECT_EQ(views_->inventory_view->make_inv_menu(5), nullptr);
    EXPECT_EQ(views_->inventory_view->make_inv_menu(-1), nullptr);
    views_->inventory_view->on_inv_double_clicked(5);
    EXPECT_EQ(views_->active_tab(), ExchangeViews::TAB_INVENTORY);

    QSignalSpy opened(views_.get(), &ExchangeViews::dialog_opened);
    entry(menu.get(), "Sell")->trigger();
    ASSERT_EQ(opened.size(), 1);
    auto* dialog = qobject_cast<OrderDialog*>(opened.at(0).at(0).value<ExchangeDialogFrame*>());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->side, "SELL");
    // A null order marks the dialog as one for a new order; editing passes the order itself.
    EXPECT_TRUE(dialog->order.is_null());
}

TEST_F(ExchangeViewsTest, InventorySearchRunsOnceAfterTheLastKeystroke) {
    load(&exchange::ExchangeStore::inventory_changed,
         [this] { views_->set_tab(ExchangeViews::TAB_INVENTORY); });
    ExchangeInventoryView& view = *views_->inventory_view;
    EXPECT_EQ(view.search_timer->interval(), 300);
    EXPECT_TRUE(view.search_timer->isSingleShot());
    QSignalSpy filtered(&view, &ExchangeInventoryView::filtered);
    // All three texts are set without returning to the event loop, so the timer restarts twice and
    // cannot fire in between.
    for (const char* text : {"l", "ly", "lys"}) view.search->setText(text);
    EXPECT_TRUE(filtered.isEmpty());
    // The old rows stay until the timer fires; typing alone changes nothing in the list.
    EXPECT_EQ(view.tree->model()->rowCount(), 6);
    ASSERT_TRUE(filtered.wait(test::kWaitMs));
    // An idle timer shows that no second run is pending, which makes the count of one below final.
    EXPECT_FALSE(view.search_timer->isActive());
    EXPECT_EQ(filtered.size(), 1);
    // "lys" finds "Lysterium Ingot", so the search ignores case and matches part of a name.
    EXPECT_EQ(texts(view.tree), QStringList{"Lysterium Ingot"});
}

TEST_F(ExchangeViewsTest, TradeRequestRows) {
    load(&exchange::ExchangeStore::trade_requests_changed,
         [this] { views_->set_tab(ExchangeViews::TAB_TRADES); });
    QTreeWidget* tree = views_->trades_view->tree;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QStringList cells;
    for (int i = 0; i < 2; ++i)
        for (int column = 0; column < 4; ++column) cells << tree->topLevelItem(i)->text(column);
    // The first four cells are row 0, the other four row 1, whose first column shows "9" where the
    // first row has a name.
    EXPECT_EQ(cells, (QStringList{"John Roe", "2", "Pending", "2h", "9", "1", "Accepted", "10m"}));
}

TEST_F(ExchangeViewsTest, EmptyInventoryAndTradeListsSayWhy) {
    ui::EmptyState* inventory = views_->inventory_view->empty_state;
    ui::EmptyState* trades = views_->trades_view->empty_state;
    load(&exchange::ExchangeStore::inventory_changed,
         [this] { views_->set_tab(ExchangeViews::TAB_INVENTORY); });
    // isVisibleTo(tree) asks whether the notice would show if the tree did, so the answer does not
    // need a window on the screen.
    EXPECT_FALSE(inventory->isVisibleTo(views_->inventory_view->tree));
    // A search that matches nothing says so, not that the inventory is empty.
    views_->inventory_view->search->setText("zzqx");
    // The spy can follow setText() because the filter waits for the timer, which cannot fire
    // before the event loop runs.
    QSignalSpy filtered(views_->inventory_view, &ExchangeInventoryView::filtered);
    ASSERT_TRUE(filtered.wait(test::kWaitMs));
    EXPECT_TRUE(inventory->isVisibleTo(views_->inventory_view->tree));
    EXPECT_EQ(inventory->text(), QString::fromUtf8(NO_INVENTORY_MATCH_TEXT));

    fake_.add_fault(fake::Fault::reply("GET", "/api/users/inventory", 200, Json::array()));
    fake_.add_fault(fake::Fault::reply("GET", "/api/market/trade-requests", 200, Json::array()));
    // With the search still set, an empty list could also mean "no match"; clearing it first
    // leaves the empty inventory as the one reason.
    views_->inventory_view->search->clear();
    // The tab is already open, so the store is asked directly. The trades tab below has not been
    // opened yet and loads by itself.
    load(&exchange::ExchangeStore::inventory_changed, [this] { store_->load_inventory(); });
    EXPECT_TRUE(inventory->isVisibleTo(views_->inventory_view->tree));
    EXPECT_EQ(inventory->text(), QString::fromUtf8(NO_INVENTORY_TEXT));
    load(&exchange::ExchangeStore::trade_requests_changed,
         [this] { views_->set_tab(ExchangeViews::TAB_TRADES); });
    EXPECT_EQ(views_->trades_view->tree->topLevelItemCount(), 0);
    EXPECT_TRUE(trades->isVisibleTo(views_->trades_view->tree));
    EXPECT_EQ(trades->text(), QString::fromUtf8(NO_TRADE_REQUESTS_TEXT));
}

TEST_F(ExchangeViewsTest, SignedOutShowsLogInLabelsAndOpensNothing) {
    // Signed in at first, so the model has rows before the token goes. Otherwise an empty list
    // could explain why nothing opens.
    load(&exchange::ExchangeStore::my_orders_changed, [this] { views_->set_tab(ExchangeViews::TAB_ORDERS); });
    tokens_.set_token(std::nullopt);
    QSignalSpy opened(views_.get(), &ExchangeViews::dialog_opened);
    views_->orders_view->set_order_filter("SELL");
    EXPECT_TRUE(views_->orders_view->tree->isHidden());
    EXPECT_FALSE(views_->orders_view->login_label->isHidden());
    EXPECT_FALSE(views_->orders_view->bump_all_button->isEnabled());
    // The hidden tree keeps its rows.
    EXPECT_EQ(views_->orders_view->tree->model()->rowCount(), 6);
    // The row is still found, so it is the missing sign-in that stops the dialog. The sale is
    // called directly, past any button or menu.
    views_->orders_view->on_order_double_clicked(order_row(7001));
    views_->inventory_view->sell_inventory_item(kLysterium);
    EXPECT_TRUE(opened.isEmpty());
    // Neither of these tabs was opened in this test, and their labels must be right all the same.
    for (QLabel* label : {views_->inventory_view->login_label, views_->trades_view->login_label})
        EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(views_->inventory_view->login_label->text(), "Log in to view your inventory");
    EXPECT_EQ(views_->trades_view->login_label->text(), "Log in to view trade requests");
}

}  // namespace
}  // namespace vardant::ui
