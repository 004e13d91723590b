#pragma once
// What the detail views of the wiki's information records (mobs, locations,
// vendors, missions and chains, professions, skills) build alike: picture
// and title, headline card, description, and section tables whose rows open
// the entity they name. GUI thread only.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/ui/pages/wiki/detail_view.h"

namespace vardant::ui {

class DataSection;
class SectionTable;

class InfoDetailView : public WikiDetailView {
    Q_OBJECT
public:
    using WikiDetailView::WikiDetailView;

protected:
    // The picture placeholder with the record's name and, when the record has
    // an Id and the base address is set, its picture of `image_kind`; then
    // the title over `subtitle_widgets` (none: no subtitle row).
    void add_picture_and_title(const std::string& image_kind, const std::vector<QWidget*>& subtitle_widgets);
    // The accent badge and the subtitle text for those not empty.
    std::vector<QWidget*> badge_and_subtitle(const QString& badge, const QString& subtitle);
    void add_headline(const std::vector<std::pair<QString, QString>>& rows);
    void add_description();

    // A section table over flat rows keyed by `headers` (`main_column` the
    // main one); a double click on a row carrying "_ref" and "_type" emits
    // entity_navigate {Name, Type}.
    SectionTable* info_table(const QString& title, const std::vector<std::string>& headers, Json rows,
                             bool searchable,
                             std::optional<std::pair<std::string, std::string>> default_sort = std::nullopt,
                             size_t main_column = 0, QWidget* parent = nullptr);
    // An article card holding `content`, or the no-data label and the
    // subtitle "No data" when `content` is null.
    DataSection* add_article(const QString& title, const QString& subtitle, QWidget* content,
                             const QString& no_data, bool expanded = true);
    // What an article's info_table shows.
    struct ArticleTable {
        std::vector<std::string> headers;
        Json rows;
        bool searchable = true;
        std::optional<std::pair<std::string, std::string>> default_sort = std::nullopt;
        size_t main_column = 0;
    };
    // An article card holding the info_table of `table` (titled as the card),
    // made in the card: a filled table moved under the card would be restyled
    // whole. Without a table, as add_article without content.
    DataSection* add_table_article(const QString& title, const QString& subtitle,
                                   std::optional<ArticleTable> table, const QString& no_data,
                                   bool expanded = true);

    const QString& name() const { return name_; }

private:
    QString name_;
};

// The text of a name field: a text, or a record's Name; "" otherwise.
QString name_text(const Json& value);
// A value as the record holds it ("" for null).
QString plain_value(const Json& value);

}  // namespace vardant::ui
