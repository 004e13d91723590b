/*
 * Turns a wiki detail view into pipe-separated text lines that can be compared or printed.
 * dump_view reads the infobox cards first, then whether the description shows, then the article
 * sections in the view's order. Within a section the calculators come before the section tables,
 * and the remaining table widgets come last. The helpers share no state: each appends to the
 * caller's vector or returns its text, so line order is simply the order of the walk.
 */
#include "tests/ui/pages/wiki/view_dump.h"

#include <QLabel>
#include <QTableWidget>
#include <QTextBrowser>

#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/detail_view.h"
#include "client/ui/pages/wiki/materials_widget.h"
#include "client/ui/pages/wiki/mob_view.h"
#include "client/ui/pages/wiki/section_tables.h"
#include "client/ui/pages/wiki/tiers_widget.h"

namespace vardant::test {

namespace {

// Each cell brings its own leading bar, so an empty cell still holds its place and an empty list
// leaves the head unchanged. For example, head "T|row0" with cells "a", "" and "b" gives
// "T|row0|a||b".
std::string joined(const std::string& head, const std::vector<QString>& cells) {
    std::string line = head;
    for (const QString& cell : cells) line += "|" + cell.toStdString();
    return line;
}

// The calculators read as "TITLE|rowN|cells…" and their sums.
void dump_calculators(const QWidget& section, const std::string& title, std::vector<std::string>& lines) {
    // findChildren searches the whole subtree, so a calculator nested inside layout containers is
    // found too. Row numbers restart at 0 for each calculator; two of them in one section produce
    // lines with the same prefixes.
    for (const auto* tiers : section.findChildren<ui::TiersWidget*>()) {
        const auto rows = tiers->row_texts();
        for (size_t row = 0; row < rows.size(); ++row)
            lines.push_back(joined(title + "|row" + std::to_string(row), rows[row]));
        // An empty calculator is reported by its no-data text, and the loop condition below then
        // skips both summaries.
        if (rows.empty()) lines.push_back(title + "|nodata|" + tiers->no_data_text().toStdString());
        // Both summaries get the same "summary" prefix, so only their order tells index 0 from
        // index 1.
        for (int index = 0; index < 2 && !rows.empty(); ++index) {
            lines.push_back(joined(title + "|summary", tiers->summary_texts(index)));
        }
    }
    for (const auto* materials : section.findChildren<ui::MaterialsWidget*>()) {
        const auto rows = materials->row_texts();
        for (size_t row = 0; row < rows.size(); ++row)
            lines.push_back(joined(title + "|row" + std::to_string(row), rows[row]));
        // Without rows a materials calculator adds no line at all, unlike the tiers one.
        if (!rows.empty()) lines.push_back(joined(title + "|footer", materials->footer_texts()));
    }
}

// Whether `widget` belongs to a tier or materials calculator of `section`.
bool inside_calculator(const QWidget& widget, const QWidget& section) {
    // Starts at the parent and stops at the section, so neither the widget itself nor anything
    // enclosing the section counts as a calculator.
    for (const QWidget* up = widget.parentWidget(); up != nullptr && up != &section;
         up = up->parentWidget()) {
        if (qobject_cast<const ui::TiersWidget*>(up) || qobject_cast<const ui::MaterialsWidget*>(up))
            return true;
    }
    return false;
}

// An item's text; for a cell widget, the badge's text or the copy button's waypoint.
std::string plain_cell_text(const QTableWidget& table, int row, int column) {
    // A table item wins over a cell widget, even when the item's text is empty.
    if (const QTableWidgetItem* item = table.item(row, column)) return item->text().toStdString();
    const QWidget* widget = table.cellWidget(row, column);
    if (!widget) return {};
    // findChild looks among the descendants of the cell widget, so the button is expected inside a
    // container. It is tried before the label: a cell holding both reads as its waypoint.
    if (const auto* copy = widget->findChild<const ui::WaypointIconButton*>())
        return copy->waypoint().toStdString();
    if (const auto* label = widget->findChild<const QLabel*>()) return label->text().toStdString();
    return {};
}

}  // namespace

std::vector<std::string> dump_view(const ui::WikiDetailView& view) {
    std::vector<std::string> lines;
    for (const auto* card : view.infobox()->findChildren<ui::InfoboxSection*>()) {
        // The tier 1 card gets a fixed name in place of its own title.
        const std::string title = card->is_tier1() ? "tier1" : card->title().toStdString();
        for (const QWidget* row : card->rows()) {
            // The casts are tried from top to bottom and the first match decides the format; a row
            // matching none of them falls through to the search for inner stat rows, and adds
            // nothing if it has none.
            if (const auto* tier1 = qobject_cast<const ui::Tier1StatRow*>(row)) {
                lines.push_back(title + "|" + tier1->label_text().toStdString() + "|" +
                                tier1->value_text().toStdString());
            } else if (const auto* stat = qobject_cast<const ui::StatRow*>(row)) {
                lines.push_back(title + "|" + stat->label_text().toStdString() + "|" +
                                stat->value_text().toStdString());
            } else if (const auto* waypoint = qobject_cast<const ui::WaypointCopyButton*>(row)) {
                lines.push_back(title + "|waypoint|/wp " + waypoint->waypoint().toStdString());
            } else if (const auto* grid = qobject_cast<const ui::MobDamageGridWidget*>(row)) {
                lines.push_back(title + "|" + grid->accessibleName().toStdString());
            } else {
                // A block of rows (the defence breakdown) reads as its rows.
                for (const auto* inner : row->findChildren<ui::StatRow*>()) {
                    lines.push_back(title + "|" + inner->label_text().toStdString() + "|" +
                                    inner->value_text().toStdString());
                }
            }
        }
    }
    // isVisibleTo asks whether the box would show if the view were shown, so the answer also holds
    // for a view that was never put on screen.
    lines.push_back(std::string("desc|") +
                    (view.description_box()->isVisibleTo(&view) ? "visible" : "hidden"));
    for (const QWidget* article : view.article_sections()) {
        const auto* section = qobject_cast<const ui::DataSection*>(article);
        // Articles of another type leave no trace in the dump.
        if (!section) continue;
        lines.push_back("section|" + section->title().toStdString() + "|" +
                        section->subtitle_label()->text().toStdString());
        dump_calculators(*section, section->title().toStdString(), lines);
        for (const auto* table : section->findChildren<ui::SectionTable*>()) {
            for (size_t row = 0; row < table->records().size(); ++row) {
                std::string line = table->objectName().toStdString() + "|row" + std::to_string(row);
                for (const QString& cell : table->row_texts(row)) line += "|" + cell.toStdString();
                lines.push_back(line);
            }
        }
        for (const auto* table : section->findChildren<QTableWidget*>()) {
            if (inside_calculator(*table, *section)) continue;  // read above, with its sums
            // Cells without an item or a known widget come back as empty text but still add a bar,
            // so every line of a table has the same number of fields as long as the texts hold no
            // bars.
            for (int row = 0; row < table->rowCount(); ++row) {
                std::string line = table->objectName().toStdString() + "|row" + std::to_string(row);
                for (int column = 0; column < table->columnCount(); ++column)
                    line += "|" + plain_cell_text(*table, row, column);
                lines.push_back(line);
            }
        }
    }
    return lines;
}

}  // namespace vardant::test
