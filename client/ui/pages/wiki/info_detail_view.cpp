/*
 * Shared building steps for the wiki's detail views: each reads the record through item(), turns
 * its JSON fields into text or widgets and hands them to the base view. The picture step also
 * stores the record's name, so name() is filled only after that step has run. Section tables are
 * made by info_table, which turns an activated row into entity_navigate, and the article helpers
 * wrap such a table or other content in a DataSection.
 */
#include "client/ui/pages/wiki/info_detail_view.h"

#include <nlohmann/json.hpp>

#include "client/core/json_text.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/section_tables.h"

namespace vardant::ui {

// A nested Name counts only when it is itself a text: {"Name": "Alpha"} gives "Alpha", {"Name": 5}
// gives "".
QString name_text(const Json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    const Json& name = data::deep_get(value, "Name");
    return name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString();
}

// Null is caught before plain_text, so callers can test the result with isEmpty() to find an
// absent field.
QString plain_value(const Json& value) {
    return value.is_null() ? QString() : QString::fromStdString(data::plain_text(value));
}

void InfoDetailView::add_picture_and_title(const std::string& image_kind,
                                           const std::vector<QWidget*>& subtitle_widgets) {
    name_ = QString::fromStdString(data::get_item_name(item()));
    add_image_placeholder(name_);
    const Json& id = data::deep_get(item(), "Id");
    // The placeholder is already in place here, so a record without an Id, or an empty base
    // address, keeps it and starts no load.
    if (!id.is_null() && !args().vardant_base_url.empty())
        load_image_async(args().vardant_base_url + "/api/img/" + image_kind + "/" + fancy_text(id));
    add_infobox_title(name_, subtitle_widgets);
}

std::vector<QWidget*> InfoDetailView::badge_and_subtitle(const QString& badge, const QString& subtitle) {
    std::vector<QWidget*> widgets;
    if (shows_title_badge(badge)) widgets.push_back(make_badge(badge));
    for (const QString& text : shown_subtitles({subtitle})) widgets.push_back(make_subtitle_text(text));
    return widgets;
}

void InfoDetailView::add_headline(const std::vector<std::pair<QString, QString>>& rows) {
    // The card is added even when `rows` is empty.
    auto* headline = new InfoboxSection({}, true, infobox());
    for (const auto& [label, value] : rows) headline->add_row(new Tier1StatRow(label, value, headline));
    add_section(headline);
}

void InfoDetailView::add_description() {
    const Json& description = data::deep_get(item(), "Properties", "Description");
    // A missing or non-text description still reaches set_description_html, as an empty text.
    set_description_html(description.is_string() ? QString::fromStdString(description.get<std::string>())
                                                 : QString());
}

SectionTable* InfoDetailView::info_table(const QString& title, const std::vector<std::string>& headers,
                                         Json rows, bool searchable,
                                         std::optional<std::pair<std::string, std::string>> default_sort,
                                         size_t main_column, QWidget* parent) {
    std::vector<ColumnDef> columns = section_columns(headers);
    // One column at most is the main one: three headers with main_column 1 give false, true,
    // false. An index past the last header leaves none marked.
    for (size_t i = 0; i < columns.size(); ++i) columns[i].main = i == main_column;
    auto* table = make_section_table(std::move(columns), std::move(rows), SECTION_TABLE_MAX_ROWS, searchable,
                                     std::move(default_sort), parent);
    table->setObjectName(title);
    // The view is the connection's context object, so the lambda and its `this` are dropped when
    // the view is destroyed.
    connect(table, &FancyTable::row_activated, this, [this](const Json& record, int) {
        const Json& name = data::deep_get(record, "_ref");
        const Json& type = data::deep_get(record, "_type");
        // The type is tested before get_ref, which throws on a value that is not a string. Rows
        // without a usable target are ignored.
        if (!name.is_string() || name.get_ref<const std::string&>().empty() || !type.is_string()) return;
        emit entity_navigate(Json{{"Name", name}, {"Type", type}});
    });
    return table;
}

DataSection* InfoDetailView::add_article(const QString& title, const QString& subtitle, QWidget* content,
                                         const QString& no_data, bool expanded) {
    auto* section = new DataSection(title, content ? subtitle : QStringLiteral("No data"), expanded, this);
    section->set_content(content ? content : no_data_label(no_data));
    add_article_section(section);
    return section;
}

DataSection* InfoDetailView::add_table_article(const QString& title, const QString& subtitle,
                                               std::optional<ArticleTable> table, const QString& no_data,
                                               bool expanded) {
    if (!table) return add_article(title, subtitle, nullptr, no_data, expanded);
    auto* section = new DataSection(title, subtitle, expanded, this);
    // The section has to exist first, because its body is the table's parent. `table` was taken by
    // value, so rows and sort can be moved out of it.
    section->set_content(info_table(title, table->headers, std::move(table->rows), table->searchable,
                                    std::move(table->default_sort), table->main_column, section->body()));
    add_article_section(section);
    return section;
}

}  // namespace vardant::ui
