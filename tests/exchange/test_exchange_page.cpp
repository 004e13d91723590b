// The Exchange page: its list on the shared store, its one polling
// registration beside the overlay's, the details button's entity, sign-in
// changes reaching the order book, and a page built before the stores.
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <stdexcept>

#include "client/core/config.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/overlay/exchange_browse_view.h"
#include "client/overlay/exchange_order_book.h"
#include "client/overlay/exchange_views.h"
#include "client/overlay/exchange_overlay.h"
#include "client/ui/app_signals.h"
#include "client/ui/pages/exchange/exchange_page.h"
#include "tests/exchange/exchange_service_test.h"
#include "tests/overlay/overlay_test_rig.h"
#include "tests/support/ui/scripted_dialog_port.h"

namespace vardant::ui {
namespace {

class ExchangePageTest : public test::ExchangeServiceTest {
protected:
    ExchangePageTest() {
        store_ = std::make_shared<exchange::ExchangeStore>(client_, nullptr,
                                                           exchange::ExchangeStoreOptions{&clock_, {}});
        favourites_ = std::make_shared<exchange::FavouritesStore>(client_);
    }

    std::unique_ptr<ExchangePage> make_page() {
        return std::make_unique<ExchangePage>(
            ExchangePageArgs{signals_, store_, favourites_, rig_.config, dialogs_, clock_});
    }

    test::OverlayRig rig_;
    AppSignals signals_;
    test::ScriptedDialogPort dialogs_;
    std::shared_ptr<exchange::ExchangeStore> store_;
    std::shared_ptr<exchange::FavouritesStore> favourites_;
};

TEST_F(ExchangePageTest, PollsOnlyWhileShownBesideTheOverlay) {
    overlay::ExchangeOverlay overlay(
        {rig_.config, rig_.folder.path() / "config.json", store_, favourites_, nullptr, nullptr, &clock_, nullptr});
    overlay.set_wants_visible(true);
    auto page = make_page();
    std::vector<int> counts;
    for (int round = 0; round < 2; ++round) {
        page->show();
        counts.push_back(store_->consumer_count());
        page->hide();
        counts.push_back(store_->consumer_count());
    }
    page->cleanup();
    counts.push_back(store_->consumer_count());
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 2, 1, 1}));
    EXPECT_TRUE(overlay.polling_registered());
}

TEST_F(ExchangePageTest, ListsItemsAndOpensTheBooksEntities) {
    auto page = make_page();
    QSignalSpy loaded(store_.get(), &exchange::ExchangeStore::items_changed);
    page->show();
    ASSERT_TRUE(loaded.wait(test::kWaitMs));
    EXPECT_EQ(page->views->browse->item_tree->model()->rowCount(), 16);

    page->_show_order_book(2000101);
    QSignalSpy entities(&signals_, &AppSignals::open_entity_overlay);
    emit page->views->browse->order_book->details_button->clicked();
    ASSERT_EQ(entities.size(), 1);
    EXPECT_EQ(entities.at(0).at(0).value<Json>(), (Json{{"Name", "Opalo Rifle (L)"}, {"Type", "Weapon"}}));
    EXPECT_TRUE(page->views->browse->order_book->create_sell->isEnabled());
}

TEST_F(ExchangePageTest, APageBeforeTheStoresFails) {
    EXPECT_THROW(ExchangePage(ExchangePageArgs{signals_, nullptr, nullptr, rig_.config, dialogs_, clock_}),
                 std::runtime_error);
}

}  // namespace
}  // namespace vardant::ui
