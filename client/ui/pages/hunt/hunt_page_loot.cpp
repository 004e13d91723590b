// The hunt page's loot tables, their market values and the custom markups.
#include <QAction>
#include <QMenu>
#include <QTableWidget>

#include <memory>

#include "client/core/numbers.h"
#include "client/hunt/hunt_statistics.h"
#include "client/hunt/markup_resolver.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/pages/hunt/hunt_page.h"
#include "client/ui/pages/hunt/hunt_page_cells.h"

namespace vardant::ui {

using namespace hunt_cells;

namespace {

// Turns the encounters kept by the page into loot tables, one row per aggregated item, and lets
// the user override an item's markup from a context menu. The tables double as the source of the
// market value totals, which are summed from their cells. After a markup change both tables are
// therefore rebuilt first, and the hunt cards refreshed from them afterwards.
QString capitalised(const std::string& source) {
    QString text = QString::fromStdString(source);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

}  // namespace

void HuntPage::rebuild_loot_table(const std::vector<hunt::MobEncounter>& encounters, QTableWidget* table) {
    // aggregate_loot reads shared records: copies of the heard ones.
    hunt::EncounterList list;
    list.reserve(encounters.size());
    for (const auto& encounter : encounters) list.push_back(std::make_shared<hunt::MobEncounter>(encounter));
    const auto groups = hunt::aggregate_loot(list, markup_resolver_.get());
    // The rows are replaced as a whole, because append_row adds to what is there and would
    // otherwise list the items twice.
    table->setRowCount(0);
    for (const auto& group : groups) {
        const QColor color = group.is_custom ? QColor(HUNT_CUSTOM_COLOR) : QColor();
        append_row(table,
                   {qs(group.item_name), qs(std::to_string(group.total_quantity)), fixed(group.tt_value, 2),
                    fixed(group.mu_value, 2), capitalised(group.markup_source)},
                   color);
    }
}

void HuntPage::rebuild_hunt_loot_table() { rebuild_loot_table(hunt_encounters_, hunt_loot_table_); }

void HuntPage::rebuild_session_loot_table() { rebuild_loot_table(session_encounters_, session_loot_table_); }

// Adds up the text as shown, so the total is made of values already rounded to two decimals: cells
// of 1.25 and 0.50 give 1.75. Missing cells and text that is not a number are skipped, and an
// empty table gives 0.
double HuntPage::sum_table_column(const QTableWidget* table, int column) {
    double total = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto* item = table->item(row, column);
        if (!item) continue;
        if (const auto value = parse_double(item->text().toStdString())) total += *value;
    }
    return total;
}

double HuntPage::get_hunt_loot_mu_total() const { return sum_table_column(hunt_loot_table_, LOOT_MU_COL); }

double HuntPage::get_session_loot_mu_total() const {
    return sum_table_column(session_loot_table_, LOOT_MU_COL);
}

// Returns no actions when the position is below the last row or the cell is empty. The actions
// belong to the menu passed in.
std::vector<QAction*> HuntPage::loot_menu_actions(QTableWidget* table, const QPoint& pos, QMenu* menu) {
    const int row = table->rowAt(pos.y());
    if (row < 0) return {};
    const auto* item = table->item(row, 0);
    if (!item) return {};
    // The name is copied into the handlers, not the item pointer: a markup change rebuilds the
    // table and deletes its items.
    const QString name = item->text();
    auto* set = new QAction(QStringLiteral("Set Custom Markup..."), menu);
    auto* remove = new QAction(QStringLiteral("Remove Custom Markup"), menu);
    connect(set, &QAction::triggered, this, [this, name] { show_set_markup_dialog(name); });
    connect(remove, &QAction::triggered, this, [this, name] { remove_custom_markup(name); });
    return {set, remove};
}

void HuntPage::on_loot_context_menu(QTableWidget* table, const QPoint& pos) {
    QMenu menu(this);
    const auto actions = loot_menu_actions(table, pos, &menu);
    if (actions.empty()) return;
    for (auto* action : actions) menu.addAction(action);
    // The position is relative to the viewport, not the table with its headers, and is mapped from
    // there. exec blocks until the menu closes, so the local menu and its actions outlive the
    // choice.
    menu.exec(table->viewport()->mapToGlobal(pos));
}

void HuntPage::show_set_markup_dialog(const QString& item_name) {
    if (!markup_resolver_) return;
    const std::string name = item_name.toStdString();
    const auto current = markup_resolver_->resolve(name);
    // The item's present markup type decides the unit, the lower limit and the type stored again;
    // the dialog does not switch between them. In the label, "%," is left alone by arg, which
    // replaces only a percent sign followed by a number.
    const bool percentage = current.markup_type == "percentage";
    const QString label = percentage ? QStringLiteral("Markup for '%1' (%, min 100):").arg(item_name)
                                     : QStringLiteral("Markup for '%1' (+PED, min 0):").arg(item_name);
    const auto value = dialogs_.ask_double(this, QStringLiteral("Set Custom Markup"), label,
                                           current.markup_value, percentage ? 100.0 : 0.0, 10000000.0, 2);
    // No value means no answer was given, and the markup stays as it was.
    if (!value) return;
    markup_resolver_->set_custom_markup(name, *value, percentage ? "percentage" : "absolute");
    rebuild_hunt_loot_table();
    rebuild_session_loot_table();
    // A copy is passed because update_hunt_summary assigns to last_hunt_data_, which its parameter
    // would otherwise refer to.
    if (last_hunt_data_) update_hunt_summary(hunt::HuntSummary(*last_hunt_data_));
}

// Refreshes in the same order as setting a markup: tables first, then the cards that sum them.
void HuntPage::remove_custom_markup(const QString& item_name) {
    if (!markup_resolver_) return;
    markup_resolver_->remove_custom_markup(item_name.toStdString());
    rebuild_hunt_loot_table();
    rebuild_session_loot_table();
    if (last_hunt_data_) update_hunt_summary(hunt::HuntSummary(*last_hunt_data_));
}

}  // namespace vardant::ui
