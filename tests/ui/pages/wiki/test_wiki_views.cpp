// The generic item view and the detail framework, read back as view dumps.
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>

#include "client/api/http_client.h"
#include "client/core/thread.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/detail_dispatch.h"
#include "client/ui/pages/wiki/detail_view.h"
#include "client/ui/pages/wiki/generic_item_view.h"
#include "client/ui/pages/wiki/section_tables.h"
#include "client/ui/pages/wiki/wiki_table_view.h"
#include "tests/data/wiki_fixture_records.h"
#include "tests/support/fixture_paths.h"
#include "tests/ui/pages/wiki/view_dump.h"
#include "tests/ui/pages/wiki/wiki_test_support.h"

namespace vardant::test {
namespace {

using fake::Fault;
using ui::DetailViewArgs;
using ui::ItemDetailView;

// Fixture for views made through the same dispatch function for all page types. A test takes a
// record from the fake's lists, builds a view with view_args, and compares lines of its text dump
// or emits a widget's signal to see what opens. The views fetch their tables from the fake in the
// background, so tests about those tables go through loaded_view, while tests about the record's
// own data read the view straight away.
class WikiViews : public WikiTest {
protected:
    Json record(const std::string& list, const std::string& name) {
        for (const Json& entry : fake_.fixture("pub/" + list)) {
            if (entry.value("Name", "") == name) return entry;
        }
        // A non-void function cannot use the fatal assertions, so a missing record is reported
        // here and the test goes on with an empty object.
        ADD_FAILURE() << name << " is not in " << list;
        return Json::object();
    }
    DetailViewArgs view_args(Json item) {
        DetailViewArgs args;
        args.item = std::move(item);
        args.vardant_base_url = fake_.site_base();
        args.data_client = data_;
        // The opener belongs to the fixture and notes each address it is given, which is how tests
        // read what a click would open.
        args.url_opener = &opener_;
        args.pictures = pictures_;
        return args;
    }
    // Builds the view of a page type and waits until both article cards are filled.
    std::unique_ptr<ItemDetailView> loaded_view(const std::string& page_type, Json item) {
        auto* made = ui::make_detail_view(page_type, view_args(std::move(item)));
        std::unique_ptr<ItemDetailView> view(qobject_cast<ItemDetailView*>(made));
        EXPECT_NE(view, nullptr);
        // The spy is attached after construction, so the signal must come from the event loop and
        // not from within the constructor. Fetches that finish are reported only once events run,
        // which happens in wait_for.
        QSignalSpy usage(view.get(), &ItemDetailView::usage_loaded);
        EXPECT_TRUE(wait_for([&] { return usage.count() == 1; }));
        view->resize(1052, 900);
        view->show();
        return view;
    }
    // Compares whole lines, not parts: "Effects|Heal|" matches just a row whose last cell is
    // empty.
    static bool has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static QPushButton* exchange_link(QWidget* view) {
        // Searches the children at any depth by object name and gives null if there is none; some
        // tests expect exactly that.
        return view->findChild<QPushButton*>(QStringLiteral("exchangeLink"));
    }

    std::shared_ptr<api::HttpClient> pictures_ = std::make_shared<api::HttpClient>();
};

TEST(WikiTitleLine, MissingValuesAreLeftOut) {
    const QString dot = QStringLiteral("·");
    struct Case {
        std::vector<QString> subtitles;
        std::vector<QString> shown;
    };
    // Both "-" and the empty string count as missing, and the dot next to a missing value goes
    // with it. In the fifth case five entries shrink to three, with one dot left between Rifle and
    // Laser.
    const Case cases[] = {
        {{"Rifle", dot, "Laser"}, {"Rifle", dot, "Laser"}},
        {{"-", dot, "-"}, {}},
        {{"-", dot, "Laser"}, {"Laser"}},
        {{"Rifle", dot, "-"}, {"Rifle"}},
        {{"Rifle", dot, "", dot, "Laser"}, {"Rifle", dot, "Laser"}},
        {{"Level 3"}, {"Level 3"}},
        {{""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtitles.size());
        EXPECT_EQ(ui::shown_subtitles(c.subtitles), c.shown);
    }
    EXPECT_TRUE(ui::shows_title_badge(QStringLiteral("Ranged")));
    EXPECT_FALSE(ui::shows_title_badge(QStringLiteral("-")));
    EXPECT_FALSE(ui::shows_title_badge(QString()));
}

TEST_F(WikiViews, AWeaponWithoutClassOrTypeShowsNoPlaceholderUnderItsName) {
    // Properties is present but empty, so class and type are missing without the record being
    // malformed.
    const Json weapon = {{"Name", "Bare Rifle"}, {"Properties", Json::object()}};
    std::unique_ptr<QWidget> view(ui::make_detail_view("weapons", view_args(weapon)));
    QWidget* title = view->findChild<QWidget*>(QStringLiteral("wikiTitleArea"));
    ASSERT_NE(title, nullptr);
    QStringList texts;
    // Any label in the title area besides the name would be a leftover placeholder, so the list of
    // other texts must be empty.
    for (QLabel* label : title->findChildren<QLabel*>())
        if (label->objectName() != QStringLiteral("wikiTitle")) texts << label->text();
    EXPECT_EQ(texts, QStringList{});
}

TEST_F(WikiViews, ColumnCacheMatchesTheGoldens) {
    // Counts the files compared, since an empty golden folder would otherwise let the test pass
    // without checking anything.
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fixture_path("wiki/golden/cells"))) {
        // The file name without its extension is the page type, so a new golden is picked up by
        // its name alone, but the total at the end has to be raised with it.
        const std::string page_type = entry.path().stem().string();
        SCOPED_TRACE(page_type);
        const Json records = wiki_fixture_records(page_type);
        // The cache takes shared ownership of the records as const, so its rows can be read after
        // this statement ends.
        const auto cache = ui::build_column_cache(std::make_shared<const Json>(records), page_type);
        std::ifstream golden(entry.path());
        std::string line;
        std::getline(golden, line);  // the key:header line
        for (size_t row = 0; row < cache.rows->size(); ++row) {
            std::string cells;
            for (size_t column = 0; column < cache.rows->columns(); ++column)
                cells += (cells.empty() ? "" : "\t") + cache.rows->display(row, column).toStdString();
            // Fails when the golden has fewer rows than the cache; the check after the loop
            // catches the opposite case, rows left over in the golden.
            ASSERT_TRUE(std::getline(golden, line));
            EXPECT_EQ(cells, line);
        }
        EXPECT_FALSE(std::getline(golden, line));
        ++checked;
    }
    EXPECT_EQ(checked, 36);
}

TEST_F(WikiViews, AbsorberShowsItsCardsAndASellOrderLink) {
    auto view = loaded_view("absorbers", record("absorbers", "Sample Absorber"));
    const auto lines = dump_view(*view);
    EXPECT_TRUE(has(lines, "tier1|Efficiency|10.0%"));
    EXPECT_TRUE(has(lines, "tier1|Absorption|12%"));
    // A missing value is shown as a dash but keeps its unit.
    EXPECT_TRUE(has(lines, "Economy|Max TT|- PED"));
    EXPECT_TRUE(has(lines, "General|Weight|0.5 kg"));
    EXPECT_TRUE(has(lines, "desc|hidden"));
    // The search is limited to the acquisition section, so a link placed elsewhere in the view
    // would not be found.
    auto* link = exchange_link(view->acquisition_section());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), "Create a sell order on the Exchange");
    link->click();
    // Comparing the whole list also shows that one click opened exactly one address.
    EXPECT_EQ(opener_.opened(),
              std::vector<std::string>{fake_.site_base() + "/market/exchange/listings/5300040"});
}

TEST_F(WikiViews, MaterialTablesAndTheirLinks) {
    auto view = loaded_view("materials", record("materials", "Lysterium Ingot"));
    const auto lines = dump_view(*view);
    EXPECT_TRUE(has(lines, "Market|row0|Sample Shop|105.50%|100|Calypso"));
    EXPECT_TRUE(has(lines, "Vendor|row0|Sample Vendor|0.05 PED|Calypso|No"));
    EXPECT_TRUE(has(lines, "Looted|row0|Atrox|Calypso|Young|"));
    EXPECT_TRUE(has(lines, "Blueprint Discovery|row0|Lysterium Ingot Blueprint|"));
    // Ingredients are joined into one cell; the amount follows the name as x3, and the second Oil
    // stands without one.
    EXPECT_TRUE(has(lines, "Refining Recipes|row0|Refined Lysterium|2|Oil x3, Oil"));
    EXPECT_TRUE(has(lines, "Blueprints|row0|Sample Rifle Blueprint (L)|Weapon|10"));
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        // A match at position 0 is a prefix test: no line of that table may appear at all,
        // whatever its cells hold.
        return line.rfind("Vendor Currency|", 0) == 0;  // an offer without prices gives no row
    }));
    // Here the whole view is searched, so the link must be missing everywhere and not only from
    // one section.
    EXPECT_EQ(exchange_link(view.get()), nullptr);

    QSignalSpy navigate(view.get(), &ui::WikiDetailView::entity_navigate);
    auto* vendors = view->findChild<ui::SectionTable*>(QStringLiteral("Vendor"));
    ASSERT_NE(vendors, nullptr);
    // Emitting the table's own signal stands in for the user's activation of the row and needs no
    // painted cells or mouse position.
    emit vendors->row_activated(vendors->records().at(0), 0);
    ASSERT_EQ(navigate.count(), 1);
    // The row's target needs both name and type, because the receiver has to know which kind of
    // page to open.
    EXPECT_EQ(navigate.at(0).at(0).value<Json>(), (Json{{"Name", "Sample Vendor"}, {"Type", "Vendor"}}));
    auto* market = view->findChild<ui::SectionTable*>(QStringLiteral("Market"));
    emit market->row_activated(market->records().at(0), 0);
    // The count stays at the one navigation from the vendor row; the spy was not reset in between.
    EXPECT_EQ(navigate.count(), 1);  // shop rows open nothing
}

TEST_F(WikiViews, DecorationLinksToItsOwnListing) {
    // The page type says furniture while the record comes from the decorations list, so the
    // listing number has to suit the record and not just the page.
    auto view = loaded_view("furniture", record("decorations", "Sample Decoration"));
    auto* link = exchange_link(view->acquisition_section());
    ASSERT_NE(link, nullptr);
    link->click();
    EXPECT_EQ(opener_.opened(),
              std::vector<std::string>{fake_.site_base() + "/market/exchange/listings/9200005"});
}

TEST_F(WikiViews, GenericConfigurations) {
    // The page type selects the view and the list supplies the record. They are separate because
    // they can differ: the clothing page reads from clothings, and items shows a strongbox.
    struct Case {
        const char* page_type;
        const char* list;
        const char* name;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"clothing",
         "clothings",
         "Sample Coat",
         {"tier1|Max TT|3.00 PED", "Properties|Slot|Torso", "Effects|Agility|2", "Effects|Comfort|1",
          "Set|?-piece|Stamina"}},
        {"items",
         "strongboxes",
         "Sample Strongbox",
         {"tier1|Max TT|0.00 PED", "Economy|Decay|- PEC", "desc|hidden"}},
        {"enhancers",
         "enhancers",
         "Weapon Damage Enhancer 3",
         {"Properties|Tier|3", "Economy|Value|1.50 PED"}},
        {"stimulants", "stimulants", "Sample Stim", {"Effects|Heal|"}},
        {"sightsscopes",
         "weaponvisionattachments",
         "Sample Scope",
         {"tier1|Zoom|2.0x", "Skill|Skill Mod|1.5%"}},
        {"armorplatings",
         "armorplatings",
         "Sample Plate",
         {"Defense|Total|8.5", "Defense|Cut|4.5", "tier1|Durability|1500"}},
        {"materials", "materials", "Lysterium Ingot", {"desc|visible", "tier1|Value|0.05 PED"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = std::unique_ptr<ui::WikiDetailView>(
            ui::make_detail_view(c.page_type, view_args(record(c.list, c.name))));
        view->show();
        // The dump is taken without waiting for any fetch, so the expected lines must come from
        // the record alone.
        const auto lines = dump_view(*view);
        for (const auto& line : c.lines) EXPECT_TRUE(has(lines, line)) << line;
    }
}

TEST_F(WikiViews, DescriptionIsSanitisedAndItsLinksOpenOnlyOnTheWeb) {
    Json item = record("materials", "Oil");
    // Three ways of having no description: no text, blanks only, and markup around a blank. The
    // last one shows that the text has to be judged after the tags are removed.
    for (const char* empty : {"", "   ", "<p> </p>"}) {
        item["Properties"]["Description"] = empty;
        std::unique_ptr<ui::WikiDetailView> view(ui::make_detail_view("materials", view_args(item)));
        EXPECT_TRUE(has(dump_view(*view), "desc|hidden")) << empty;
    }
    // One string combines a local picture, a script and a javascript link, with ordinary text
    // around them that must keep the box visible.
    item["Properties"]["Description"] =
        R"(<p>Oil <img src="file:///etc/passwd"><script>bad()</script><a href="javascript:x">j</a></p>)";
    std::unique_ptr<ui::WikiDetailView> view(ui::make_detail_view("materials", view_args(item)));
    view->resize(800, 600);
    view->show();
    EXPECT_TRUE(has(dump_view(*view), "desc|visible"));
    // Reads the HTML back from the box, so the checks apply to what the widget really holds and
    // not to an intermediate string.
    const QString html = view->description_box()->toHtml();
    EXPECT_FALSE(html.contains("passwd"));
    EXPECT_FALSE(html.contains("bad()"));
    EXPECT_FALSE(html.contains("javascript"));
    // The box must have grown to hold its text; a height near zero would hide a description that
    // counts as visible.
    EXPECT_GT(view->description_box()->height(), 20);
    for (const char* url :
         {"file:///etc/passwd", "javascript:alert(1)", "//server/share/x", "https://example.invalid/a"}) {
        // The signal is emitted directly, since the sanitised text no longer offers such links to
        // click. This tests the handler on its own: of the four addresses only the https one may
        // reach the opener.
        emit view->description_box()->anchorClicked(QUrl(QString::fromUtf8(url)));
    }
    EXPECT_EQ(opener_.opened(), std::vector<std::string>{"https://example.invalid/a"});
}

TEST_F(WikiViews, PictureReplacesThePlaceholderOnlyWhenItIsOne) {
    // Answers with status 200 and an image type, but with 11 MiB of plain letters, so neither the
    // status nor the declared type may be enough for a picture to be shown.
    fake_.add_fault(Fault::reply_text("GET", "/api/img/material/20", 200, std::string(11 * 1024 * 1024, 'x'),
                                      "image/png"));
    struct Case {
        int id;
        bool shown;
    };
    for (const Case c :
         {Case{17, true}, Case{99, false}, Case{18, false}, Case{19, false}, Case{20, false}}) {
        SCOPED_TRACE(c.id);
        Json item = record("materials", "Oil");
        // Only the id changes, which selects the picture requested; the name stays Oil, so the
        // placeholder text is the same in every case.
        item["Id"] = c.id;
        std::unique_ptr<ui::WikiDetailView> view(ui::make_detail_view("materials", view_args(item)));
        QSignalSpy finished(view.get(), &ui::WikiDetailView::picture_finished);
        // The signal reports failures as well as successes, so the cases without a picture wait
        // for a definite end too and need no fixed delay.
        ASSERT_TRUE(wait_for([&] { return finished.count() == 1; }));
        EXPECT_EQ(finished.at(0).at(0).toBool(), c.shown);
        EXPECT_EQ(view->image_label()->has_picture(), c.shown);
        // The placeholder is the name in capitals and must be gone once a picture is shown.
        EXPECT_EQ(view->image_label()->text(), c.shown ? QString() : QString("OIL"));
    }
}

TEST_F(WikiViews, EditButtonLandsBeforeTheHeadlineCard) {
    std::unique_ptr<ui::WikiDetailView> view(
        ui::make_detail_view("absorbers", view_args(record("absorbers", "Sample Absorber"))));
    view->set_edit_url("https://site/edit");
    QHBoxLayout* row = view->header_row();
    int button = -1;
    int headline = -1;
    for (int i = 0; i < row->count(); ++i) {
        // Spacers in a layout have no widget and give null here, which qobject_cast passes on as
        // null, so they are skipped without a separate check.
        QWidget* widget = row->itemAt(i)->widget();
        if (widget == view->edit_button()) button = i;
        // Only a headline card counts; other infobox sections share the class but are not tier 1.
        if (auto* card = qobject_cast<ui::InfoboxSection*>(widget); card && card->is_tier1()) headline = i;
    }
    ASSERT_GE(button, 0);
    // The button was found, so this also requires the headline card to exist, directly to the
    // button's right.
    EXPECT_EQ(headline, button + 1);
    // The item before the button is a spacer, which separates the button and the card from what
    // stands to their left.
    EXPECT_NE(row->itemAt(button - 1)->spacerItem(), nullptr);
}

TEST_F(WikiViews, DamageDefenceWaypointAndSectionBlocks) {
    // The null Burn gives no bar, hence two. Fill and spacer share 100 parts: 0.5 still gets a
    // visible 1 and leaves 99, while 100 leaves 0. The text keeps the exact 0.5%.
    ui::MobDamageGridWidget damage(Json::parse(R"({"Impact":0.5,"Cut":100,"Burn":null})"), "Primary");
    ASSERT_EQ(damage.bars().size(), 2u);
    EXPECT_EQ(damage.bars()[0].type, "Impact");
    EXPECT_EQ(damage.bars()[0].fill, 1);
    EXPECT_EQ(damage.bars()[0].spacer, 99);
    EXPECT_EQ(damage.bars()[0].value, "0.5%");
    EXPECT_EQ(damage.bars()[1].fill, 100);
    EXPECT_EQ(damage.bars()[1].spacer, 0);
    ui::MobDamageGridWidget none(Json::parse(R"({"Impact":0})"));
    EXPECT_TRUE(none.bars().empty());
    ASSERT_NE(none.findChild<QLabel*>(), nullptr);
    EXPECT_EQ(none.findChild<QLabel*>()->text(), "No damage data");

    // Absent data and zero values are told apart: null and an empty object mean nothing is known,
    // while Cut at 0 is a known lack of defence.
    for (const auto& [defense, text] :
         std::vector<std::pair<Json, QString>>{{Json(), "No defense data"},
                                               {Json::object(), "No defense data"},
                                               {Json{{"Cut", 0}}, "No defense"}}) {
        ui::DefenseBreakdownWidget widget(defense);
        ASSERT_NE(widget.findChild<QLabel*>(), nullptr);
        EXPECT_EQ(widget.findChild<QLabel*>()->text(), text);
    }

    // Whole numbers are written without decimals and 75000.5 keeps its fraction; the missing
    // altitude becomes 100. The 30 milliseconds are how long the copied notice stays, kept short
    // so that the wait below ends quickly.
    ui::WaypointCopyButton waypoint("Calypso", Json::parse(R"({"Longitude":61234,"Latitude":75000.5})"),
                                    "Port Atlantis", std::chrono::milliseconds(30));
    EXPECT_EQ(waypoint.text(), "/wp [Calypso, 61234, 75000.5, 100, Port Atlantis]");
    waypoint.click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/wp [Calypso, 61234, 75000.5, 100, Port Atlantis]");
    EXPECT_EQ(waypoint.text(), "✓ Copied!");
    EXPECT_TRUE(wait_for([&] { return waypoint.text().startsWith("/wp "); }));

    ui::DataSection section("Tiers", "3 tiers");
    // isVisible is true only when the widget and its parents are shown, so the section must be
    // shown before its state is read.
    section.show();
    EXPECT_FALSE(section.subtitle_label()->isVisible());
    EXPECT_TRUE(section.body()->isVisible());
    // The subtitle and the body swap: the subtitle appears only while the section is collapsed.
    section.toggle();
    EXPECT_TRUE(section.subtitle_label()->isVisible());
    EXPECT_FALSE(section.body()->isVisible());
}

TEST_F(WikiViews, ViewsDestroyedWhileTheirFetchesWait) {
    // Five seconds keep the workers waiting while the views are destroyed; the answers are then
    // released by hand.
    fake_.add_fault(Fault::delayed("GET", "/pub/acquisition", std::chrono::milliseconds(5000), 0));
    std::atomic<int> answered{0};
    fake_.set_request_observer([&answered](const fake::RecordedRequest& request, int) {
        // Counts only the acquisition requests, because a view may ask for other things as well.
        if (request.path == "/pub/acquisition") ++answered;
    });
    const Json item = record("materials", "Lysterium Ingot");
    {
        std::vector<std::unique_ptr<ui::WikiDetailView>> views;
        // All fifty views are built without running the event loop, so no result can be delivered
        // before the scope ends.
        for (int i = 0; i < 50; ++i) views.emplace_back(ui::make_detail_view("materials", view_args(item)));
    }  // gone while their workers wait for the fake
    // The fake answers a few at a time: release each round of waiting answers
    // until every worker has ended. On a loaded machine a worker may also end
    // on its own connection's time-out, before the fake ever saw its request:
    // what counts is that the late answers met no view.
    auto fetching = [] {
        const auto threads = active_threads();
        // The name must equal the one the workers run under. If it were changed there, this would
        // report no workers at once and the wait below would end too early.
        return std::any_of(threads.begin(), threads.end(),
                           [](const ThreadInfo& info) { return info.name == "generic-data-fetch"; });
    };
    ASSERT_TRUE(wait_for(
        [&] {
            // Released on each poll, because requests that reach the fake after one release would
            // otherwise sit out their full delay.
            fake_.release_delayed();
            return !fetching();
        },
        60000))
        << answered.load() << " of 50 fetches answered";
    // Requires at least one request to have been answered; if all had timed out, the case under
    // test would not have occurred.
    EXPECT_GT(answered.load(), 0);
    // Delivers what the ended workers left in the event queue, so that a result still aimed at a
    // destroyed view shows up inside this test and not in a later one.
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace vardant::test
