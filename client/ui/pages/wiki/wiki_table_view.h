#pragma once
// The table of one wiki leaf: a fixed Name column, then the user's chosen
// columns of the page type (or its defaults), over a cell cache computed once
// for every column of the page type so that a new column choice never
// recomputes a cell. GUI thread, except build_column_cache.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/data/wiki_columns.h"
#include "client/ui/widgets/fancy_cache.h"

namespace vardant::ui {

class FancyTable;

// Every cell of the items: the Name cell, then each column of `columns` in
// order. Reads only its arguments, so it runs on any thread; it yields the
// processor every 100 rows.
FancyCache build_column_cache(const FancyItems& items, const std::vector<data::WikiColumn>& columns);
// The same over every column of a page type (none for an unknown type).
FancyCache build_column_cache(const FancyItems& items, std::string_view page_type);

// The FancyTable column of a wiki column, made with exactly its four settings.
ColumnDef wiki_column_def(const data::WikiColumn& column);

// (page type, new keys) after the user applied another column choice.
using ColumnsChanged =
    std::function<void(const std::string& page_type, const std::vector<std::string>& keys)>;
// The current choice per page type (the settings' wiki_column_prefs).
using ColumnPrefs = std::function<Json()>;

class WikiTableView : public QWidget {
    Q_OBJECT
public:
    WikiTableView(std::string page_type_id, ColumnPrefs column_prefs, ColumnsChanged on_columns_changed,
                  QWidget* parent = nullptr);

    // Shows the items; a cache from build_column_cache over the page type is
    // used as it is, else one is built here.
    void set_data(FancyItems items, std::optional<FancyCache> cache = std::nullopt);
    // What the column chooser's Apply does: a different list (order counts)
    // is kept, shown and reported; the same list changes nothing.
    void apply_column_choice(const std::vector<std::string>& keys);

    const std::string& page_type_id() const { return page_type_id_; }
    const std::vector<std::string>& chosen_keys() const { return chosen_; }
    FancyTable* table() const { return table_; }

signals:
    void row_activated(const vardant::Json& record);
    void new_clicked();

private:
    void open_column_chooser();
    void resolve_chosen();
    void rebuild();

    std::string page_type_id_;
    ColumnPrefs column_prefs_;
    ColumnsChanged on_columns_changed_;
    FancyTable* table_ = nullptr;
    FancyItems items_;
    FancyCache full_cache_;
    std::vector<std::string> chosen_;
};

}  // namespace vardant::ui
