#pragma once
// Tables inside article cards, and the Acquisition and Usage card bodies
// built from the data client's answers. GUI thread only.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/ui/widgets/fancy_table.h"

namespace vardant::platform {
class UrlOpener;
}

namespace vardant::ui {

inline constexpr int SECTION_TABLE_MAX_ROWS = 12;

// A FancyTable over flat records that keeps them, so a reader sees the texts
// the rows show.
class SectionTable : public FancyTable {
    Q_OBJECT
public:
    SectionTable(std::vector<ColumnDef> columns, Json records, FancyTableOptions options,
                 QWidget* parent = nullptr);
    const Json& records() const { return records_; }
    // The display texts of one record, in column order.
    std::vector<QString> row_texts(size_t row) const;

private:
    std::vector<ColumnDef> columns_;
    Json records_;
};

// Plain columns showing the records' values under these keys (the headers).
std::vector<ColumnDef> section_columns(const std::vector<std::string>& headers);

SectionTable* make_section_table(
    std::vector<ColumnDef> columns, Json data, int max_visible_rows = SECTION_TABLE_MAX_ROWS,
    bool searchable = true, std::optional<std::pair<std::string, std::string>> default_sort = std::nullopt,
    QWidget* parent = nullptr);
// The same with the defaults, made under `parent`.
SectionTable* make_section_table(std::vector<ColumnDef> columns, Json data, QWidget* parent);

// A reference {Name, Type} chosen by a double click on a linked row.
using EntityNavigate = std::function<void(const Json& entity)>;

struct SectionLinks {
    std::optional<std::string> exchange_link;
    EntityNavigate on_navigate;
    platform::UrlOpener* url_opener = nullptr;
};

// Made under `parent`, the section body that shows them: a filled widget
// moved under another is restyled whole.
QWidget* build_acquisition_content(const Json& data, const SectionLinks& links, QWidget* parent);
QWidget* build_usage_content(const Json& data, const SectionLinks& links, QWidget* parent);

}  // namespace vardant::ui
