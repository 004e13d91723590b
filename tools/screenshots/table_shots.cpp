/*
 * Fills table widgets with generated rows, lets the event loop bring them to a known state and
 * grabs them. The table sits in a plain host widget and is filtered first; the column chooser is a
 * dialog of its own. Either gives a null image if its window is not exposed, and the table also if
 * its filter does not settle.
 */
#include "tools/screenshots/table_shots.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "client/ui/widgets/column_config_dialog.h"
#include "client/ui/widgets/fancy_table.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/table_rows.h"

namespace vardant::tools {

namespace {
constexpr int kShotColumns = 8;
}

QImage fancy_table_shot() {
    const auto data = test::generate_table_items(2000, kShotColumns);
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    ui::FancyTableOptions options;
    options.default_sort = std::make_pair(std::string("n"), std::string("DESC"));
    auto* table = new ui::FancyTable(data.columns, options, &host);
    layout->addWidget(table);
    host.resize(1300, 800);
    host.show();
    table->set_data(data.items);
    if (!test::run_events_until_exposed(&host)) return QImage();
    table->filter_boxes().at(0)->setText(QStringLiteral(">1000"));
    // The count shows that the filter has been applied: with n running from 0 to 1999, the rows
    // 1001 to 1999 pass ">1000", which makes 999. Changing the row count or the filter text means
    // changing this number too.
    if (!test::run_events_until([table] { return table->display_count() == 999; }, 10000)) return QImage();
    QCoreApplication::processEvents();  // layout requests the filter posted
    return host.grab().toImage();
}

QImage column_dialog_shot() {
    const auto data = test::generate_table_items(1, 20);
    std::vector<ui::ColumnChoice> choices;
    std::vector<std::string> selected;
    for (const auto& column : data.columns) {
        choices.push_back({column.key, column.header});
        // The first six of the twenty columns start out selected, in their generated order.
        if (selected.size() < 6) selected.push_back(column.key);
    }
    ui::ColumnConfigDialog dialog(choices, selected);
    dialog.resize(560, 420);
    dialog.show();
    if (!test::run_events_until_exposed(&dialog)) return QImage();
    QCoreApplication::processEvents();
    return dialog.grab().toImage();
}

}  // namespace vardant::tools
