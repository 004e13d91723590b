/*
 * Reduces an item's record to flat JSON rows and shows them as titled tables, one set for how the
 * item is acquired and one for how it is used. Both builders follow the same path: new_content()
 * makes the container, each non-empty set of rows goes through add_table(), and finish() adds a
 * message, and possibly a link, when no table was added. Row keys must equal the column headers,
 * as section_columns() uses each header as the lookup key. SectionTable holds on to its rows so
 * that their display text can be read back.
 */
#include "client/ui/pages/wiki/section_tables.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "client/core/json_text.h"
#include "client/core/numbers.h"
#include "client/data/wiki_record.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

using data::deep_get;

// The row key for the name that a click opens. Columns are made from the headers alone, so this
// value is not displayed. It holds the raw name: a missing one stays null here while its cell
// shows an empty string.
constexpr char kRef[] = "_ref";

// A text cell: the value as the record holds it, "" for nothing.
Json text_or_empty(const Json& value) { return value.is_null() ? Json("") : value; }

// The fixed part of one table. Each header is also the key looked up in the rows, so renaming a
// header means renaming that key in the code that makes the rows, or the column finds no value.
struct TableEntry {
    const char* title;
    std::vector<std::string> headers;
    const char* link_type;  // nullptr: rows open nothing
};

// Expects rows that are not empty; both callers skip empty sets, which keeps a title from standing
// over nothing. The title also becomes the table's object name.
void add_table(QWidget* content, QVBoxLayout* layout, const TableEntry& table_entry, Json rows,
               const SectionLinks& links) {
    layout->addWidget(section_title_label(QString::fromUtf8(table_entry.title)));
    auto* table = make_section_table(section_columns(table_entry.headers), std::move(rows), content);
    table->setObjectName(QString::fromUtf8(table_entry.title));
    if (table_entry.link_type && links.on_navigate) {
        // Type and callback are copied because the handler outlives this call, while table_entry
        // and links are only references. With the table as context object, the connection ends
        // when the table is destroyed.
        const std::string type = table_entry.link_type;
        const EntityNavigate navigate = links.on_navigate;
        QObject::connect(table, &FancyTable::row_activated, table, [navigate, type](const Json& record, int) {
            const Json& name = deep_get(record, kRef);
            // The type test must come first, since get_ref throws on a value that is not a string.
            // A row whose name is null or empty ignores the click.
            if (name.is_string() && !name.get_ref<const std::string&>().empty()) {
                navigate(Json{{"Name", name}, {"Type", type}});
            }
        });
    }
    layout->addWidget(table);
}

// Returns content untouched if a table was added. Otherwise it appends the message, and the link
// button only when an exchange link is set.
QWidget* finish(QWidget* content, QVBoxLayout* layout, bool any, const char* no_data, const char* link_text,
                const SectionLinks& links) {
    if (any) return content;
    layout->addWidget(no_data_label(QString::fromUtf8(no_data)));
    if (links.exchange_link) {
        auto* link = new QPushButton(QString::fromUtf8(link_text), content);
        link->setObjectName(QStringLiteral("exchangeLink"));
        link->setProperty("url", QString::fromStdString(*links.exchange_link));
        link->setCursor(Qt::PointingHandCursor);
        link->setFlat(true);
        link->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %1; "
                                           "font-size: 13px; padding: 4px 0; text-align: left; }")
                                .arg(theme::ACCENT));
        // The handler keeps this raw pointer, so the opener must outlive the button; when it is
        // null, a click does nothing. The address is copied and needs no such care.
        platform::UrlOpener* opener = links.url_opener;
        const std::string url = *links.exchange_link;
        QObject::connect(link, &QPushButton::clicked, link, [opener, url] {
            if (opener) open_web_link(*opener, url);
        });
        layout->addWidget(link, 0, Qt::AlignLeft);
    }
    return content;
}

// Hands back the container and, through the out parameter, the layout installed on it. The
// container owns that layout, so callers must not delete it.
QWidget* new_content(QWidget* parent, QVBoxLayout** layout) {
    auto* content = new QWidget(parent);
    content->setAttribute(Qt::WA_TranslucentBackground);
    *layout = new QVBoxLayout(content);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(16);
    return content;
}

// Joins the ingredients into one cell: A with amount 2 and B without an amount give "A x2, B". An
// ingredient without a name appears as "?", and anything but an array gives an empty string.
std::string ingredients_text(const Json& ingredients) {
    if (!ingredients.is_array()) return {};
    std::string text;
    for (const Json& ingredient : ingredients) {
        const Json& name = deep_get(ingredient, "Item", "Name");
        const Json& amount = deep_get(ingredient, "Amount");
        std::string part = name.is_null() ? "?" : fancy_text(name);
        if (!amount.is_null()) part += " x" + fancy_text(amount);
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

}  // namespace

// The base class is initialised first, so it gets a copy of columns, and only then is the
// parameter moved into columns_. Moving it into the base call would leave columns_ without the
// definitions.
SectionTable::SectionTable(std::vector<ColumnDef> columns, Json records, FancyTableOptions options,
                           QWidget* parent)
    : FancyTable(columns, std::move(options), parent),
      columns_(std::move(columns)),
      records_(std::move(records)) {
    // This makes a second copy of the rows for the base class, so records_ stays in place for
    // row_texts().
    set_data(std::make_shared<const Json>(records_));
}

// The row index counts in the order in which the records were handed in, not by position on
// screen. An index past the end gives an empty list instead of failing.
std::vector<QString> SectionTable::row_texts(size_t row) const {
    std::vector<QString> texts;
    if (row >= records_.size()) return texts;
    for (const auto& column : columns_)
        texts.push_back(fancy_display_text(fancy_raw_value(records_[row], column), column));
    return texts;
}

// Gives one column per header, in the same order, and marks the first as main. For Name and Price,
// both become key and caption, and only Name is main.
std::vector<ColumnDef> section_columns(const std::vector<std::string>& headers) {
    std::vector<ColumnDef> columns;
    for (size_t i = 0; i < headers.size(); ++i) {
        ColumnDef column;
        column.key = headers[i];
        column.header = QString::fromStdString(headers[i]);
        column.main = i == 0;
        columns.push_back(std::move(column));
    }
    return columns;
}

// Sorting is always on and the toolbar always off; search, height and initial sort are the
// caller's choice. Without default_sort the option stays unset.
SectionTable* make_section_table(std::vector<ColumnDef> columns, Json data, int max_visible_rows,
                                 bool searchable,
                                 std::optional<std::pair<std::string, std::string>> default_sort,
                                 QWidget* parent) {
    FancyTableOptions options;
    options.sortable = true;
    options.searchable = searchable;
    if (default_sort)
        options.default_sort.emplace(std::move(default_sort->first), std::move(default_sort->second));
    options.max_visible_rows = max_visible_rows;
    options.show_toolbar = false;
    options.compact_threshold = 99;
    return new SectionTable(std::move(columns), std::move(data), std::move(options), parent);
}

// The short form used by add_table(): searchable, no initial sort, and at most
// SECTION_TABLE_MAX_ROWS visible rows.
SectionTable* make_section_table(std::vector<ColumnDef> columns, Json data, QWidget* parent) {
    return make_section_table(std::move(columns), std::move(data), SECTION_TABLE_MAX_ROWS, true, std::nullopt,
                              parent);
}

// Produces the acquisition tables in the order of the list below, leaving out those without rows.
// All rows are computed before the first table widget is made.
QWidget* build_acquisition_content(const Json& data, const SectionLinks& links, QWidget* parent) {
    QVBoxLayout* layout = nullptr;
    QWidget* content = new_content(parent, &layout);
    bool any = false;
    // Maps every entry of the list under key to one row, keeping the order of the record. An empty
    // list yields an empty array, which the loop at the end passes over.
    auto rows_of = [&](const char* key, auto make_row) {
        Json rows = Json::array();
        for (const Json& entry : list_member(data, key)) rows.push_back(make_row(entry));
        return rows;
    };
    const std::vector<std::pair<TableEntry, Json>> tables{
        {{"Vendor", {"Name", "Price", "Planet", "Limited"}, "Vendor"},
         rows_of("VendorOffers",
                 [](const Json& e) {
                     // Taken from the item nested in the offer. A value of 5 reads "5 PED"; null
                     // leaves the cell empty, without a lone unit.
                     const Json& price = deep_get(e, "Item", "Properties", "Economy", "Value");
                     return Json{{"Name", text_or_empty(deep_get(e, "Vendor", "Name"))},
                                 {"Price", price.is_null() ? std::string() : fancy_text(price) + " PED"},
                                 {"Planet", text_or_empty(deep_get(e, "Vendor", "Planet", "Name"))},
                                 {"Limited", deep_get(e, "IsLimited") == true ? "Yes" : "No"},
                                 {kRef, deep_get(e, "Vendor", "Name")}};
                 })},
        {{"Looted", {"Mob", "Planet", "Maturity", "Frequency"}, "Mob"},
         rows_of("Loots",
                 [](const Json& e) {
                     return Json{{"Mob", text_or_empty(deep_get(e, "Mob", "Name"))},
                                 {"Planet", text_or_empty(deep_get(e, "Mob", "Planet", "Name"))},
                                 {"Maturity", text_or_empty(deep_get(e, "Maturity", "Name"))},
                                 {"Frequency", text_or_empty(deep_get(e, "Frequency"))},
                                 {kRef, deep_get(e, "Mob", "Name")}};
                 })},
        {{"Market", {"Shop", "Markup", "Qty", "Planet"}, nullptr},
         rows_of("ShopListings",
                 [](const Json& e) {
                     // A markup of 120.5 becomes "120.50%". When number_value() finds no number,
                     // the cell stays empty. These rows carry no kRef because their table has no
                     // link type.
                     const Json& markup = deep_get(e, "Markup");
                     const auto value = data::number_value(markup);
                     return Json{{"Shop", text_or_empty(deep_get(e, "Shop", "Name"))},
                                 {"Markup", value ? format_fixed(*value, 2) + "%" : std::string()},
                                 {"Qty", text_or_empty(deep_get(e, "StackSize"))},
                                 {"Planet", text_or_empty(deep_get(e, "Shop", "Planet", "Name"))}};
                 })},
        {{"Crafted", {"Blueprint", "Level", "Profession"}, "Blueprint"},
         rows_of("Blueprints",
                 [](const Json& e) {
                     return Json{{"Blueprint", text_or_empty(deep_get(e, "Name"))},
                                 {"Level", text_or_empty(deep_get(e, "Properties", "Level"))},
                                 {"Profession", text_or_empty(deep_get(e, "Profession", "Name"))},
                                 {kRef, deep_get(e, "Name")}};
                 })},
        {{"Blueprint Discovery", {"Name", "Level"}, "Blueprint"},
         rows_of("BlueprintDrops",
                 [](const Json& e) {
                     return Json{{"Name", text_or_empty(deep_get(e, "Name"))},
                                 {"Level", text_or_empty(deep_get(e, "Properties", "Level"))},
                                 {kRef, deep_get(e, "Name")}};
                 })},
    };
    // The any flag records whether at least one table was added, which decides if finish() shows
    // its message.
    for (const auto& [table_entry, rows] : tables) {
        if (rows.empty()) continue;
        any = true;
        add_table(content, layout, table_entry, rows, links);
    }
    return finish(content, layout, any, "No acquisition data available for this item.",
                  "Create a sell order on the Exchange", links);
}

// The counterpart for usage. Its rows are collected in local arrays first and turned into tables
// in one loop at the end.
QWidget* build_usage_content(const Json& data, const SectionLinks& links, QWidget* parent) {
    QVBoxLayout* layout = nullptr;
    QWidget* content = new_content(parent, &layout);
    bool any = false;
    Json blueprints = Json::array();
    for (const Json& e : list_member(data, "Blueprints")) {
        blueprints.push_back(Json{{"Blueprint", text_or_empty(deep_get(e, "Name"))},
                                  {"Type", text_or_empty(deep_get(e, "Properties", "Type"))},
                                  {"Amount", text_or_empty(deep_get(e, "MaterialAmount"))},
                                  {kRef, deep_get(e, "Name")}});
    }
    Json recipes = Json::array();
    for (const Json& e : list_member(data, "RefiningRecipes")) {
        // No kRef here: the refining table has no link type, so its rows open nothing.
        recipes.push_back(Json{{"Product", text_or_empty(deep_get(e, "Product", "Name"))},
                               {"Amount", text_or_empty(deep_get(e, "Amount"))},
                               {"Ingredients", ingredients_text(deep_get(e, "Ingredients"))}});
    }
    Json missions = Json::array();
    for (const Json& e : list_member(data, "Missions")) {
        missions.push_back(Json{{"Mission", text_or_empty(deep_get(e, "Name"))},
                                {"Type", text_or_empty(deep_get(e, "Type"))},
                                {"Location", text_or_empty(deep_get(e, "Location"))},
                                {"Hand-ins", text_or_empty(deep_get(e, "HandIns"))},
                                {kRef, deep_get(e, "Name")}});
    }
    Json currency = Json::array();
    for (const Json& offer : list_member(data, "VendorOffers")) {
        // One row per price, not per offer: an offer with two prices fills two rows that repeat
        // vendor, planet and item and open the same vendor. An offer without prices adds none.
        for (const Json& price : list_member(offer, "Prices")) {
            currency.push_back(Json{{"Vendor", text_or_empty(deep_get(offer, "Vendor", "Name"))},
                                    {"Planet", text_or_empty(deep_get(offer, "Vendor", "Planet", "Name"))},
                                    {"Item", text_or_empty(deep_get(offer, "Item", "Name"))},
                                    {"Amount", text_or_empty(deep_get(price, "Amount"))},
                                    {kRef, deep_get(offer, "Vendor", "Name")}});
        }
    }
    // Holds pointers because elements of an initializer list are const and would be copied into
    // the vector. Through a pointer the loop can still move each array into its table. The arrays
    // are locals, so the pointers must not leave this function.
    const std::vector<std::pair<TableEntry, Json*>> tables{
        {{"Blueprints", {"Blueprint", "Type", "Amount"}, "Blueprint"}, &blueprints},
        {{"Refining Recipes", {"Product", "Amount", "Ingredients"}, nullptr}, &recipes},
        {{"Missions", {"Mission", "Type", "Location", "Hand-ins"}, "Mission"}, &missions},
        {{"Vendor Currency", {"Vendor", "Planet", "Item", "Amount"}, "Vendor"}, &currency},
    };
    for (const auto& [table_entry, rows] : tables) {
        if (rows->empty()) continue;
        any = true;
        // Empties the source array, which is fine as each one is listed once and not read again.
        add_table(content, layout, table_entry, std::move(*rows), links);
    }
    return finish(content, layout, any, "No usage data available for this item.",
                  "Create a buy order on the Exchange", links);
}

}  // namespace vardant::ui
