// Paths, cards, breadcrumbs, short links and the search results list.
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <nlohmann/json.hpp>

#include "client/data/wiki_columns.h"
#include "client/ui/pages/wiki/detail_view.h"
#include "client/ui/pages/wiki/wiki_cards.h"
#include "client/ui/pages/wiki/wiki_search_results.h"
#include "client/ui/pages/wiki/wiki_table_view.h"
#include "client/ui/widgets/fancy_table.h"
#include "client/ui/widgets/load_failure_notice.h"
#include "tests/fake_service/fault_cases.h"
#include "tests/ui/pages/wiki/wiki_test_support.h"

namespace vardant::test {
namespace {

using ui::WikiCard;

// Drives a whole wiki page by path and checks what it then holds: a card grid, a leaf table, a
// detail view, search results, a failure notice or a placeholder, whose text this helper reads.
// navigate_to sets the path and announces it, while set_sub_state restores a path from the history
// in silence. Tables and entries arrive after their lists load, so the tests wait for them before
// looking inside. Canned replies and faults are added to the fake before the page that should meet
// them is made.
QString placeholder_text(QWidget* content) {
    auto* label = content ? content->findChild<QLabel*>(QStringLiteral("wikiPlaceholder")) : nullptr;
    return label ? label->text() : QString();
}

class WikiNavigation : public WikiTest {};

TEST_F(WikiNavigation, SamePathEmitsNothingAndHistoryRestoresWithoutEmitting) {
    auto page = make_page();
    QSignalSpy changed(page.get(), &ui::PageBase::navigation_changed);
    page->navigate_to({"Tools"});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toStringList(), QStringList{"Tools"});
    // Kept only to compare addresses: the same path must leave this widget in place, while a
    // restore must replace it.
    QWidget* grid = page->current_content();
    page->navigate_to({"Tools"});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(page->current_content(), grid);

    page->set_sub_state(QVariant(QStringList{"Tools"}));
    EXPECT_NE(page->current_content(), grid);  // rebuilt
    page->set_sub_state(QVariant());           // a null state is ignored
    // The empty list is the wiki's home, unlike the null state above, and is restored without a
    // signal too. The breadcrumb bar is hidden there.
    page->set_sub_state(QVariant(QStringList{}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(page->breadcrumb_bar()->isVisible());
}

TEST_F(WikiNavigation, PathsShowGridsLeavesAndPlaceholders) {
    auto page = make_page();
    EXPECT_EQ(page->current_content()->findChildren<WikiCard*>().size(), 21);

    page->navigate_to({"Medical Tools"});
    EXPECT_EQ(page->current_content()->findChildren<WikiCard*>().size(), 2);

    // The category and its leaf share a name, so the path repeats it: one part shows the cards,
    // two parts show the table.
    page->navigate_to({"Medical Tools", "Medical Tools"});
    ASSERT_TRUE(wait_for([&] { return page->leaf_table("Medical Tools") != nullptr; }));
    EXPECT_EQ(page->leaf_table("Medical Tools")->page_type_id(), "medicaltools");

    // An unknown child and a section without content end in the same placeholder instead of a
    // blank page.
    page->navigate_to({"Attachments", "Bogus"});
    EXPECT_EQ(placeholder_text(page->current_content()), "Coming soon — this section is under development.");
    page->navigate_to({"Guides"});
    EXPECT_EQ(placeholder_text(page->current_content()), "Coming soon — this section is under development.");

    // Eight cards: two full rows and a third of two cards and one spacer.
    auto* grid = ui::make_card_grid(ui::category_cards(data::INFO_CATEGORIES), [](const QString&) {});
    auto* layout = qobject_cast<QGridLayout*>(grid->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->rowCount(), 3);
    EXPECT_EQ(grid->findChildren<QWidget*>(QStringLiteral("cardSpacer")).size(), 1);
    // The grid was made without a parent, so nothing else would delete it.
    delete grid;
}

TEST_F(WikiNavigation, AFailedListSaysWhatFailedInsteadOfAnEmptyTable) {
    // Replaces the client before any page is made, with a folder of its own under the test's
    // directory.
    data_ = impatient_data_client(config_, dir_.path() / "faults");
    for (const auto& c : fake::page_fault_cases("GET", "/pub/*")) {
        SCOPED_TRACE(c.name);
        // Each round starts clean: the last fault is removed, answers still held are let go, and
        // the cache is emptied. With a cached list the page would have no need to ask the fake and
        // would never meet the fault.
        fake_.clear_faults();
        fake_.release_delayed();
        data_->invalidate_cache();
        fake_.add_fault(c.fault);
        auto page = make_page();
        page->navigate_to({"Medical Tools", "Medical Tools"});
        // Looks at the page's content anew on each call, because loading and retrying replace it.
        // It is null while something other than a notice is shown.
        const auto notice = [&] { return qobject_cast<ui::LoadFailureNotice*>(page->current_content()); };
        // The longer limit leaves room for faults that show up only after the client has run out
        // of patience.
        ASSERT_TRUE(wait_for([&] { return notice() != nullptr; }, 20000));
        // Compares only the start, so the notice may go on after the reason.
        EXPECT_TRUE(notice()->message().startsWith(
            QString::fromStdString("Failed to load Medical Tools: " + c.shown)))
            << notice()->message().toStdString();
        EXPECT_EQ(page->leaf_table("Medical Tools"), nullptr);

        // The fault has to be gone before the click, or the retry would meet it again.
        fake_.clear_faults();
        fake_.release_delayed();
        notice()->retry_button()->click();
        ASSERT_TRUE(wait_for([&] { return page->leaf_table("Medical Tools") != nullptr; }, 20000));
        // An empty table would also satisfy the wait above, so the rows are counted too.
        EXPECT_GT(page->leaf_table("Medical Tools")->table()->total_count(), 0);
    }
}

TEST_F(WikiNavigation, SavedColumnChoicesThatAreNoListsOfTextsReadAsNone) {
    // The first three are a bare text, a list with a number in it and an empty list, and all fall
    // back to the defaults. The fourth is a valid list whose middle key is no column.
    config_.set_wiki_column_prefs(Json::parse(
        R"({"refiners": "oops", "scanners": ["upm", 3], "finders": [], "medicaltools": ["hpp", "nope", "upm"]})"));
    struct Case {
        QStringList path;
        std::vector<std::string> chosen;
        size_t columns;  // Name included
    };
    const std::vector<Case> cases{
        {{"Tools", "Refiners"}, data::DEFAULT_COLUMNS("refiners"), 7},
        {{"Tools", "Scanners"}, data::DEFAULT_COLUMNS("scanners"), 9},
        {{"Tools", "Finders"}, data::DEFAULT_COLUMNS("finders"), 12},
        // An unknown key is skipped, the others keep their order.
        {{"Medical Tools", "Medical Tools"}, {"hpp", "nope", "upm"}, 3},
    };
    auto page = make_page();
    // Wide enough for every chosen column: below the compact breakpoint the
    // tables settle on their first few columns.
    page->resize(ui::COMPACT_WIDTH_BREAKPOINT + ui::COMPACT_HYSTERESIS + 100, 645);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.join("/").toStdString());
        page->navigate_to(c.path);
        ASSERT_TRUE(wait_for([&] { return page->leaf_table(c.path.back()) != nullptr; }));
        auto* table = page->leaf_table(c.path.back());
        // The unknown key stays among the chosen keys and is left out only when columns are built:
        // Name, "hpp" and "upm" make three.
        EXPECT_EQ(table->chosen_keys(), c.chosen);
        // The header is polled because the columns can still change after the table appears.
        EXPECT_TRUE(wait_for([&] { return table->table()->header_cells().size() == c.columns; }))
            << table->table()->header_cells().size() << " columns";
    }
}

TEST_F(WikiNavigation, CardClickNavigates) {
    auto page = make_page();
    QSignalSpy changed(page.get(), &ui::PageBase::navigation_changed);
    for (auto* card : page->current_content()->findChildren<WikiCard*>()) {
        if (card->title() == "Tools") card->click();
    }
    // One click gives one signal, so a card that reported its click twice would fail here.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(page->path(), QStringList{"Tools"});
}

TEST_F(WikiNavigation, BreadcrumbsAndCopyLink) {
    auto page = make_page();
    page->navigate_to({"Mobs"});
    EXPECT_TRUE(page->breadcrumb_bar()->isVisible());
    // "Information" is not part of the path: the bar adds the group that the category belongs to.
    EXPECT_EQ(page->breadcrumb_text(), "Wiki › Information › Mobs");
    ASSERT_NE(page->copy_link_button(), nullptr);
    page->copy_link_button()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "go.vardant.invalid/nm");
    EXPECT_EQ(page->copy_link_button()->text(), "Copied!");
    // The label changes back by itself after a while, which the wait's event loop allows.
    EXPECT_TRUE(wait_for([&] { return page->copy_link_button()->text() == "Copy Link"; }));

    page->navigate_to({"Tools", "Refiners", "Sample Refiner"});
    // Read straight after navigating: the text comes from the path and does not wait for the
    // record.
    EXPECT_EQ(page->breadcrumb_text(), "Wiki › Items › Tools › Refiners › Sample Refiner");
    EXPECT_EQ(page->copy_link_button(), nullptr);  // nothing under Tools has a short link
}

TEST_F(WikiNavigation, SearchResultsGroupAndSelect) {
    auto page = make_page();
    QSignalSpy changed(page.get(), &ui::PageBase::navigation_changed);
    // The hits cover the cases that selection has to tell apart: two weapons with a mob between
    // them, a user whose name holds a slash, a weapon without a name, and a type that has no wiki
    // page. The calls to select() below use their positions, from 0 to 5.
    const Json hits =
        Json::parse(R"json([{"Name":"Sample Rifle","Type":"Weapon"},{"Name":"Atrox","Type":"Mob"},
        {"Name":"Practice Pistol (L)","Type":"Weapon"},{"Name":"a/b","Type":"User"},{"Type":"Weapon"},
        {"Name":"Nobody","Type":"Shop"}])json");
    page->show_search_results("s", hits);
    EXPECT_EQ(page->path(), QStringList{"Search"});
    EXPECT_EQ(changed.count(), 1);
    // Groups follow the first appearance of each type, so the later weapon joins the first group
    // and does not open a second one.
    EXPECT_EQ(page->search_results_view()->group_titles(), (QStringList{"WEAPON", "MOB", "USER", "SHOP"}));
    // Unlike navigate_to, a new search is announced even on an unchanged path, as its results may
    // differ.
    page->show_search_results("s", hits);  // emits again on the same path
    EXPECT_EQ(changed.count(), 2);

    QSignalSpy selected(page->search_results_view(), &ui::SearchResultsView::result_selected);
    // Emits the signal the list would send for that hit, so the page's handling is tested without
    // finding and clicking a row.
    auto select = [&](int index) { emit page->search_results_view()->result_selected(hits.at(index)); };
    select(3);
    // A user opens in the browser and not in the wiki. The slash is encoded as %2F, which keeps
    // the name a single part of the address.
    EXPECT_EQ(opener_.opened(), std::vector<std::string>{fake_.site_base() + "/users/a%2Fb"});
    select(4);  // no name
    select(5);  // no wiki path
    // Neither hit can be turned into a path, so both are ignored and the results stay on screen.
    EXPECT_EQ(page->path(), QStringList{"Search"});
    select(1);
    // The type "Mob" becomes the category "Mobs", and the name becomes the entry below it.
    EXPECT_EQ(page->path(), (QStringList{"Mobs", "Atrox"}));

    // The history point ["Search"] shows the kept results.
    page->set_sub_state(QVariant(QStringList{"Search"}));
    // The very same widget comes back, so no second search is needed. Card grids, in contrast, are
    // rebuilt on a restore.
    EXPECT_EQ(page->current_content(), page->search_results_view());

    page->show_search_results("zzz", Json::array());
    auto* none = page->search_results_view()->findChild<QLabel*>(QStringLiteral("noResults"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), "No results found.");
}

// A search hit carries the record's own Name, which its display name hides
// from the table; a row carries what the table shows. Either opens the entry,
// whatever the page showed before.
TEST_F(WikiNavigation, AnEntryOpensByItsNameOrItsDisplayName) {
    Json weapons = fake_.fixture("pub/weapons");
    weapons[0]["DisplayName"] = "Rifle";  // the record named "Sample Rifle"
    // A fault can also be a plain reply: this one serves the edited list with status 200, and it
    // must be in place before the page loads the weapons.
    fake_.add_fault(fake::Fault::reply("GET", "/pub/weapons", 200, weapons, 0));
    auto page = make_page();
    // The order matters: the entry is opened first with no table shown before it, then the table,
    // then the entry by each of its two names.
    const std::vector<QStringList> paths = {
        {"Weapons", "Sample Rifle"},  // the run's first entity
        {"Weapons"},
        {"Weapons", "Rifle"},
        {"Weapons", "Sample Rifle"},
    };
    for (const QStringList& path : paths) {
        SCOPED_TRACE(path.join(" / ").toStdString());
        page->navigate_to(path);
        // A path of one part is the list itself, so its table is awaited and there is no entry to
        // check.
        if (path.size() == 1) {
            ASSERT_TRUE(wait_for([&] { return page->leaf_table("Weapons") != nullptr; }));
            continue;
        }
        ASSERT_TRUE(wait_for([&] { return page->detail_view() != nullptr; }))
            << placeholder_text(page->current_content()).toStdString();
        // Whichever name was in the path, the view must hold the record under its own Name and not
        // the display name.
        EXPECT_EQ(page->detail_view()->item()["Name"], "Sample Rifle");
    }
}

// A mission chain opened before anything loaded the missions: their list is
// fetched for it, then the chains are, and the chain shows.
TEST_F(WikiNavigation, AMissionChainOpenedFirstShowsTheChain) {
    // The warm-up waits on its first list, so only the entry loads the missions.
    fake_.add_fault(fake::Fault::delayed("GET", "/pub/weapons", std::chrono::seconds(60)));
    auto page = make_page();
    page->navigate_to({"Missions", "Lone Chain"});
    // The result is kept instead of asserted at once, so that the held answer is released even
    // when the chain never shows.
    const bool shown = wait_for([&] { return page->detail_view() != nullptr; });
    fake_.release_delayed();
    ASSERT_TRUE(shown) << placeholder_text(page->current_content()).toStdString();
    // The path looks like a mission's, so the type proves that the entry was found among the
    // chains.
    EXPECT_EQ(page->detail_view()->item()["Type"], "MissionChain");
    // The missions are fetched once for this entry, and going on to the chains must not ask for
    // them again.
    EXPECT_EQ(requests_to("GET", "/pub/missions"), 1u);
}

}  // namespace
}  // namespace vardant::test
