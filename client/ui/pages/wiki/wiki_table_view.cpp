/*
 * Shows the records of one page type in a FancyTable with columns the user can choose. One cache
 * holds the cells of every column of the page type: cache column 0 is the name, and cache column i
 * + 1 is page column i. set_data() replaces items and cache and resolves the choice, then
 * rebuild() gives the table the chosen columns with a map from table column to cache column. A new
 * choice changes chosen_ and runs rebuild() alone, leaving the cache as it is.
 */
#include "client/ui/pages/wiki/wiki_table_view.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "client/core/release_elsewhere.h"
#include "client/ui/widgets/column_config_dialog.h"
#include "client/ui/widgets/fancy_table.h"

namespace vardant::ui {

namespace {

constexpr size_t kYieldEveryRows = 100;

// This column isn't among the page type's columns. rebuild() puts it first itself, so no choice
// can remove it.
ColumnDef name_column() {
    ColumnDef column = column_def_from_dict({{"key", std::string("_name")},
                                             {"header", std::string("Name")},
                                             {"main", true},
                                             {"width_basis", std::string("content")}});
    column.get_value = [](const Json& item) { return Json(data::get_item_name(item)); };
    return column;
}

}  // namespace

ColumnDef wiki_column_def(const data::WikiColumn& column) {
    // The lambda below takes its own copy of the formatter, so the ColumnDef doesn't depend on the
    // lifetime of `column`.
    const data::CellFormat format = column.format;
    return column_def_from_dict(
        {{"key", column.key},
         {"header", column.header},
         {"get_value", ColumnValueFn(column.get_value)},
         {"format", ColumnValueFn([format](const Json& raw) { return Json(format(raw)); })}});
}

FancyCache build_column_cache(const FancyItems& items, const std::vector<data::WikiColumn>& columns) {
    const Json& list = fancy_item_list(items);
    // Cells are appended row by row, the name first and then `columns` in order, which makes
    // columns.size() + 1 appends for each item. The indices that rebuild() computes rest on this
    // order.
    auto rows = std::make_shared<FancyCacheRows>(columns.size() + 1);
    rows->reserve(list.size());
    // Unset until a column's first value that isn't null, which then decides for the whole column:
    // null, 12, "x" make it numeric. A column of nulls alone ends as not numeric.
    std::vector<std::optional<bool>> numeric(columns.size() + 1);
    auto note_kind = [&numeric](size_t index, const Json& raw) {
        if (!numeric[index] && !raw.is_null()) numeric[index] = raw.is_number() || raw.is_boolean();
    };
    size_t done = 0;
    for (const Json& item : list) {
        const Json name = data::get_item_name(item);
        note_kind(0, name);
        // get_ref reads the text inside `name` without a copy; it would throw on a Json that isn't
        // a string.
        rows->append(name, name.get_ref<const std::string&>());
        for (size_t c = 0; c < columns.size(); ++c) {
            const Json raw = columns[c].get_value(item);
            note_kind(c + 1, raw);
            rows->append(raw, columns[c].format(raw));
        }
        if (++done % kYieldEveryRows == 0) std::this_thread::yield();
    }
    rows->shrink_to_fit();
    FancyCache cache{std::move(rows), {}};
    for (const auto& flag : numeric) cache.numeric.push_back(flag.value_or(false));
    return cache;
}

FancyCache build_column_cache(const FancyItems& items, std::string_view page_type) {
    // A lasting empty list lets both branches below be references, so no column list is copied. An
    // unknown page type still gets a cache with the name column.
    static const std::vector<data::WikiColumn> none;
    const auto* columns = data::page_columns(page_type);
    return build_column_cache(items, columns ? *columns : none);
}

WikiTableView::WikiTableView(std::string page_type_id, ColumnPrefs column_prefs,
                             ColumnsChanged on_columns_changed, QWidget* parent)
    : QWidget(parent),
      page_type_id_(std::move(page_type_id)),
      column_prefs_(std::move(column_prefs)),
      on_columns_changed_(std::move(on_columns_changed)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    table_ = new FancyTable({}, FancyTableOptions{}, this);
    layout->addWidget(table_);
    table_->new_button()->show();
    connect(table_, &FancyTable::row_clicked, this,
            [this](const Json& item, int) { emit row_activated(item); });
    connect(table_->config_button(), &QPushButton::clicked, this, &WikiTableView::open_column_chooser);
    connect(table_->new_button(), &QPushButton::clicked, this, &WikiTableView::new_clicked);
}

void WikiTableView::set_data(FancyItems items, std::optional<FancyCache> cache) {
    // The list and cache replaced may be the last copies of large ones: the
    // table lets them go in rebuild(), these here.
    release_elsewhere(std::exchange(items_, std::move(items)));
    resolve_chosen();
    // A cache without rows counts as none and is built here, on the calling thread, from the items
    // stored above. `replaced` keeps the old rows until rebuild() has given the table the new
    // ones.
    FancyCache replaced = std::exchange(
        full_cache_, cache && cache->rows ? std::move(*cache) : build_column_cache(items_, page_type_id_));
    rebuild();
    release_elsewhere(std::move(replaced.rows));
}

// Asks for the preferences at each set_data(), so a changed setting shows with the next data. A
// list such as "a", 3 is refused as a whole and the defaults apply. Keys that no column has stay
// in chosen_ and are passed over in rebuild().
void WikiTableView::resolve_chosen() {
    chosen_.clear();
    const Json prefs = column_prefs_ ? column_prefs_() : Json::object();
    const auto entry = prefs.is_object() ? prefs.find(page_type_id_) : prefs.end();
    // Only a non-empty list of texts is a choice; anything else reads as none.
    const bool chosen =
        prefs.is_object() && entry != prefs.end() && entry->is_array() && !entry->empty() &&
        std::all_of(entry->begin(), entry->end(), [](const Json& key) { return key.is_string(); });
    if (chosen) {
        for (const Json& key : *entry) chosen_.push_back(key.get<std::string>());
        return;
    }
    chosen_ = data::DEFAULT_COLUMNS(page_type_id_);
}

void WikiTableView::rebuild() {
    const auto* all = data::page_columns(page_type_id_);
    std::vector<ColumnDef> columns{name_column()};
    // For each table column, its column in the cache. With page columns a, b, c and the choice c,
    // a this becomes 0, 3, 1.
    std::vector<size_t> kept{0};
    if (all) {
        for (const auto& key : chosen_) {
            for (size_t i = 0; i < all->size(); ++i) {
                if ((*all)[i].key != key) continue;
                columns.push_back(wiki_column_def((*all)[i]));
                kept.push_back(i + 1);
                break;
            }
        }
    }
    // The table reads the chosen columns' cells out of the cache of all of them.
    std::vector<bool> numeric;
    // A cache handed in with too few flags reads as not numeric for the rest.
    for (size_t index : kept)
        numeric.push_back(index < full_cache_.numeric.size() && full_cache_.numeric[index]);
    // Without data there are no rows yet, and a column choice may come first; the table then gets
    // an empty cache, not a null pointer.
    auto rows = full_cache_.rows ? full_cache_.rows : std::make_shared<const FancyCacheRows>();
    // The columns go first, as the flags and `kept` in the next call have one entry for each of
    // them.
    table_->set_columns(std::move(columns));
    table_->set_data(items_, std::move(rows), std::move(numeric), std::move(kept));
}

void WikiTableView::apply_column_choice(const std::vector<std::string>& keys) {
    if (keys == chosen_) return;
    chosen_ = keys;
    rebuild();
    // The view doesn't store the choice itself. The callback has to bring it into what
    // column_prefs_ returns, or the next set_data() goes back to the earlier choice.
    if (on_columns_changed_) on_columns_changed_(page_type_id_, chosen_);
}

void WikiTableView::open_column_chooser() {
    const auto* all = data::page_columns(page_type_id_);
    if (!all) return;
    std::vector<ColumnChoice> choices;
    for (const auto& column : *all)
        choices.push_back(ColumnChoice{column.key, QString::fromStdString(column.header)});
    ColumnConfigDialog dialog(std::move(choices), chosen_, this);
    // exec() runs its own event loop, so set_data() may run while the dialog is open. The choice
    // is then compared with chosen_ as it stands after closing.
    if (dialog.exec() != QDialog::Accepted) return;
    apply_column_choice(dialog.selected_keys());
}

}  // namespace vardant::ui
