// The catalogue list of the exchange windows: filtering by name and
// category, the initial order (naive times read as local time), the cells
// and sort keys, and the S/B painting.
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "client/exchange/exchange_store.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_inventory_model.h"
#include "client/ui/pages/exchange/exchange_item_model.h"
#include "client/ui/pages/exchange/sortable_item.h"
#include "client/ui/utf8_text.h"
#include "tests/exchange/exchange_service_test.h"

namespace vardant::ui {
namespace {

// Loads the fixtures' catalogue through a real store and gives it to the model together with the
// fake clock's time, so the rows do not depend on the day the tests run.
class ExchangeBrowseTest : public test::ExchangeServiceTest {
protected:
    ExchangeBrowseTest() {
        store_ = std::make_unique<exchange::ExchangeStore>(client_, nullptr,
                                                           exchange::ExchangeStoreOptions{&clock_, {}});
        // Set up before the load starts, so the signal cannot come before the spy. wait() then
        // runs the event loop that delivers the answer.
        QSignalSpy loaded(store_.get(), &exchange::ExchangeStore::items_changed);
        store_->load_items();
        // An ASSERT returns from its function and cannot be used in a constructor, so a failed
        // load is noted here and the test body still runs.
        EXPECT_TRUE(loaded.wait(test::kWaitMs));
        model_.set_items(store_->shared_items(), clock_.utc_now());
    }

    // The default limit lies far above the 16 rows of the fixtures, so it stands for the whole
    // list.
    std::vector<QString> names(int limit = 1000) const {
        std::vector<QString> shown;
        for (int row = 0; row < std::min(limit, model_.rowCount()); ++row)
            shown.push_back(model_.index(row, COL_NAME).data().toString());
        return shown;
    }

    // Gives -1 for a name that is not shown. An index made from that is invalid and reads as empty
    // data, so callers assert on the row before trusting an empty cell.
    int row_of(const QString& name) const {
        for (int row = 0; row < model_.rowCount(); ++row)
            if (model_.index(row, COL_NAME).data().toString() == name) return row;
        return -1;
    }

    // Holds a pointer to the base class's clock_, which outlives it because members of the derived
    // class are destroyed first.
    std::unique_ptr<exchange::ExchangeStore> store_;
    ExchangeItemModel model_;
};

TEST_F(ExchangeBrowseTest, FiltersByNameAndTopCategory) {
    struct Case {
        const char* search;
        const char* category;
        int rows;
    };
    // Both filters empty shows the full 16 rows. The spaces and capitals of "  OPALO " make no
    // difference, and the search and the category narrow together: of the four "opalo" rows two
    // are blueprints.
    const Case cases[] = {{"", "", 16},       {"opalo", "", 4},   {"  OPALO ", "", 4},
                          {"", "Tools", 0},   {"", "Weapons", 2}, {"opalo", "Blueprints", 2},
                          {"mystery", "", 1}, {"zzz", "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.search << "' in '" << c.category << "'");
        model_.filter(c.search, c.category);
        EXPECT_EQ(model_.rowCount(), c.rows);
    }
    // A type without a top category is listed only under all categories.
    for (std::string_view category : exchange::order_utils::CATEGORY_ORDER) {
        // The table above finds this item when the category is empty, so no rows here is due to
        // the category and not to the name.
        model_.filter("mystery", qs(category));
        EXPECT_EQ(model_.rowCount(), 0) << category;
    }
}

TEST_F(ExchangeBrowseTest, InitialOrderPutsItemsWithOrdersFirstNewestFirst) {
    // The expected order depends on the time zone of the process. Read in Tokyo, a time without a
    // zone lies nine hours earlier than read as UTC, enough to swap the third and fourth rows. The
    // two lists agree on the first two.
    const char* zone = std::getenv("TZ");
    const bool tokyo = zone && std::string(zone) == "Asia/Tokyo";
    const std::vector<QString> expected = tokyo
                                              ? std::vector<QString>{"Lysterium Ingot", "Opalo Rifle (L)",
                                                                     "Impact Plate 1 (L)", "Sollomate Opalo"}
                                              : std::vector<QString>{"Lysterium Ingot", "Opalo Rifle (L)",
                                                                     "Sollomate Opalo", "Impact Plate 1 (L)"};
    EXPECT_EQ(names(4), expected);
    // No sort was asked for yet, so this is the model's own starting state; the view's header has
    // to show the same column and direction.
    EXPECT_EQ(model_.sort_column(), COL_UPDATED);
    EXPECT_EQ(model_.sort_order(), Qt::DescendingOrder);
}

TEST_F(ExchangeBrowseTest, CellsAndSortKeys) {
    const int shiny = row_of("Shiny Armor (L)");
    ASSERT_GE(shiny, 0);
    // Sells come first and buys second, so this item has no sell order and three buy orders.
    EXPECT_EQ(model_.index(shiny, COL_SB).data().toString(), "0/3");
    EXPECT_EQ(model_.index(shiny, COL_SB).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // The name cell also carries the item's id, which ties a row to its item when sorting and
    // filtering move the rows.
    EXPECT_EQ(model_.index(shiny, COL_NAME).data(Qt::UserRole).toLongLong(), 3000201);
    // Markup falls back m, bb, bs; none leaves an empty cell that sorts as 0.
    struct Case {
        const char* name;
        const char* markup;
        double key;
    };
    // The shown text mixes percentages and absolute amounts with a plus sign, so it cannot be
    // ordered as text. The sort role gives the bare number: "+4.50" sorts as 4.5, ahead of
    // "120.00%" at 120.0.
    const Case cases[] = {{"Opalo Rifle (L)", "120.00%", 120.0},
                          {"Shiny Armor (L)", "130.00%", 130.0},
                          {"Sollomate Opalo", "+4.50", 4.5},
                          {"Hide Armor (F)", "", 0.0},
                          {"Sand Fox", "", 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = row_of(c.name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(model_.index(row, COL_MARKUP).data().toString(), c.markup);
        EXPECT_EQ(model_.index(row, COL_MARKUP).data(SORT_ROLE).toDouble(), c.key);
    }
    // Missing orders are written as zeros, unlike a missing markup, which leaves its cell empty.
    EXPECT_EQ(model_.index(row_of("Hide Armor (F)"), COL_SB).data().toString(), "0/0");

    // Ascending puts the largest key into the last row, so checking that row shows that the empty
    // cells, with key 0, went to the front.
    model_.sort(COL_MARKUP, Qt::AscendingOrder);
    EXPECT_EQ(model_.index(model_.rowCount() - 1, COL_NAME).data().toString(), "Ünïcode Lamp");
    model_.sort(COL_NAME, Qt::AscendingOrder);
    EXPECT_EQ(names(1), std::vector<QString>{"Fennec"});
    // Filtering keeps the sort.
    model_.filter("opalo", "");
    // The names come back in alphabetical order although no sort was asked for after the filter.
    EXPECT_EQ(names(), (std::vector<QString>{"Opalo Blueprint", "Opalo Blueprint (L)", "Opalo Rifle (L)",
                                             "Sollomate Opalo"}));
}

TEST(ExchangeItemModelNames, EntriesWithoutANameOrIdAreNotListed) {
    // A nested list, a bare value and an empty record name nothing; a record
    // with an id but no name is named after its id.
    const auto items = std::make_shared<const Json>(Json::parse(R"([
        {"i": 5, "n": "Opalo", "t": "Weapon", "s": 1, "b": 0},
        [{"i": 6, "n": "Nested"}],
        7,
        {},
        {"s": 0, "b": 0},
        {"i": 701, "t": "Material", "s": 0, "b": 2}
    ])"));
    ExchangeItemModel model;
    // The real time will do here, because the entries have no update time and the names are sorted
    // before they are compared.
    model.set_items(items, std::chrono::system_clock::now());
    std::vector<QString> shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.push_back(model.index(row, COL_NAME).data().toString());
    // Makes the check independent of the order in which the model lists the rows.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<QString>{"Opalo", "Unknown item #701"}));
}

TEST(ExchangeItemModelNames, MembersInAnyOrderAndFilterAnyCase) {
    // "b" and "bb" told apart whatever their order; names matched without
    // case, accented ones too.
    const auto items = std::make_shared<const Json>(Json::parse(R"([
        {"bb": 3, "b": 2, "n": "OPALO Rifle", "s": 1, "i": 1, "t": "Weapon"},
        {"t": "Weapon", "s": 0, "n": "opalo pistol", "bs": 7, "b": 0, "i": 2},
        {"n": "ÄPFEL Cake", "i": 3, "t": "Consumable", "m": 105}
    ])"));
    ExchangeItemModel model;
    model.set_items(items, std::chrono::system_clock::now());
    // Name → the texts of `column`, for the rows shown.
    const auto shown = [&model](int column) {
        // A map, so the row order does not matter, and the names come out sorted by character
        // code: "OPALO Rifle" before "opalo pistol", capitals being lower.
        std::map<QString, QString> texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts[model.index(row, COL_NAME).data().toString()] = model.index(row, column).data().toString();
        return texts;
    };
    // The first item has "bb" before "b", and must count 2 buys and not 3. The second has "bs" 7
    // but no "s" or "b" above zero, so its best price must not turn up as a count.
    const auto sells_buys = shown(COL_SB);
    EXPECT_EQ(sells_buys.at("OPALO Rifle"), "1/2");
    EXPECT_EQ(sells_buys.at("opalo pistol"), "0/0");
    const auto markups = shown(COL_MARKUP);
    EXPECT_FALSE(markups.at("OPALO Rifle").isEmpty());   // its best buy
    EXPECT_FALSE(markups.at("opalo pistol").isEmpty());  // its best sell
    struct Case {
        QString search;
        std::vector<QString> names;
    };
    // The last two cases search for the same accented name in small and in capital letters, which
    // a comparison that folds ASCII alone would not match both times.
    const Case cases[] = {{"opalo", {"OPALO Rifle", "opalo pistol"}},
                          {"RIFLE", {"OPALO Rifle"}},
                          {"äpfel", {"ÄPFEL Cake"}},
                          {"Äpfel", {"ÄPFEL Cake"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        model.filter(c.search, "");
        std::vector<QString> names;
        for (const auto& [name, text] : shown(COL_NAME)) names.push_back(name);
        EXPECT_EQ(names, c.names);
    }
}

TEST(ExchangeInventoryModelSearch, NewListsAreSearchedAnew) {
    // A search over the lists shown before reuses their search keys; a new
    // inventory or catalogue is named and searched from itself.
    const auto catalogue = std::make_shared<const Json>(Json::parse(R"([
        {"i": 1, "n": "Lysterium Ingot"}, {"i": 2, "n": "ÄPFEL Cake"}, {"i": 3, "n": "Opalo"}
    ])"));
    const auto renamed = std::make_shared<const Json>(Json::parse(R"([
        {"i": 1, "n": "Iron Ingot"}, {"i": 2, "n": "Cake"}, {"i": 3, "n": "Lysterium Opalo"}
    ])"));
    const auto inventory = std::make_shared<const JsonRecords>(
        JsonRecords::from(Json::parse(R"([{"item_id": 1}, {"item_id": 2}, {"item_id": 9}])")));
    const auto more = std::make_shared<const JsonRecords>(
        JsonRecords::from(Json::parse(R"([{"item_id": 3}, {"item_id": 1}])")));
    // One model serves the whole table, so search keys kept from an earlier case would show up as
    // wrong rows in a later one.
    ExchangeInventoryModel model;
    const auto names = [&model] {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.index(row, ExchangeInventoryModel::COL_NAME).data().toString();
        return shown;
    };
    struct Case {
        std::shared_ptr<const JsonRecords> rows;
        std::shared_ptr<const Json> items;
        QString search;
        QStringList names;
    };
    // Id 9 is not in the catalogue, so its row is named "#9" and can be found by that text. From
    // the fourth case to the fifth the inventory changes and the catalogue stays; from the fifth
    // to the sixth it is the other way round, and "lys" must move from item 1 to item 3.
    const Case cases[] = {
        {inventory, catalogue, "", {"Lysterium Ingot", "ÄPFEL Cake", "#9"}},
        {inventory, catalogue, "ingot", {"Lysterium Ingot"}},
        {inventory, catalogue, "äpfel", {"ÄPFEL Cake"}},
        {inventory, catalogue, "#9", {"#9"}},
        {more, catalogue, "lys", {"Lysterium Ingot"}},
        {more, renamed, "lys", {"Lysterium Opalo"}},
        {more, renamed, "", {"Lysterium Opalo", "Iron Ingot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        const auto lookup = exchange::order_utils::make_item_lookup(*c.items);
        model.set_rows(c.rows, c.items, lookup, c.search);
        // The rows keep the inventory's order, not the alphabet's: the second inventory lists item
        // 3 before item 1.
        EXPECT_EQ(names(), c.names);
    }
}

TEST(SortableLess, KeysOfOneKindElseTexts) {
    struct Case {
        QVariant left, right;
        QString left_text, right_text;
        bool less;
    };
    // 2.0 comes before 10.0 although their texts "b" and "a" say the opposite, so the texts do not
    // count while the keys are of one kind. Lists are decided by their first differing element:
    // 0.0 beats 1.0 whatever follows. Text keys compare by character code, which puts "B" before
    // "a". A number against a text, or two empty keys, falls back to the texts.
    const Case cases[] = {
        {2.0, 10.0, "b", "a", true},
        {QVariantList{1.0, 5.0}, QVariantList{1.0, 7.0}, "", "", true},
        {QVariantList{0.0, 9.0}, QVariantList{1.0, 1.0}, "", "", true},
        {QVariantList{1.0, 1.0}, QVariantList{0.0, 9.0}, "", "", false},
        {QString("B"), QString("a"), "", "", true},
        {2.0, QString("x"), "b", "a", false},
        {QVariant(), QVariant(), "a", "b", true},
    };
    for (const Case& c : cases) EXPECT_EQ(sortable_less(c.left, c.right, c.left_text, c.right_text), c.less);
}

TEST_F(ExchangeBrowseTest, SellBuyCellPaintsFaintZero) {
    QTreeView view;
    view.setModel(&model_);
    SellBuyDelegate delegate;
    const QModelIndex cell = model_.index(row_of("Shiny Armor (L)"), COL_SB);
    // Painted onto a transparent image, so a pixel's alpha tells how strongly the delegate painted
    // there, with no background mixed in.
    QImage image(70, 22, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.font = view.font();
    option.widget = &view;
    {
        // The inner block ends the painter before the pixels are read, so the drawing is complete.
        QPainter painter(&image);
        delegate.paint(&painter, option, cell);
    }
    // The strongest alpha per hue is kept, because the edges of a glyph are fainter than its
    // middle and would hide the opacity it was painted with.
    int red_alpha = 0;
    int green_alpha = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0) continue;
            // Compared by hue only: the glyphs' edges blend towards black.
            if (pixel.red() > 2 * pixel.green()) red_alpha = std::max(red_alpha, pixel.alpha());
            // One channel must be more than twice the other, so grey pixels, with equal channels,
            // count for neither colour.
            if (pixel.green() > 2 * pixel.red()) green_alpha = std::max(green_alpha, pixel.alpha());
        }
    }
    // The cell reads "0/3". Its zero on the sell side must be visible but faint, at most 77 of 255
    // or about 30 percent, while the 3 on the buy side is close to opaque.
    EXPECT_GT(red_alpha, 0);
    EXPECT_LE(red_alpha, 77);
    EXPECT_GT(green_alpha, 200);
}

}  // namespace
}  // namespace vardant::ui
