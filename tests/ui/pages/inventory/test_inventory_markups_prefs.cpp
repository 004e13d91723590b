// Markup editing and the view preferences of the inventory page against the
// fake service: what each edit sends and shows, refused saves, and the
// preferences read from the settings and the account and saved once per burst.
#include <gtest/gtest.h>

#include "client/api/api_events.h"
#include "client/core/config.h"
#include "client/core/config_values.h"
#include "client/ui/pages/inventory/inventory_views.h"
#include "client/ui/pages/inventory/markup_editor.h"
#include "client/ui/theme.h"
#include "tests/support/ui/qt_print.h"
#include "tests/ui/pages/inventory/page_harness.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>

namespace vardant::ui {
namespace {

using fake::Fault;
using namespace std::chrono_literals;

// Edits markups and changes view preferences on an inventory page that talks to a fake service,
// then compares the requests sent, the cells shown and the settings written. The markup editor is
// modal, so its answer is queued before the step that opens it. An accepted edit shows at once
// while its request goes out in the background, so tests wait on request counts or log lines.
// Preferences are applied from the settings first and from the account when its reply arrives, and
// a change is saved after a short pause that gathers a burst.
const char kMarkups[] = "/api/users/inventory/markups";
const char kPreferences[] = "/api/users/preferences";

// Matches the whole label exactly and gives null when there is none; the callers click the result
// unchecked, so a renamed button has to be renamed in the tests too.
QPushButton* button(QWidget* dialog, const QString& text) {
    for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
        if (candidate->text() == text) return candidate;
    return nullptr;
}

class InventoryMarkupsTest : public ::testing::Test {
protected:
    test::PageHarness h;

    InventoryPage& loaded_page() { return h.loaded_page(); }

    // Clicks the Markup cell of `name`, types `text` and presses `press`.
    // `meanwhile` runs while the editor is open.
    void edit(InventoryPage& page, const QString& name, const QString& text, const QString& press = "Save",
              std::function<void()> meanwhile = {}) {
        // Queued before the click, because the click opens the modal editor and returns only after
        // it has closed. `meanwhile` runs before anything is typed.
        test::answer_next_modal([text, press, meanwhile](QWidget* dialog) {
            if (meanwhile) meanwhile();
            auto* input = dialog->findChild<QLineEdit*>();
            input->setText(text);
            button(dialog, press)->click();
        });
        QTreeView* list = page.list_view();
        const QModelIndex row = test::row_named(list, name);
        const QRect cell = list->visualRect(row);
        // The x comes from the header and the y from the row, so the click lands 4 pixels inside
        // the Markup column whichever column the row's index points at.
        const int x = list->header()->sectionViewportPosition(COL_MARKUP) + 4;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, cell.center().y()));
    }

    // Counts only the "write" entries, so other file operations in the journal do not raise the
    // number.
    std::size_t writes() const {
        std::size_t count = 0;
        for (const auto& call : h.config_ops.journal()) count += call == "write" ? 1 : 0;
        return count;
    }
};

TEST_F(InventoryMarkupsTest, EditsSendTheirRequestAndShowAtOnce) {
    InventoryPage& page = loaded_page();
    struct Case {
        QString name;
        QString typed;
        std::string method;
        std::string body;  // empty for DELETE
        QString total;
        bool accent;
    };
    // The order matters, as the cases share one page. The pistol's value is 18.00: at 120% the
    // total is 21.60, and after the reset it is 23.40, which is 130% and no longer in the accent
    // colour. Typing 100 therefore removes the user's own markup and does not store 100%.
    const std::vector<Case> cases = {
        {"Sample Rifle", "+1.5", "PUT", R"({"items":[{"item_id":2001,"markup":1.5}]})", "44.00", true},
        {"Sample Pistol (L)", "120%", "PUT", R"({"items":[{"item_id":2002,"markup":120.0}]})", "21.60", true},
        {"Sample Pistol (L)", "100", "DELETE", "", "23.40", false},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        edit(page, c.name, c.typed);
        const QModelIndex row = test::row_named(page.list_view(), c.name);
        // Checked before waiting for the request, so the new total does not depend on the
        // service's answer.
        EXPECT_EQ(test::cell_text(row, COL_TOTAL), c.total) << c.typed.toStdString();
        EXPECT_EQ(test::cell_colour(row, COL_TOTAL) == QColor(theme::ACCENT), c.accent)
            << c.typed.toStdString();
        ++sent;
        ASSERT_TRUE(test::wait_for([&] {
            // The counts run over the whole test, so the sum of PUTs and DELETEs must grow by one
            // per case. Only the pistol, item 2002, is ever reset.
            return h.requests("PUT", kMarkups) + h.requests("DELETE", std::string(kMarkups) + "/2002") ==
                   sent;
        }));
        if (c.method == "PUT") {
            // Comparing the dumped text also pins how the numbers are written, such as 120.0.
            EXPECT_EQ(Json::parse(h.service.fake.requests_to("PUT", kMarkups).back().body).dump(), c.body);
        }
    }
    EXPECT_EQ(page.summary_label()->text(),
              "7 items  |  TT: 78.05 PED  |  Est: 97.98 PED  |  Unknown: 3.25 PED");
}

TEST_F(InventoryMarkupsTest, AnEditAcceptedAfterASignOutIsDropped) {
    InventoryPage& page = loaded_page();
    // The sign-out happens while the editor is open, so Save is pressed when there is no longer an
    // account to save to.
    edit(page, "Sample Rifle", "+1.5", "Save", [this] { h.sign_out(); });
    page.cleanup();  // joins the page's workers
    EXPECT_EQ(h.requests("PUT", kMarkups), 0u);
    EXPECT_EQ(page.status_label()->text(), "Log in to view your inventory.");
}

TEST_F(InventoryMarkupsTest, TextThatIsNoNumberKeepsTheEditorOpen) {
    InventoryPage& page = loaded_page();
    QStringList states;
    test::answer_next_modal([&](QWidget* dialog) {
        auto* input = dialog->findChild<QLineEdit*>();
        EXPECT_EQ(input->placeholderText(), "+0.00");
        // "nan" and "inf" are here because common number parsers accept them, and a markup has to
        // be finite. Empty text is refused as well; removing a markup is left to Clear.
        for (const char* text : {"abc", "nan", "inf", ""}) {
            input->setText(text);
            button(dialog, "Save")->click();
            states.append(dialog->isVisible() ? "open" : "closed");
        }
        // The editor is still open after four refusals, and start_markup_edit returns only when it
        // closes.
        button(dialog, "Cancel")->click();
    });
    page.start_markup_edit(record_index(test::row_named(page.list_view(), "Sample Rifle")));
    EXPECT_EQ(states, (QStringList{"open", "open", "open", "open"}));
    QCoreApplication::processEvents();
    EXPECT_EQ(h.requests("PUT", kMarkups), 0u);
    EXPECT_EQ(test::cell_text(test::row_named(page.list_view(), "Sample Rifle"), COL_MARKUP), "+15.00");
}

TEST_F(InventoryMarkupsTest, EditorShowsTheCurrentMarkupAndClearAlwaysDeletes) {
    InventoryPage& page = loaded_page();
    QString shown, placeholder;
    test::answer_next_modal([&](QWidget* dialog) {
        // Copied out while the dialog exists, and compared after it has closed.
        shown = dialog->findChild<QLineEdit*>()->text();
        placeholder = dialog->findChild<QLineEdit*>()->placeholderText();
        button(dialog, "Cancel")->click();
    });
    page.start_markup_edit(record_index(test::row_named(page.list_view(), "Sample Pistol (L)")));
    EXPECT_EQ(shown, "150.0");
    // The pistol's markup is a percentage, so its neutral value is 100.00%, while the rifle's is
    // an amount added and has +0.00.
    EXPECT_EQ(placeholder, "100.00%");
    // The deed has no markup stored at the service, yet Clear still sends its DELETE.
    edit(page, "Sample Deed", "", "Clear");
    ASSERT_TRUE(
        test::wait_for([&] { return h.requests("DELETE", std::string(kMarkups) + "/1000002") == 1; }));
    // The service knew no markup (404): logged, nothing shown.
    ASSERT_TRUE(test::wait_for(
        [&] { return h.log.contains("[Vardant.Inventory] Failed to save markup: Save failed"); }));
    EXPECT_TRUE(h.dialogs.boxes().empty());
    // Mystery Thing has no catalogue id: a click opens nothing.
    page.start_markup_edit(record_index(test::row_named(page.list_view(), "Mystery Thing")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(InventoryMarkupsTest, ARefusedSaveKeepsTheLocalValue) {
    // Atomic, since the event may be published from the worker that made the request.
    std::atomic<int> scope_errors{0};
    h.service.bus.subscribe(api::api_scope_error_event,
                            [&](const api::ApiScopeErrorEvent&) { ++scope_errors; });
    // Both saves below have to be refused, so the fault must outlast the first request.
    h.service.fake.add_fault(Fault::reply("PUT", kMarkups, 403, Json{{"error", "insufficient_scope"}}, 0));
    InventoryPage& page = loaded_page();
    edit(page, "Sample Rifle", "2");
    edit(page, "Sample Rifle", "3");
    ASSERT_TRUE(test::wait_for(
        [&] { return h.log.count("[Vardant.Inventory] Failed to save markup: Save failed") == 2; }));
    // Two refusals, but the missing scope is announced once.
    EXPECT_EQ(scope_errors.load(), 1);
    EXPECT_TRUE(h.dialogs.boxes().empty());
    // The last typed value stays in the cell although the service took neither.
    EXPECT_EQ(test::cell_text(test::row_named(page.list_view(), "Sample Rifle"), COL_MARKUP), "+3.00");

    struct Case {
        const char* error;
        bool box;
    };
    // The wording decides, and partly its case: "Permission missing" brings the box, a bare
    // "permission" does not.
    for (const Case c :
         {Case{"HTTP 403", true}, Case{"Access DENIED", true}, Case{"Permission missing", true},
          Case{"Save failed", false}, Case{"permission", false}}) {
        EXPECT_EQ(is_permission_error(c.error), c.box) << c.error;
        const std::size_t before = h.dialogs.boxes().size();
        // Called directly, because the refusals above reached the page as "Save failed", which
        // brings no box.
        page.on_markup_saved(false, c.error);
        EXPECT_EQ(h.dialogs.boxes().size(), before + (c.box ? 1 : 0)) << c.error;
    }
    // No box was open before the loop, so the first one belongs to "HTTP 403".
    EXPECT_EQ(h.dialogs.boxes().front(),
              (test::BoxCall{"warning", "Permission Required",
                             "Saving markups requires the 'inventory:write' permission.\n"
                             "Please log out and log back in to grant this permission.",
                             QMessageBox::Ok, QMessageBox::NoButton}));
}

class InventoryPrefsTest : public InventoryMarkupsTest {};

TEST_F(InventoryPrefsTest, AccountPreferencesArriveWithoutHoldingTheWindow) {
    ASSERT_TRUE(h.service.client->save_preference("inventory.viewPrefs",
                                                  Json{{"view_mode", 1}, {"category", "Weapons"}}));
    h.service.fake.add_fault(Fault::delayed("GET", kPreferences, 1000ms));
    bool fired = false;
    // A zero timer fires only when the event loop turns. That it has fired while the view is still
    // the list shows the window kept running during the one-second wait for the account.
    QTimer::singleShot(0, [&] { fired = true; });
    InventoryPage& page = h.make_page();
    ASSERT_TRUE(test::wait_for([&] { return fired; }));
    EXPECT_EQ(page.view_mode(), VIEW_LIST);  // the account has not answered yet
    ASSERT_TRUE(test::wait_for([&] { return page.view_mode() == VIEW_TREE; }));
    EXPECT_EQ(page.category_box()->currentData().toString(), "Weapons");
    // The account sent two fields; the other two are filled in with "all" before the settings are
    // written.
    EXPECT_EQ(h.service.config.inventory_prefs().dump(),
              R"({"view_mode":1,"planet":"all","category":"Weapons","markup_filter":"all"})");
    EXPECT_EQ(writes(), 1u);
    ASSERT_TRUE(h.wait_loaded());
    EXPECT_EQ(page.tree_view()->model()->rowCount(), 2);  // Box and Crate#A1 hold the weapons
    EXPECT_EQ(h.requests("PUT", kPreferences), 1u);       // the test's own
}

TEST_F(InventoryPrefsTest, AChangeDuringTheFetchWins) {
    ASSERT_TRUE(h.service.client->save_preference("inventory.viewPrefs",
                                                  Json{{"view_mode", 1}, {"category", "Weapons"}}));
    h.service.fake.add_fault(Fault::delayed("GET", kPreferences, 1000ms));
    InventoryPage& page = h.make_page();
    // Made while the reply is held back. The late reply is then dropped as a whole: even
    // view_mode, which the user did not touch, stays on the list.
    page.category_box()->setCurrentIndex(page.category_box()->findData("Armor"));
    // The thread must end first and the events run after it, so that its reply has been delivered
    // before the checks.
    ASSERT_TRUE(test::wait_for([&] { return !test::thread_running("inv-pref-load"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page.view_mode(), VIEW_LIST);
    EXPECT_EQ(page.category_box()->currentData().toString(), "Armor");
}

TEST_F(InventoryPrefsTest, OnlyTheTypedFieldsReachTheSettings) {
    // A string for view_mode, a number for category and an unknown key: none of the three may be
    // taken over.
    ASSERT_TRUE(h.service.client->save_preference("inventory.viewPrefs",
                                                  Json{{"view_mode", "1"}, {"category", 5}, {"x", "y"}}));
    h.service.config.set_inventory_prefs(Json{{"view_mode", 1}});
    InventoryPage& page = h.make_page();
    EXPECT_EQ(page.view_mode(), VIEW_TREE);  // the settings' own, at once
    ASSERT_TRUE(test::wait_for([&] { return writes() == 1; }));
    // The mistyped view_mode becomes the default 0, not the 1 that the settings held before, so
    // the page goes back to the list.
    EXPECT_EQ(h.service.config.inventory_prefs().dump(),
              R"({"view_mode":0,"planet":"all","category":"all","markup_filter":"all"})");
    EXPECT_EQ(page.view_mode(), VIEW_LIST);
}

TEST_F(InventoryPrefsTest, ABurstOfChangesSavesOnce) {
    InventoryPage& page = loaded_page();
    // The fetch has to be over, so that the burst alone accounts for the one write.
    ASSERT_TRUE(test::wait_for([&] { return !test::thread_running("inv-pref-load"); }));
    // The event loop does not run between the three changes, so they fall into one burst and the
    // last, Weapons, is what gets saved.
    for (const char* category : {"Armor", "Tools", "Weapons"})
        page.category_box()->setCurrentIndex(page.category_box()->findData(category));
    ASSERT_TRUE(test::wait_for([&] { return h.requests("PUT", kPreferences) == 1; }));
    EXPECT_EQ(writes(), 1u);
    const auto sent = Json::parse(h.service.fake.requests_to("PUT", kPreferences).back().body);
    EXPECT_EQ(
        sent.dump(),
        R"({"key":"inventory.viewPrefs","data":{"view_mode":0,"planet":"all","category":"Weapons","markup_filter":"all"}})");
    // The next start reads the file the page wrote.
    const Json stored = load_config(h.config_path).inventory_prefs;
    EXPECT_EQ(stored, sent["data"]);
    // A second harness plays the restarted program. It gets only what was read back from the file
    // and is not signed in, so "Weapons" can come from the settings alone.
    test::PageHarness restarted;
    restarted.service.config.set_inventory_prefs(stored);
    restarted.authenticated = false;
    EXPECT_EQ(restarted.make_page().category_box()->currentData().toString(), "Weapons");
}

TEST_F(InventoryPrefsTest, AnEarlyChangeKeepsTheSavedPlanetForTheLoad) {
    h.service.config.set_inventory_prefs(Json{{"planet", "Arkadia"}});
    // Holds the inventory back, so the early save happens before the planet box has Arkadia to
    // offer.
    h.service.fake.add_fault(Fault::delayed("GET", "/api/users/inventory", 700ms));
    InventoryPage& page = h.make_page();
    page.category_box()->setCurrentIndex(page.category_box()->findData("Weapons"));
    ASSERT_TRUE(test::wait_for([&] { return writes() == 1; }));
    // The early save writes what the box shows, "all", while the page still remembers the saved
    // planet.
    EXPECT_EQ(h.service.config.inventory_prefs()["planet"], "all");
    ASSERT_TRUE(h.wait_loaded());
    // Once the load has filled the box, the remembered planet is selected after all.
    EXPECT_EQ(page.planet_box()->currentData().toString(), "Arkadia");
    // Weapons on Arkadia leaves one item, the pistol: 18.00 at 150% gives 27.00.
    EXPECT_EQ(page.summary_label()->text(), "1 items  |  TT: 18.00 PED  |  Est: 27.00 PED");
}

TEST_F(InventoryPrefsTest, CleanupRightAfterAChangeSavesNothing) {
    InventoryPage& page = loaded_page();
    ASSERT_TRUE(test::wait_for([&] { return !test::thread_running("inv-pref-load"); }));
    page.set_view(VIEW_TREE);
    // Follows the change with no turn of the event loop between them, so the save is still pending
    // and cleanup drops it.
    page.cleanup();
    // Gives anything left over a chance to run before the counts are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(h.requests("PUT", kPreferences), 0u);
}

}  // namespace
}  // namespace vardant::ui
